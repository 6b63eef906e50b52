// The save store on a real file system in a temporary data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>
#include <thread>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "game/persistence/SaveLoadManager.h"
#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using namespace savetest;
using ZPEngine::Scripts::Managers::Helpers::LoadResult;
using ZPEngine::Scripts::Managers::Helpers::LoadStatus;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
namespace fs = std::filesystem;

constexpr const char* kFile = "ZP.dat";

// The whole record follows from k, and Level stores k, so a test can read any save and rebuild
// what it should contain. For k = 40 that gives 20 coins, "food5" as the last item (40 % 7) and 17
// shop items, "food0" to "food16" (40 % 23).
GameData Progress(int k) {
    GameData d;
    d.Level = k;
    d.Coins = static_cast<float>(k) * 0.5f;
    d.LastActivatedItem = "food" + std::to_string(k % 7);
    d.UnlockedPlayers = Strings{};
    d.UnlockedShopItems = Strings{};
    // The list length changes with k, so neighbouring records differ in size as well as in values,
    // and bytes mixed from two saves would not compare equal.
    for (int i = 0; i < k % 23; ++i) d.UnlockedShopItems->push_back("food" + std::to_string(i));
    return d;
}

// Directory iteration has no fixed order, so the names are sorted to make two listings comparable.
// The folder must exist, or the iterator throws.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveStore : public ::testing::Test {
protected:
    // The same place that the tests name as "/GD" when they call SaveLoadManager, seen as a real
    // path under the temporary data folder.
    fs::path Folder() const { return data.path() / "GD"; }
    fs::path File() const { return Folder() / kFile; }

    DataFolder data;
    engine::LogCapture log;
};

TEST_F(SaveStore, FirstSaveCreatesTheFolderAndTheFileAndReadsBack) {
    EXPECT_EQ(SaveLoadManager::Load(kFile, SaveLoadManager::DefaultFolderName).Status, LoadStatus::Missing);
    GameData d = Progress(12);
    ASSERT_TRUE(SaveLoadManager::Save(d, kFile, SaveLoadManager::DefaultFolderName));
    EXPECT_EQ(ReadFile(File()), Nrbf::Write(d));
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{kFile});  // no temporary file left

    LoadResult loaded = SaveLoadManager::Load(kFile, SaveLoadManager::DefaultFolderName);
    ASSERT_EQ(loaded.Status, LoadStatus::Ok) << loaded.Message;
    EXPECT_EQ(loaded.Data, d);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaveStore, MissingFolderOrFileIsAFirstRunAndLogsNothing) {
    // Asked twice on purpose: first with no folder at all, then with an empty one. Both count as
    // Missing, and the load leaves the folder empty.
    EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD").Status, LoadStatus::Missing);
    fs::create_directories(Folder());
    EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD").Status, LoadStatus::Missing);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(FolderEntries(Folder()).empty());
}

// Another root object (most often the game's own record with one flipped byte in its class name)
// is kept aside exactly as a damaged file is, rather than overwritten by the next save.
TEST_F(SaveStore, AnotherRecordIsMovedAsideAsADamagedFileIs) {
    std::string flipped = Nrbf::Write(Progress(9));
    // 0x20 is the ASCII case bit: 'G' is 0x47 and becomes 0x67, 'g'. The length stays the same, so
    // the stream remains well formed and just the class name is wrong.
    flipped[flipped.find("GameData")] ^= 0x20;  // "gameData"
    Bytes justAString;
    // A complete stream made by hand: a header that names object 1 as the root, a string record
    // with that id, and the end marker. It parses, but its root is no record of the game.
    justAString.u8(0).i32(1).i32(-1).i32(1).i32(0).u8(6).i32(1).str("just a string").u8(11);
    for (const std::string& bytes : {flipped, justAString.s}) {
        // Each round needs an empty folder. The pattern below allows nothing after the time of
        // day, and a file kept aside by the previous round within the same second would force a
        // different name.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WriteFile(File(), bytes);
        log.Clear();
        LoadResult loaded = SaveLoadManager::Load(kFile, "/GD");
        EXPECT_EQ(loaded.Status, LoadStatus::NotGameData);
        EXPECT_EQ(loaded.Data, GameData{});
        ASSERT_FALSE(loaded.MovedTo.empty());
        EXPECT_TRUE(std::regex_match(fs::path(loaded.MovedTo).filename().string(),
                                     std::regex(R"(ZP\.dat\.damaged-\d{8}-\d{6})")))
            << loaded.MovedTo;
        EXPECT_EQ(ReadFile(loaded.MovedTo), bytes);
        EXPECT_FALSE(fs::exists(File()));
        // An assertion that stops the test, since the next line takes the first element of the
        // list.
        ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
        const std::string line = log.Texts(engine::LogLevel::Error)[0];
        EXPECT_NE(line.find("holds no GameData"), std::string::npos) << line;
        EXPECT_NE(line.find(loaded.MovedTo), std::string::npos) << line;
    }
}

TEST_F(SaveStore, DamagedFileIsMovedAsideLoggedOnceAndTheRunStartsFresh) {
    fs::create_directories(Folder());
    std::string good = Nrbf::Write(Progress(40));
    // Cutting the stream in half leaves a valid beginning that breaks off inside a record, which
    // is the reason the log line is expected to give.
    const std::string damaged = good.substr(0, good.size() / 2);
    WriteFile(File(), damaged);

    LoadResult loaded = SaveLoadManager::Load(kFile, "/GD");
    EXPECT_EQ(loaded.Status, LoadStatus::Damaged);
    EXPECT_EQ(loaded.Data, GameData{});
    ASSERT_FALSE(loaded.MovedTo.empty());
    EXPECT_TRUE(std::regex_match(fs::path(loaded.MovedTo).filename().string(),
                                 std::regex(R"(ZP\.dat\.damaged-\d{8}-\d{6})")))
        << loaded.MovedTo;
    EXPECT_EQ(ReadFile(loaded.MovedTo), damaged);  // what the player had is all still there
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
    const std::string line = log.Texts(engine::LogLevel::Error)[0];
    // The one log line has to carry three things: which file was bad, why, and where it went.
    EXPECT_NE(line.find(File().string()), std::string::npos) << line;
    EXPECT_NE(line.find("ends inside"), std::string::npos) << line;
    EXPECT_NE(line.find(loaded.MovedTo), std::string::npos) << line;

    // Fresh start: the next save and load work, and a second damage in the same second does not
    // overwrite the first one kept aside.
    ASSERT_TRUE(SaveLoadManager::Save(Progress(1), kFile, "/GD"));
    EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD").Status, LoadStatus::Ok);
    WriteFile(File(), "garbage");
    LoadResult again = SaveLoadManager::Load(kFile, "/GD");
    EXPECT_EQ(again.Status, LoadStatus::Damaged);
    // Both names are stamped to the second, so the second one has to differ by more than its time
    // when the two loads fall in the same second.
    EXPECT_NE(again.MovedTo, loaded.MovedTo);
    EXPECT_EQ(ReadFile(loaded.MovedTo), damaged);
    EXPECT_EQ(ReadFile(again.MovedTo), "garbage");
}

TEST_F(SaveStore, AFolderWhereTheFileShouldBeIsUnreadableAndMovedAside) {
    // Creating a child below the file's path makes "ZP.dat" itself a folder. Moving it aside must
    // take its contents along, which the "inside" check confirms.
    fs::create_directories(File() / "inside");
    LoadResult loaded = SaveLoadManager::Load(kFile, "/GD");
    EXPECT_EQ(loaded.Status, LoadStatus::Damaged);
    EXPECT_NE(loaded.Message.find("folder"), std::string::npos) << loaded.Message;
    EXPECT_TRUE(fs::is_directory(fs::path(loaded.MovedTo) / "inside"));
}

TEST_F(SaveStore, FailedWriteLogsOnceReturnsFalseAndKeepsTheOldSave) {
    // One way to make a save fail. The block runs after a good save, so there is already a record
    // in place when the trouble starts, and reason is the text the log line must contain.
    struct Case {
        const char* name;
        std::function<void()> block;  // makes the next save fail
        const char* reason;
    };
    const GameData old = Progress(5);
    std::vector<Case> cases = {
        // The rename cannot replace: the target turned into a folder that is not empty.
        {"target is a folder",
         [&] {
             // The file has to go first, because create_directories cannot make a folder where a
             // regular file stands.
             fs::remove(File());
             fs::create_directories(File() / "x");
         },
         "cannot replace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        ASSERT_TRUE(SaveLoadManager::Save(old, kFile, "/GD"));
        const std::string before = fs::is_regular_file(File()) ? ReadFile(File()) : "";
        c.block();
        // Listed after the block has changed the folder, so the comparison below shows what the
        // failed save itself left behind.
        const auto entriesBefore = FolderEntries(Folder());
        // Drops anything logged while setting up, so that the count of one covers the failing save
        // alone.
        log.Clear();
        EXPECT_FALSE(SaveLoadManager::Save(Progress(6), kFile, "/GD"));
        ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
        EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find(c.reason), std::string::npos)
            << log.Texts(engine::LogLevel::Error)[0];
        EXPECT_EQ(FolderEntries(Folder()), entriesBefore);  // no temporary file left behind
        if (fs::is_regular_file(File())) {
            EXPECT_EQ(ReadFile(File()), before);
            EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD").Data, old);
        }
    }
}

TEST_F(SaveStore, FirstSaveCreatesEveryMissingFolderOnTheWay) {
    const GameData d = Progress(3);
    // Not even "/GD" exists yet, so three levels have to be made before the file can be written.
    ASSERT_TRUE(SaveLoadManager::Save(d, kFile, "/GD/Slots/One"));
    EXPECT_EQ(ReadFile(Folder() / "Slots" / "One" / kFile), Nrbf::Write(d));
    EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD/Slots/One").Data, d);
}

TEST_F(SaveStore, AFileInThePlaceOfTheFolderFailsTheSave) {
    // The path of the save folder itself becomes a regular file. The save must report this and
    // leave that file untouched, while a load finds no save below it and answers Missing.
    WriteFile(Folder(), "not a folder");
    log.Clear();
    EXPECT_FALSE(SaveLoadManager::Save(Progress(2), kFile, "/GD"));
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_NE(log.Texts(engine::LogLevel::Error)[0].find("cannot create the folder"), std::string::npos);
    EXPECT_EQ(ReadFile(Folder()), "not a folder");
    EXPECT_EQ(SaveLoadManager::Load(kFile, "/GD").Status, LoadStatus::Missing);
}

// A process saving in a loop is killed at random moments: the file is always a whole record,
// the last one or an earlier one, never a mix and never gone.
TEST_F(SaveStore, KilledWhileSavingLeavesAWholeRecord) {
    // The fixed seed repeats the same series of delays on every run; where in a save the kill
    // lands still depends on scheduling.
    std::mt19937 random(12345);
    // The level of the newest record the parent has read back. Each child counts on from it, so
    // levels rise from round to round.
    int lastSeen = 0;
    ASSERT_TRUE(SaveLoadManager::Save(Progress(0), kFile, "/GD"));
    for (int round = 0; round < 50; ++round) {
        // The child tells when its first save is done, so every round adds at least one record
        // and the kill lands somewhere in the saves that follow.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this block: it loops until it is killed or calls _exit, so it
        // cannot run the rest of the test or the fixture's destructors a second time.
        if (child == 0) {
            engine::Log::SetDefaultSinkEnabled(false);
            ::close(ready[0]);
            for (int k = lastSeen + 1;; ++k) {
                SaveLoadManager::Save(Progress(k), kFile, "/GD");
                // The byte is sent once, after the first save has returned. If it cannot be sent,
                // the child exits with a code, and the parent's WIFSIGNALED check then fails.
                if (k == lastSeen + 1 && ::write(ready[1], "x", 1) != 1) ::_exit(2);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // Blocks until the child's first save is done. The parent has closed its own write end by
        // now, so a child that dies early gives end of file and a failed assertion, not an endless
        // wait.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        // Waits between 0 and 3 milliseconds, so across the rounds the kill can strike at
        // different stages of a save.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Proves the child was still saving when the signal came and had not ended by itself.
        ASSERT_TRUE(WIFSIGNALED(status));

        LoadResult loaded = SaveLoadManager::Load(kFile, "/GD");
        ASSERT_EQ(loaded.Status, LoadStatus::Ok) << "round " << round << ": " << loaded.Message;
        // The level tells which save survived, and comparing with Progress(k) then checks every
        // other field against it. A file with parts of two saves would fail here.
        const int k = loaded.Data.Level;
        // The byte from the child guarantees that the save of lastSeen + 1 was complete, so
        // anything older means a finished save was lost.
        EXPECT_GT(k, lastSeen);
        EXPECT_EQ(loaded.Data, Progress(k)) << "round " << round;
        lastSeen = k;
    }
    // The level starts at 0 and rises by at least one in each of the 50 rounds.
    EXPECT_GE(lastSeen, 50);
    // A killed writer leaves its temporary file; the next process's first save clears them.
    pid_t next = ::fork();
    ASSERT_GE(next, 0);
    // The exit code carries the result of Save back to the parent, because a failed expectation in
    // the child would not be seen there. _exit also skips the test framework's own shutdown in the
    // copy.
    if (next == 0) ::_exit(SaveLoadManager::Save(Progress(lastSeen), kFile, "/GD") ? 0 : 1);
    int status = 0;
    ::waitpid(next, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{kFile});
}

TEST_F(SaveStore, DeletingRemovesSavesAndFoldersButNotWhatALinkPointsTo) {
    ASSERT_TRUE(SaveLoadManager::Save(Progress(3), kFile, "/GD"));
    SaveLoadManager::DeleteSave(kFile, "/GD");
    EXPECT_FALSE(fs::exists(File()));
    SaveLoadManager::DeleteSave(kFile, "/GD");  // nothing there: nothing happens
    SaveLoadManager::DeleteSaveFolder("/Nowhere");

    // Stands for data that is not part of the saves. It is reachable through a link inside the
    // save folder and must outlive the deletion.
    testsupport::TempDir outside;
    WriteFile(outside.path() / "keep.txt", "keep");
    fs::create_directories(Folder() / "sub" / "deeper");
    WriteFile(Folder() / "sub" / "deeper" / "readonly.txt", "x");
    fs::permissions(Folder() / "sub" / "deeper" / "readonly.txt", fs::perms::owner_read);
    // On POSIX systems, removing a file takes write permission on the folder that holds it, not on
    // the file. Without it on "deeper", a plain recursive delete by an ordinary user would stop
    // here. The permission is taken away last, since the file had to be created first.
    fs::permissions(Folder() / "sub" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);
    // The deletion has to remove the link itself; following it would empty the outside folder.
    fs::create_directory_symlink(outside.path(), Folder() / "link");
    SaveLoadManager::DeleteSaveFolder("/GD");
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_EQ(ReadFile(outside.path() / "keep.txt"), "keep");
    // Covers the whole test, including the deletions that found nothing to delete.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
