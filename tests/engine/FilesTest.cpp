// Reading a file the game did not write: only a regular file, never blocking, never unbounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/Files.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete before it is read.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadRegularFile, ReadsARegularFileWholeAndRefusesEverythingElseAtOnce) {
    testsupport::TempDir dir;
    // The explicit length keeps the NUL and the b after it; a plain literal would end at the a.
    Write(dir.path() / "plain", std::string("a\0b", 3));
    Write(dir.path() / "empty", "");
    Write(dir.path() / "big", std::string(5000, 'x'));
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "plain", dir.path() / "link");
    struct Case {
        std::string path;
        size_t limit;
        std::string expected;  // the content when read
        const char* reason;    // "" when it is read
    };
    // A file of exactly the limit is read: 5000 bytes pass with 5000 and are refused with 4999.
    // The last path holds a NUL; taken as a C string it would end at "plain" and name a different
    // file.
    const std::vector<Case> cases = {
        {(dir.path() / "plain").string(), 100, std::string("a\0b", 3), ""},
        {(dir.path() / "empty").string(), 100, "", ""},
        {(dir.path() / "link").string(), 100, std::string("a\0b", 3), ""},  // a link the player made
        {(dir.path() / "big").string(), 5000, std::string(5000, 'x'), ""},
        {(dir.path() / "big").string(), 4999, "", "larger than 4999 bytes"},
        {(dir.path() / "fifo").string(), 100, "", "not a regular file"},  // would hang a blocking open
        {"/dev/zero", engine::kMaxReadBytes, "", "not a regular file"},   // would fill the memory
        {dir.str(), 100, "", "it is a folder"},
        {(dir.path() / "missing").string(), 100, "", "No such file"},
        {std::string("plain\0x", 7), 100, "", "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A marker, so the check below can tell a refusal that left the output alone from one that
        // emptied it.
        std::string out = "unchanged", error;
        const bool ok = engine::ReadRegularFile(c.path, out, &error, c.limit);
        if (*c.reason == '\0') {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(out, "unchanged");
        }
    }
}

TEST(ReadRegularFile, TheUsualLimitIsSixteenMebibytes) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "huge";
    // resize_file needs a file that is already there.
    Write(file, "");
    fs::resize_file(file, engine::kMaxReadBytes + 1);  // sparse: no real disk use
    std::string out, error;
    EXPECT_FALSE(engine::ReadWholeFile(file.string(), out, &error));
    EXPECT_EQ(error, "larger than 16 MiB");
    // One byte less than before, so exactly the limit: the same file is now read whole.
    fs::resize_file(file, engine::kMaxReadBytes);
    EXPECT_TRUE(engine::ReadWholeFile(file.string(), out, &error)) << error;
    EXPECT_EQ(out.size(), engine::kMaxReadBytes);
}

}  // namespace
