/*
 * Runs the Preferences store through setting, saving, reloading and deleting, then through files
 * that it can read only in part or not at all. The store is static and keeps its values in memory:
 * Save writes them to the file, and Reload throws them away so that the next read comes from the
 * file again. Each test therefore starts with its own temporary data folder. Tests that write the
 * file by hand do so before the first key is read, because that read loads the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

// The reload between saving and reading is what makes this a test of the file: without it, the
// values would come from memory.
TEST(Preferences, TypedValuesSurviveSaveAndReload) {
    testsupport::TempDataFolder data;
    Preferences::SetInt("MusicPreference", 1);
    Preferences::SetFloat("Volume", 0.25f);
    // This number is far outside the range of an int, so it is kept as a string and must come back
    // digit for digit.
    Preferences::SetString("DAILY_REWARD", "-8585000000000000000");
    EXPECT_TRUE(Preferences::Save());
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("MusicPreference"), 1);
    EXPECT_FLOAT_EQ(Preferences::GetFloat("Volume"), 0.25f);
    EXPECT_EQ(Preferences::GetString("DAILY_REWARD"), "-8585000000000000000");
    EXPECT_EQ(Preferences::GetInt("Missing", 7), 7);
    EXPECT_EQ(Preferences::GetString("Missing", "x"), "x");
}

TEST(Preferences, OneKindPerKeyAndDeletion) {
    testsupport::TempDataFolder data;
    Preferences::SetInt("k", 3);
    Preferences::SetString("k", "three");
    // The default of -1 shows that the int is gone; a 3 here would mean that both kinds are kept
    // under one key.
    EXPECT_EQ(Preferences::GetInt("k", -1), -1) << "setting another kind replaces the value";
    EXPECT_EQ(Preferences::GetString("k"), "three");
    EXPECT_TRUE(Preferences::HasKey("k"));
    Preferences::DeleteKey("k");
    EXPECT_FALSE(Preferences::HasKey("k"));
    Preferences::SetInt("a", 1);
    Preferences::DeleteAll();
    EXPECT_FALSE(Preferences::HasKey("a"));
}

TEST(Preferences, UnsavedChangesAreNotOnDisk) {
    testsupport::TempDataFolder data;
    Preferences::SetInt("k", 3);
    // Nothing was saved, so the reload finds no entry and the value in memory is lost.
    Preferences::Reload();
    EXPECT_FALSE(Preferences::HasKey("k"));
}

// Every thread reads the one store: a value set, deleted or reloaded on one thread is what the
// others read next, however often they read before; another data folder is another file.
TEST(Preferences, ChangesOnOneThreadAreReadOnEveryOther) {
    testsupport::TempDataFolder data;
    // Runs the read on a new thread and joins it before returning, so the result is complete and
    // no two threads use it at once.
    auto onAnotherThread = [](auto read) {
        decltype(read()) value{};
        std::thread([&] { value = read(); }).join();
        return value;
    };
    Preferences::SetInt("hint", 1);
    EXPECT_EQ(onAnotherThread([] { return Preferences::GetInt("hint"); }), 1);
    Preferences::SetString("hint", "two");
    EXPECT_EQ(onAnotherThread([] { return Preferences::GetInt("hint", -1); }), -1);
    EXPECT_EQ(Preferences::GetString("hint"), "two");
    // The file must hold "two" from here on, because the reload further down brings the entry back
    // from it.
    ASSERT_TRUE(Preferences::Save());

    // One reading thread throughout, so its copy of the store must follow each change.
    int seen[4] = {};
    std::thread([&] {
        seen[0] = Preferences::HasKey("hint");
        // This delete is not saved. The entry leaves memory but stays in the file, which is why
        // the reload can restore it.
        std::thread([] { Preferences::DeleteKey("hint"); }).join();
        seen[1] = Preferences::HasKey("hint");
        std::thread([] { Preferences::Reload(); }).join();
        seen[2] = Preferences::GetString("hint") == "two";  // read back from the file
        testsupport::TempDir other;
        const std::string previous = PersistentDataPath();
        // No Reload follows the change of folder: the store has to notice the new path by itself.
        // The old path is put back before the other folder goes out of scope.
        SetPersistentDataPath(other.str());
        seen[3] = Preferences::HasKey("hint");
        SetPersistentDataPath(previous);
    }).join();
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 0) << "a delete on another thread";
    EXPECT_EQ(seen[2], 1) << "a reload on another thread";
    EXPECT_EQ(seen[3], 0) << "another data folder has no such entry";
}

TEST(Preferences, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    // One million nested arrays, which would exhaust the stack of a parser that recursed for each
    // level without a limit.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    // Broken syntax, an array at the top, too much nesting, a number beyond the range of a double,
    // and a repeated key. Each spoils the whole file, whereas a value that parses but does not fit
    // its kind costs only its own entry.
    for (const std::string& content :
         {std::string("{ not json"), std::string("[1, 2]"), deep, std::string(R"({"ints": {"a": 1e400}})"),
          std::string(R"({"ints": {"a": 1, "a": 2}})")}) {
        testsupport::TempDataFolder data;
        {
            // The inner scope closes the stream, so the content is on disk before the store reads
            // it.
            std::ofstream out(Preferences::FilePath());
            out << content;
        }
        LogCapture log;
        // This first read loads the file, so the log capture has to be in place before it.
        EXPECT_FALSE(Preferences::HasKey("a"));
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << content.substr(0, 40);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines()[0].text.find(Preferences::FilePath()), std::string::npos)
            << log.Lines()[0].text;
        EXPECT_FALSE(fs::exists(Preferences::FilePath()));
        int aside = 0;
        for (auto& entry : fs::directory_iterator(data.path())) {
            // rfind with position 0 is a test for a prefix; the rest of the name after the hyphen
            // is left open.
            if (entry.path().filename().string().rfind("prefs.json.unreadable-", 0) == 0) {
                std::string kept;
                ASSERT_TRUE(ReadWholeFile(entry.path().string(), kept));
                EXPECT_EQ(kept, content);
                ++aside;
            }
        }
        EXPECT_EQ(aside, 1);
        // With the bad file moved away, the store must still take values and save them under the
        // usual name.
        Preferences::SetInt("a", 2);
        EXPECT_TRUE(Preferences::Save());
    }
}

TEST(Preferences, TheFirstSaveMakesAMissingDataFolderAndWritesOnce) {
    testsupport::TempDataFolder data;
    // Two levels are missing, so the save has to make the parent folder as well.
    const fs::path folder = data.path() / "not" / "yet";
    SetPersistentDataPath(folder.string());
    Preferences::Reload();
    std::vector<std::string> written;
    SetFileWrittenHook([&](const std::string& path) { written.push_back(path); });
    Preferences::SetInt("a", 1);
    EXPECT_TRUE(Preferences::Save());
    EXPECT_TRUE(Preferences::Save()) << "and again, into the folder now there";
    // The hook refers to a local vector, so it is removed before that vector goes away. Two saves
    // must have reported two paths, one for each.
    SetFileWrittenHook({});
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(fs::path(written[0]).parent_path(), folder);
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetInt("a"), 1);
}

TEST(Preferences, FailedSaveLogsAndReturnsFalse) {
    testsupport::TempDataFolder data;
    // A plain file where the data folder should be: the folder cannot be made.
    { std::ofstream(data.path() / "blocker") << "x"; }
    SetPersistentDataPath((data.path() / "blocker" / "munch").string());
    Preferences::Reload();
    // Capturing starts after the reload, so the one error counted comes from the set and save
    // below.
    LogCapture log;
    Preferences::SetInt("a", 1);
    EXPECT_FALSE(Preferences::Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(Preferences, AnEntryOfTheWrongKindOrThatDoesNotFitCountsAsMissing) {
    // The key and value are pasted into the file as JSON text, so "[1]" becomes an array and
    // "\"4\"" a string. The last field is a part of the log line to expect.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* why;
    } cases[] = {
        {"ints", "Level", "1e300", "ints.Level: 1e+300 is out of range (-2147483648 to 2147483647)"},
        {"ints", "Level", "1e20", "ints.Level: 1e+20 is out of range"},
        {"ints", "Level", "-3000000000", "ints.Level: -3e+09 is out of range"},
        {"ints", "Level", "3.7", "ints.Level: 3.7 is not a whole number"},
        {"ints", "Level", "[1]", "ints.Level: expected a whole number, got an array"},
        {"ints", "Level", "\"4\"", "ints.Level: expected a whole number, got a string"},
        {"floats", "Volume", "1e39", "floats.Volume: 1e+39 is out of range for a float"},
        {"floats", "Volume", "{}", "floats.Volume: expected a number, got an object"},
        {"strings", "DAILY_REWARD", "5", "strings.DAILY_REWARD: expected a string, got a number"},
        {"strings", "bad\\u001b[2Jkey", "5", "strings \"bad\\x1b[2Jkey\": expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.value);
        testsupport::TempDataFolder data;
        const std::string entry = std::string("\"") + c.key + "\": " + c.value;
        // An int case joins the "ints" object that holds Kept, since a second "ints" would be a
        // repeated key. A float case gives {"ints": {"Kept": 5}, "floats": {"Volume": 1e39}}.
        const std::string text =
            std::string(c.section) == "ints"
                ? R"({"ints": {"Kept": 5, )" + entry + "}}"
                : R"({"ints": {"Kept": 5}, ")" + std::string(c.section) + "\": {" + entry + "}}";
        { std::ofstream(Preferences::FilePath()) << text; }
        LogCapture log;
        EXPECT_EQ(Preferences::GetInt("Kept"), 5) << "the other entries are kept";
        EXPECT_FALSE(Preferences::HasKey(c.key)) << text;
        ASSERT_EQ(log.Count(LogLevel::Error), 1u) << text;
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find(Preferences::FilePath()), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_TRUE(fs::exists(Preferences::FilePath())) << "a readable file stays where it is";
    }
}

TEST(Preferences, ASectionThatIsNotAnObjectIsIgnoredWithOneLine) {
    testsupport::TempDataFolder data;
    { std::ofstream(Preferences::FilePath()) << R"({"ints": [5, 6], "strings": {"Name": "Bo"}})"; }
    LogCapture log;
    EXPECT_EQ(Preferences::GetString("Name"), "Bo");
    EXPECT_FALSE(Preferences::HasKey("0")) << "an array is not read as keys";
    // One line for the whole section, not one for each of its two elements, and the "strings"
    // section after it is still read.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NE(log.Lines()[0].text.find("ints: expected an object of entries, got an array"),
              std::string::npos);
}
