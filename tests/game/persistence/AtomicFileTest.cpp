// Replacing a file whole, in both flush modes.
#include <gtest/gtest.h>

#include "engine/AtomicFile.h"
#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using savetest::ReadFile;
namespace fs = std::filesystem;

class AtomicFile : public ::testing::TestWithParam<engine::FileSync> {};

TEST_P(AtomicFile, CreatesAndReplacesWithoutLeavingATemporaryFile) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "first", GetParam(), &error)) << error;
    EXPECT_EQ(ReadFile(path), "first");
    const std::string big(1 << 20, 'b');
    ASSERT_TRUE(engine::WriteFileAtomically(path, big, GetParam(), &error)) << error;
    EXPECT_EQ(ReadFile(path), big);
    ASSERT_TRUE(engine::WriteFileAtomically(path, "", GetParam(), &error)) << error;
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_P(AtomicFile, AMissingFolderIsAnErrorThatNamesThePath) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "no" / "file").string();
    std::string error;
    EXPECT_FALSE(engine::WriteFileAtomically(path, "x", GetParam(), &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFile,
                         ::testing::Values(engine::FileSync::None, engine::FileSync::Data));

}  // namespace
