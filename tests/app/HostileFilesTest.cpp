// Files and names a hostile user can put where the game reads or writes, through the real command
// line: each case gives one line naming where, the right exit code, writes nothing it should not,
// and touches nothing outside the data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Cli.h"
#include "app/HeadlessRun.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "support/MunchRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Listing;
using testsupport::Munch;
using testsupport::Outcome;
using testsupport::WriteFile;

// Makes an empty file and then extends it, so the size passes a limit without that many bytes
// being written here. The callers name a file under "in" without making that folder first, so they
// count on WriteFile to do it.
void Sparse(const fs::path& path, uintmax_t size) {
    WriteFile(path, "");
    fs::resize_file(path, size);
}

// Fed as standard input to the save cases, so a refusal there comes from the target path and not
// from the record. The oversized case starts from this text too and adds to its UnlockedShopItems
// array, so that key must stay an array.
const std::string kValidSave =
    R"({"Version": 1, "Level": 1, "Coins": 5, "Weight": 0, "HighScore": 0, "SpeedUp": 0, "InCome": 0,
        "AddMergable": 0, "LastActivatedItem": null, "UnlockedPlayers": [], "UnlockedShopItems": []})";

// The feeding scene with the designer's save file name set to `name`.
std::string FeedingWithSaveName(const std::string& name) {
    nlohmann::json scene =
        nlohmann::json::parse(std::ifstream(app::DefaultAssetsDir() + "/scenes/Feeding.json"));
    // Depth-first search that stops at the first DataManager. It is a std::function captured by
    // reference because the lambda calls itself for the children.
    std::function<bool(nlohmann::json&)> walk = [&](nlohmann::json& o) {
        // value() returns a copy of the array, so this loop can find the component but a change
        // made through c would be lost. The inner loop therefore goes over o["components"] by
        // reference to set the field.
        for (auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "DataManager") {
                for (auto& real : o["components"])
                    if (real.value("type", "") == "DataManager") real["fields"]["_fileName"] = name;
                return true;
            }
        // Indexing a missing key on a non-const json object inserts a null, so the check keeps
        // extra "children" entries out of the dumped scene.
        if (o.contains("children"))
            for (auto& child : o["children"])
                if (walk(child)) return true;
        return false;
    };
    bool found = false;
    for (auto& o : scene["objects"]) found = found || walk(o);
    // Without a DataManager in the scene the name would not be set, and the case would be testing
    // an ordinary run.
    EXPECT_TRUE(found);
    return scene.dump();
}

}  // namespace

// Each case gets its own root folder. Setup prepares it, the folder is listed, the command runs in
// this process through Munch, and then the exit code, the single line and a second listing are
// compared with what the case expects.
TEST(HostileFiles, EachClassGivesOneLineTheExitCodeAndTouchesNothingElse) {
    // Paths: ROOT/outside (must stay as it is), ROOT/data (the data folder), ROOT/in (the inputs).
    struct Case {
        const char* name;
        std::function<bool(const fs::path& root)> setup;  // false: not possible here, skipped
        // The marker is replaced where an argument begins with it; elsewhere in an argument it
        // stays as written.
        std::vector<std::string> args;                    // ROOT stands for the case's folder
        std::string input;
        int code;
        std::vector<std::string> where;  // all in the one line
        // When false, the listing of the whole root must be the same before and after; when true,
        // new entries are accepted under data/.
        bool runs;                       // the game goes on (and may write its save)
    };
    const std::vector<Case> cases = {
        {"save write through a link",
         [](const fs::path& r) {
             fs::create_directories(r / "data");
             // The victim file is written before setup runs, so the link leads to an existing
             // file.
             fs::create_symlink(r / "outside" / "victim", r / "data" / "ZP.dat");
             return true;
         },
         {"save", "write", "ROOT/data/ZP.dat"},
         kValidSave,
         1,
         {"ROOT/data/ZP.dat", "it is a link"},
         false},
        {"save write over a device",
         [](const fs::path& r) {
             fs::create_directories(r / "data");
             // Making a device node normally needs privileges; without them mknod fails, setup
             // returns false and the case is skipped.
             return ::mknod((r / "data" / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         {"save", "write", "ROOT/data/null"},
         kValidSave,
         1,
         {"ROOT/data/null", "it is a device"},
         false},
        {"save write of a record larger than the game reads",
         [](const fs::path& r) { return fs::create_directories(r / "data"); },
         {"save", "write", "ROOT/data/ZP.dat"},
         [] {
             nlohmann::json j = nlohmann::json::parse(kValidSave);
             // 17 strings of 1 MiB make at least 17 MiB, past the 16 MiB limit. Each uses its own
             // letter, 'a' to 'q', so no two items are equal.
             for (int i = 0; i < 17; ++i)
                 j["UnlockedShopItems"].push_back(std::string(1 << 20, static_cast<char>('a' + i)));
             return j.dump();
         }(),
         1,
         {"ROOT/data/ZP.dat", "larger than the 16 MiB"},
         false},
        {"a FIFO as the save file",
         [](const fs::path& r) {
             fs::create_directories(r / "data" / "GD");
             // A plain blocking open of a FIFO for reading waits for a writer, and none comes
             // here, so the file type has to be noticed before such an open or the test would
             // hang.
             return ::mkfifo((r / "data" / "GD" / "ZP.dat").c_str(), 0600) == 0;
         },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data"},
         "",
         0,
         {"ROOT/data/GD/ZP.dat", "not a regular file", "moved it to"},
         true},
        {"a FIFO as the preferences",
         [](const fs::path& r) {
             fs::create_directories(r / "data");
             return ::mkfifo((r / "data" / "prefs.json").c_str(), 0600) == 0;
         },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data"},
         "",
         0,
         {"ROOT/data/prefs.json", "not a regular file"},
         true},
        {"a device as the script",
         [](const fs::path& r) { return fs::create_directories(r / "data"); },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data", "--script", "/dev/zero"},
         "",
         2,
         {"/dev/zero", "not a regular file"},
         false},
        {"a script above the size limit",
         [](const fs::path& r) {
             // One byte over the limit: 16 x 1,048,576 + 1 = 16,777,217.
             Sparse(r / "in" / "big.txt", (16u << 20) + 1);
             return fs::create_directories(r / "data");
         },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data", "--script", "ROOT/in/big.txt"},
         "",
         2,
         {"ROOT/in/big.txt", "larger than 16 MiB"},
         false},
        {"a scene file above the size limit",
         [](const fs::path& r) {
             Sparse(r / "in" / "big.json", (16u << 20) + 1);
             return fs::create_directories(r / "data");
         },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data", "--scene-file", "ROOT/in/big.json"},
         "",
         2,
         {"ROOT/in/big.json", "larger than 16 MiB"},
         false},
        {"a path as the scene name",
         [](const fs::path& r) { return fs::create_directories(r / "data"); },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data", "--scene", "../../outside/x"},
         "",
         2,
         {"--scene", "is not a scene name", "--scene-file"},
         false},
        {"a path as the designer's save file name",
         [](const fs::path& r) {
             // The rest of the scene is the real one, so the run can start and fall back to
             // ZP.dat, hence exit code 0.
             WriteFile(r / "in" / "Feeding.json", FeedingWithSaveName("../../outside/escape.dat"));
             return fs::create_directories(r / "data");
         },
         {"--headless", "--seconds", "0.1", "--data-dir", "ROOT/data", "--scene-file",
          "ROOT/in/Feeding.json"},
         "",
         0,
         {"../../outside/escape.dat", "not a plain name inside the save folder; using ZP.dat"},
         true},
        {"themes load of a folder",
         [](const fs::path& r) { return fs::create_directories(r / "in"); },
         {"themes", "load", "ROOT/in"},
         "",
         2,
         {"ROOT/in", "it is a folder"},
         false},
        {"a theme line of 10 MB with an escape sequence",
         [](const fs::path& r) {
             // The 10 MiB line is below the 16 MiB file limit, so it gets as far as the parser.
             // The message must show the escape byte as the text \x1b and cut the rest short.
             WriteFile(r / "in" / "themes.txt", "\x1b[2J" + std::string(10 << 20, 'w') + "\n");
             return true;
         },
         {"themes", "load", "ROOT/in/themes.txt"},
         "",
         1,
         {"ROOT/in/themes.txt", "line 1: no \"+\" in \"\\x1b[2Jwww", "...; theme \"Day\" is unchanged"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The usual data folder of this process is a temp folder too: "touches nothing" covers it.
        testsupport::TempDataFolder usual;
        testsupport::TempDir root;
        // Written before setup, because the link case points at it.
        WriteFile(root.path() / "outside" / "victim", "not the game's");
        if (!c.setup(root.path())) {
            std::cout << "[ skipped  ] " << c.name << ": cannot be set up here\n";
            continue;
        }
        std::vector<std::string> args = c.args;
        // For example "ROOT/data/ZP.dat" loses its first four characters and gains the real
        // folder, while "/dev/zero" is left alone.
        for (std::string& a : args)
            if (a.rfind("ROOT", 0) == 0) a = root.str() + a.substr(4);
        // Listed after setup, so what setup made is not taken for something the command wrote.
        const auto outsideBefore = Listing(root.path() / "outside");
        const auto dataBefore = Listing(root.path() / "data");
        const auto rootBefore = Listing(root.path());

        Outcome o = Munch(args, c.input);

        EXPECT_EQ(o.code, c.code);
        // An ASSERT, since the next line reads lines[0]; a failure ends the test and the remaining
        // cases do not run. The printed text is cut because a line could be megabytes long.
        ASSERT_EQ(o.lines.size(), 1u) << (o.lines.empty() ? "no line" : o.lines[0].substr(0, 300) + " ...");
        const std::string line = o.lines[0];
        for (std::string w : c.where) {
            if (w.rfind("ROOT", 0) == 0) w = root.str() + w.substr(4);
            EXPECT_NE(line.find(w), std::string::npos) << line.substr(0, 300);
        }
        EXPECT_LT(line.size(), 400u);
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 and count
        // as a control character.
        EXPECT_EQ(std::count_if(line.begin(), line.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }),
                  0)
            << "control characters reach the terminal";
        EXPECT_EQ(Listing(root.path() / "outside"), outsideBefore) << "outside the data folder";
        EXPECT_TRUE(Listing(usual.path()).empty()) << "the usual data folder is not touched";
        if (!c.runs) {
            EXPECT_EQ(Listing(root.path()), rootBefore) << "nothing is written";
        } else {
            // What the game writes stays in its data folder.
            for (const std::string& entry : Listing(root.path())) {
                // Entries that were there before are passed over, so this looks at additions and
                // not at removals.
                if (std::find(rootBefore.begin(), rootBefore.end(), entry) == rootBefore.end()) {
                    // rfind from position 0 is a prefix test: it gives 0 when the entry begins
                    // with "data/" and npos otherwise.
                    EXPECT_EQ(entry.rfind("data/", 0), 0u) << entry;
                }
            }
        }
    }
}
