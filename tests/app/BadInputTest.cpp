// One case per class of bad outside input, through the real command line: each gives one line
// naming where (the file and the field, or the option), the right exit code, and writes nothing it
// should not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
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

// Brackets that match, so the depth is the only thing wrong: 100 000 levels against the 256 the
// messages name. A recursive reader without a limit could run out of stack here.
const std::string kDeep = std::string(100'000, '[') + std::string(100'000, ']');

}  // namespace

// Runs each row in folders of its own and checks the exit code, the single line and the files left
// behind. The numbers fail in different ways: 1e400 is beyond a double, 1e300 fits a double but
// not the field, and 18446744073709551616 is one more than the largest unsigned 64-bit value.
TEST(BadInput, EachClassGivesOneLineNamingWhereTheExitCodeAndWritesNothing) {
    // The expected codes follow the kind of input: 0 where bad preferences are reported and the
    // game goes on, 2 for a bad option or scene, 1 for a save that `save write` refuses. A new row
    // with `runs` set gives up the check that nothing is written.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // DATA and ASSETS stand for the case's folders
        std::string prefs;              // the preferences file beforehand ("" for none)
        std::string scene;              // assets/scenes/Bad.json ("" for none)
        std::string input;              // standard input
        int code;
        std::vector<std::string> where;  // all in the one line
        bool runs;                       // the game goes on (and may write its save)
    } cases[] = {
        {"prefs 1e300 for an int",
         {"--headless", "--seconds", "0.1", "--data-dir", "DATA"},
         R"({"ints": {"MusicPreference": 1e300}})",
         "",
         "",
         0,
         {"prefs.json", "ints.MusicPreference", "1e+300 is out of range"},
         true},
        {"prefs 100 000 deep",
         {"--headless", "--seconds", "0.1", "--data-dir", "DATA"},
         kDeep,
         "",
         "",
         0,
         {"prefs.json", "nested deeper than 256 levels", "kept as"},
         true},
        {"scene with 1e400",
         {"--headless", "--seconds", "0.1", "--data-dir", "DATA", "--assets", "ASSETS", "--scene", "Bad"},
         "",
         R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
         "",
         2,
         {"Bad.json", "position[1]", "1e400 is out of range"},
         false},
        {"scene 100 000 deep",
         {"--headless", "--seconds", "0.1", "--data-dir", "DATA", "--assets", "ASSETS", "--scene", "Bad"},
         "",
         kDeep,
         "",
         2,
         {"Bad.json", "nested deeper than 256 levels"},
         false},
        {"save write 1e400",
         {"save", "write", "DATA/ZP.dat"},
         "",
         "",
         R"({"Version": 1, "Level": 1, "Coins": 1e400})",
         1,
         {"Coins", "1e400 is out of range"},
         false},
        {"save write duplicate key",
         {"save", "write", "DATA/ZP.dat"},
         "",
         "",
         R"({"Version": 1, "Level": 1, "Level": 2})",
         1,
         {"Level", "the key is given twice"},
         false},
        {"save write 100 000 deep",
         {"save", "write", "DATA/ZP.dat"},
         "",
         "",
         kDeep,
         1,
         {"nested deeper"},
         false},
        {"--seconds nan",
         {"--headless", "--seconds", "nan", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--seconds", "\"nan\" is not a finite number"},
         false},
        {"--seconds 1e300",
         {"--headless", "--seconds", "1e300", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--seconds", "\"1e300\" is out of range (0 to 1000000)"},
         false},
        {"--seed -1",
         {"--headless", "--seed", "-1", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--seed", "\"-1\" is out of range"},
         false},
        {"--seed 2^64",
         {"--headless", "--seed", "18446744073709551616", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--seed", "out of range"},
         false},
        {"--screenshot nan headless",
         {"--headless", "--screenshot", "nan:x.png", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--screenshot", "SECONDS:FILE"},
         false},
        {"--steps-per-frame nan",
         {"--headless", "--steps-per-frame", "nan", "--data-dir", "DATA"},
         "",
         "",
         "",
         2,
         {"--steps-per-frame"},
         false},
        {"--data-dir empty",
         {"--headless", "--seconds", "0.1", "--data-dir", ""},
         "",
         "",
         "",
         2,
         {"--data-dir"},
         false},
    };
    for (const Case& c : cases) {
        // Puts the row's name into each failure message, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // The usual data folder of this process is a temp folder too: "nothing written" covers it.
        testsupport::TempDataFolder usual;
        // Made anew for each row, so a file written by one case cannot change the result of the
        // next.
        testsupport::TempDir data, assets;
        // An empty text means no file at all, so a row cannot use it to test an empty file.
        if (!c.prefs.empty()) WriteFile(data.path() / "prefs.json", c.prefs);
        if (!c.scene.empty()) {
            WriteFile(assets.path() / "scenes" / "Bad.json", c.scene);
            fs::create_directories(assets.path() / "resources");
        }
        std::vector<std::string> args = c.args;
        // Works on a copy, as the table is const. Only whole arguments are replaced: "DATA/ZP.dat"
        // is not touched by the test for "DATA" and needs its own line, and so would any other
        // path below the folder.
        for (std::string& a : args) {
            if (a == "DATA") a = data.str();
            if (a == "ASSETS") a = assets.str();
            if (a == "DATA/ZP.dat") a = (data.path() / "ZP.dat").string();
        }
        // Taken after the preferences are written and before the run, so the case's own input is
        // in both listings and only what the program adds or removes makes a difference.
        const std::vector<std::string> before = Listing(data.path());

        Outcome o = Munch(args, c.input);

        EXPECT_EQ(o.code, c.code);
        // Has to be an ASSERT, because the checks below read lines[0]. A failure here leaves the
        // test, so the rows after it do not run.
        ASSERT_EQ(o.lines.size(), 1u) << (o.lines.empty() ? "no line" : o.lines[0] + " ...");
        // Looks for fragments and not the full text, because the line may also hold the path of a
        // temporary folder, which differs from run to run.
        for (const std::string& w : c.where) EXPECT_NE(o.lines[0].find(w), std::string::npos) << o.lines[0];
        // Keeps a message from repeating its input: the deeply nested text alone is 200 000
        // characters.
        EXPECT_LT(o.lines[0].size(), 400u);
        // Matters most for the row with an empty --data-dir, which must be refused and not taken
        // as a request for the usual folder.
        EXPECT_TRUE(Listing(usual.path()).empty()) << "the usual data folder is not touched";
        // The two rows with bad preferences are left out, since the game that goes on may write to
        // its data folder.
        if (!c.runs) {
            EXPECT_EQ(Listing(data.path()), before) << "nothing is written";
        }
    }
}

// The counterpart to the table's preferences that cannot be read at all: this file is valid JSON
// and only one value in it is unfit, so the complaint is about that entry and not the file.
TEST(BadInput, ARefusedPreferencesEntryCountsAsMissingAndTheRestIsKept) {
    testsupport::TempDataFolder usual;
    testsupport::TempDir data;
    // 3.7 is a number, but not one an int can hold exactly; it has to be refused by name and not
    // rounded to 4 or cut to 3. The 0 beside it is a valid entry and must draw no complaint.
    WriteFile(data.path() / "prefs.json", R"({"ints": {"MusicPreference": 3.7, "SoundPreference": 0}})");
    Outcome o = Munch({"--headless", "--seconds", "0.1", "--json", "--data-dir", data.str()});
    EXPECT_EQ(o.code, 0);
    // One line also shows that the good entry was not reported; the check guards the use of
    // lines[0] below.
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_NE(o.lines[0].find("ints.MusicPreference: 3.7 is not a whole number"), std::string::npos)
        << o.lines[0];
    // In the table's deeply nested case the message says "kept as"; here the file must still be
    // found under its own name after the run.
    EXPECT_TRUE(fs::exists(data.path() / "prefs.json")) << "a readable file is not kept aside";
}
