// The notification after a file was replaced: the browser build copies its data folder to the
// browser's storage from it, so a missed call loses progress and a call for a failed write hides one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Preferences.h"
#include "support/TempDir.h"

namespace {

struct HookRecorder {
    std::vector<std::string> paths;
    HookRecorder() {
        engine::SetFileWrittenHook([this](const std::string& path) { paths.push_back(path); });
    }
    ~HookRecorder() { engine::SetFileWrittenHook({}); }
};

TEST(FileWrittenHook, NamesEveryReplacedFileInBothFlushModesAndNoFailedOne) {
    testsupport::TempDir dir;
    HookRecorder recorder;
    const std::string path = dir.str() + "/a.dat";
    ASSERT_TRUE(engine::WriteFileAtomically(path, "one"));
    ASSERT_TRUE(engine::WriteFileAtomically(path, "two", engine::FileSync::Data));
    EXPECT_FALSE(engine::WriteFileAtomically(dir.str() + "/missing/b.dat", "x"));
    EXPECT_EQ(recorder.paths, (std::vector<std::string>{path, path}));
}

TEST(FileWrittenHook, ThePreferenceStoreSaveIsNotified) {
    testsupport::TempDataFolder data;
    HookRecorder recorder;
    engine::Preferences::SetInt("Level", 3);
    ASSERT_TRUE(engine::Preferences::Save());
    EXPECT_EQ(recorder.paths, (std::vector<std::string>{engine::Preferences::FilePath()}));
}

TEST(FileWrittenHook, AClearedHookIsNotCalledAgain) {
    testsupport::TempDir dir;
    HookRecorder recorder;
    ASSERT_TRUE(engine::WriteFileAtomically(dir.str() + "/c.dat", "x"));
    engine::SetFileWrittenHook({});
    ASSERT_TRUE(engine::WriteFileAtomically(dir.str() + "/c.dat", "y"));
    EXPECT_EQ(recorder.paths.size(), 1u);
}

}  // namespace
