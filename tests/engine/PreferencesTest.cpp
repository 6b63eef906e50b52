#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

TEST(Preferences, TypedValuesSurviveSaveAndReload) {
    testsupport::TempDataFolder data;
    Preferences::SetInt("MusicPreference", 1);
    Preferences::SetFloat("Volume", 0.25f);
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
    Preferences::Reload();
    EXPECT_FALSE(Preferences::HasKey("k"));
}

TEST(Preferences, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    for (const char* content : {"{ not json", "[1, 2]", R"({"ints": {"a": "text"}})"}) {
        testsupport::TempDataFolder data;
        {
            std::ofstream out(Preferences::FilePath());
            out << content;
        }
        LogCapture log;
        EXPECT_FALSE(Preferences::HasKey("a"));
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << content;
        EXPECT_FALSE(fs::exists(Preferences::FilePath()));
        int aside = 0;
        for (auto& entry : fs::directory_iterator(data.path())) {
            if (entry.path().filename().string().rfind("prefs.json.unreadable-", 0) == 0) {
                std::string kept;
                ASSERT_TRUE(ReadWholeFile(entry.path().string(), kept));
                EXPECT_EQ(kept, content);
                ++aside;
            }
        }
        EXPECT_EQ(aside, 1);
        Preferences::SetInt("a", 2);
        EXPECT_TRUE(Preferences::Save());
    }
}

TEST(Preferences, FailedSaveLogsAndReturnsFalse) {
    testsupport::TempDataFolder data;
    // A plain file where the data folder should be: the folder cannot be made.
    { std::ofstream(data.path() / "blocker") << "x"; }
    SetPersistentDataPath((data.path() / "blocker" / "munch").string());
    Preferences::Reload();
    LogCapture log;
    Preferences::SetInt("a", 1);
    EXPECT_FALSE(Preferences::Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}
