// Replacing a file whole, in both flush modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Whatever stands beside the target, a link included, is never written through: the temporary
// file has a name no one can guess and is created as a new file without following links.
TEST_P(AtomicFile, PlantedLinksDoNotRedirectTheWrite) {
    testsupport::TempDir dir;
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    const fs::path victim = outside / "victim";
    savetest::WriteFile(victim, "precious");
    fs::create_directories(dir.path() / "data");
    const std::string path = (dir.path() / "data" / "save.dat").string();
    // The names this writer used to take, and a few more.
    for (std::string name : {std::string(".tmp-") + std::to_string(::getpid()), std::string(".tmp"),
                             std::string(".tmp-") + std::to_string(::getpid()) + "-0000000000000000"})
        fs::create_symlink(victim, path + name);
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "new", GetParam(), &error)) << error;
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(path + ".tmp")) << "what it did not create stays as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// A new file gets what a plain create gives; a replaced file keeps its own mode.
TEST_P(AtomicFile, TheFileKeepsTheModeOfTheOneItReplaces) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "prefs.json").string();
    const mode_t mask = ::umask(022);
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "a", GetParam(), &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(engine::WriteFileAtomically(path, "b", GetParam(), &error)) << error;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::umask(mask);
}

// A temporary file that a killed process left behind goes at the next write of another process.
TEST(AtomicFileTemps, ThoseOfProcessesThatNoLongerRunAreRemoved) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "stale.dat").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    savetest::WriteFile(path + ".tmp-" + dead, "old form");
    savetest::WriteFile(path + ".tmp-" + dead + "-0123456789abcdef", "new form");
    savetest::WriteFile(path + ".tmp-notapid", "someone else's");
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "x", &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".tmp-" + dead));
    EXPECT_FALSE(fs::exists(path + ".tmp-" + dead + "-0123456789abcdef"));
    EXPECT_TRUE(fs::exists(path + ".tmp-notapid"));
}

// A forked child is a process of its own: it sweeps the folder again (its parent already did) and
// names its temporary files after itself.
TEST(AtomicFileTemps, AForkedChildSweepsAgain) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "stale.dat").string();
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "parent", &error)) << error;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A temporary file of a process that has ended, met only after the parent's sweep.
        pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        int status = 0;
        if (gone < 0 || ::waitpid(gone, &status, 0) != gone) ::_exit(2);
        const std::string stale = path + ".tmp-" + std::to_string(gone) + "-0123456789abcdef";
        savetest::WriteFile(stale, "left by a killed writer");
        std::string why;
        if (!engine::WriteFileAtomically(path, "child", &why)) ::_exit(3);
        ::_exit(fs::exists(stale) ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2, 3: the child could not write; 4: it did not sweep";
    EXPECT_EQ(ReadFile(path), "child");
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFile,
                         ::testing::Values(engine::FileSync::None, engine::FileSync::Data));

}  // namespace
