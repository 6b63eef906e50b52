/*
 * These tests drive DataManager through its public calls inside a World and check it against the
 * save file on disk, not only against the fields in memory. The fixture gives each test its own
 * data folder, plants a save with the real Nrbf writer and reads one back with the real reader. A
 * planted file has to be in place before the manager is first created, because loading happens
 * once. Later tests block the file system, plant unusable files or set odd file names, then use
 * the captured log and the folder's contents to tell what the manager did.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"
#include "game/persistence/Nrbf.h"
#include "game/persistence/SaveLoadManager.h"
#include "support/TempDir.h"
#include "tests/game/persistence/SaveTestSupport.h"

using namespace engine;
using namespace ZPEngine::Scripts::Managers;
namespace fs = std::filesystem;

namespace {

struct DataManagerTest : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so no save is carried from one test to
    // the next.
    testsupport::TempDataFolder data;
    fs::path SavePath() const { return data.path() / "GD" / "ZP.dat"; }
    // The temporary stream closes at the end of its statement, so the bytes are on disk before
    // this returns. An existing folder is accepted and an existing file is truncated.
    void WriteSave(const GameData& record) {
        fs::create_directories(SavePath().parent_path());
        std::ofstream(SavePath(), std::ios::binary) << Helpers::Nrbf::Write(record);
    }
    // Uses EXPECT rather than ASSERT because ASSERT macros return from the function without a
    // value and so need a void one. After a failed read the caller still gets a record, and the
    // test is already marked as failed.
    GameData ReadSave() const {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(SavePath().string(), bytes));
        auto result = Helpers::Nrbf::Read(bytes);
        EXPECT_TRUE(result.Ok()) << result.Message;
        return result.Data;
    }
    fs::file_time_type Stamp() const { return fs::last_write_time(SavePath()); }
};

}  // namespace

TEST_F(DataManagerTest, FirstRunStartsAtLevelOneAndTheFirstSaveMakesTheFolderAndFile) {
    World world;
    DataManager* dm = DataManager::Instance();
    EXPECT_TRUE(dm->_loaded);
    EXPECT_EQ(dm->Level, 1);
    EXPECT_TRUE(dm->UnlockedPlayers.empty());
    // Loading alone must leave the disk as it was; the folder appears only with the first save.
    EXPECT_FALSE(fs::exists(data.path() / "GD"));
    dm->SaveMoney(12.5f);
    ASSERT_TRUE(fs::exists(SavePath()));
    GameData saved = ReadSave();
    EXPECT_EQ(saved.Version, 1);
    EXPECT_FLOAT_EQ(saved.Coins, 12.5f);
    EXPECT_EQ(saved.Level, 1);
    // Both lists are optional in the record and the next line dereferences one, so the test stops
    // here if either is absent. An empty list must be stored as a list, not as null.
    ASSERT_TRUE(saved.UnlockedPlayers && saved.UnlockedShopItems);
    EXPECT_TRUE(saved.UnlockedPlayers->empty());
    // With no item activated yet the field is stored as null.
    EXPECT_FALSE(saved.LastActivatedItem);
}

TEST_F(DataManagerTest, LoadsEveryFieldOnceAndLevelZeroBecomesOne) {
    GameData record;
    // Zero goes into the file, yet the manager must show 1 after loading.
    record.Level = 0;
    record.Coins = 99.5f;
    record.Weight = 3.25f;
    record.HighScore = 7;
    record.InCome = 2;
    record.SpeedUp = 3;
    record.AddMergable = 4;
    record.LastActivatedItem = "apple";
    // The names are deliberately out of alphabetical order, so a load that sorted them would fail
    // the comparison below.
    record.UnlockedShopItems = std::vector<std::string>{"bread", "apple"};
    record.UnlockedPlayers = std::vector<std::string>{"Runner"};
    WriteSave(record);
    World world;
    DataManager* dm = DataManager::Instance();
    EXPECT_EQ(dm->Level, 1);
    EXPECT_FLOAT_EQ(dm->Coins, 99.5f);
    EXPECT_FLOAT_EQ(dm->Weight, 3.25f);
    EXPECT_EQ(dm->HighScore, 7);
    EXPECT_EQ(dm->InCome, 2);
    EXPECT_EQ(dm->SpeedUp, 3);
    EXPECT_EQ(dm->AddMergable, 4);
    EXPECT_EQ(dm->LastActivatedItem, "apple");
    EXPECT_EQ(dm->UnlockedShopItems, (std::vector<std::string>{"bread", "apple"}));
    EXPECT_EQ(dm->UnlockedPlayers, std::vector<std::string>{"Runner"});

    // The file now says 1 while memory says 99.5. Reading it again would throw away progress that
    // has not been saved yet.
    record.Coins = 1;
    WriteSave(record);
    dm->LoadData();
    EXPECT_FLOAT_EQ(dm->Coins, 99.5f) << "a later load does not read the file again";
}

TEST_F(DataManagerTest, DuplicateLoadsIntoItselfAndLeavesTheFirstAlone) {
    GameData record;
    record.Coins = 5;
    WriteSave(record);
    World world;
    DataManager& first = world.CreateObject("first").AddComponent<DataManager>();
    // Memory says 40 and the file says 5, so the two values tell apart which instance the second
    // load wrote to.
    first.Coins = 40;  // changed in memory after its load
    GameObject& other = world.CreateObject("second");
    DataManager& second = other.AddComponent<DataManager>();
    EXPECT_FLOAT_EQ(second.Coins, 5.0f) << "the duplicate read the file before going away";
    EXPECT_EQ(DataManager::Instance(), &first);
    EXPECT_FLOAT_EQ(first.Coins, 40.0f);
    // The duplicate can still be read right after it was added and is gone only after the next
    // Step. This handle watches the object, since `second` must not be touched once that step has
    // run.
    Ref<GameObject> dup(other);
    world.Step(0.016f);
    EXPECT_FALSE(dup);
}

TEST_F(DataManagerTest, UnlockingAKnownItemStillRewritesTheFileAndListsStayDistinct) {
    World world;
    DataManager* dm = DataManager::Instance();
    dm->UnlockShopItem("bread", true);
    EXPECT_EQ(dm->UnlockedShopItems, std::vector<std::string>{"bread"});
    // With the file removed, its return proves that the second unlock wrote it; comparing contents
    // could not show this, as they would be the same.
    fs::remove(SavePath());
    dm->UnlockShopItem("bread", true);
    EXPECT_EQ(dm->UnlockedShopItems, std::vector<std::string>{"bread"});
    EXPECT_TRUE(fs::exists(SavePath())) << "saved although nothing was added";
    EXPECT_TRUE(dm->CheckShopItem("bread"));
    EXPECT_FALSE(dm->CheckShopItem("Bread")) << "ordinal comparison";

    // Now both lists are empty, and the writer lets empty lists share one array in the stream.
    // They must still come back as two present, empty lists.
    dm->UnlockedShopItems.clear();
    dm->SaveData();
    GameData saved = ReadSave();
    ASSERT_TRUE(saved.UnlockedPlayers && saved.UnlockedShopItems);
    EXPECT_TRUE(saved.UnlockedPlayers->empty());
    EXPECT_TRUE(saved.UnlockedShopItems->empty());
}

TEST_F(DataManagerTest, PausingSavesResumingDoesNotAndQuitSaves) {
    World world;
    DataManager* dm = DataManager::Instance();
    dm->Coins = 1;
    world.ApplicationPause(true);
    EXPECT_FLOAT_EQ(ReadSave().Coins, 1.0f);
    // Changed in memory only: the file has to stay at 1 through the resume and reach 2 with the
    // next pause.
    dm->Coins = 2;
    world.ApplicationPause(false);
    EXPECT_FLOAT_EQ(ReadSave().Coins, 1.0f) << "resuming saves nothing";
    world.ApplicationPause(true);
    EXPECT_FLOAT_EQ(ReadSave().Coins, 2.0f);
    dm->Coins = 3;
    world.ApplicationQuit();
    EXPECT_FLOAT_EQ(ReadSave().Coins, 3.0f);
}

TEST_F(DataManagerTest, SavingOperationsStoreTheirValue) {
    World world;
    DataManager* dm = DataManager::Instance();
    // Each value is read back from disk straight after its call, so every one of these operations
    // has to write by itself without a separate SaveData.
    dm->SaveIncome(3);
    EXPECT_EQ(ReadSave().InCome, 3);
    dm->SaveSpeedUp(4);
    EXPECT_EQ(ReadSave().SpeedUp, 4);
    dm->SaveAddMergable(5);
    EXPECT_EQ(ReadSave().AddMergable, 5);
    dm->SaveLastActivated("pizza");
    EXPECT_EQ(ReadSave().LastActivatedItem, "pizza");
    dm->UnlockPlayer("Runner", true);
    // The repeated unlock must not add a second entry; the file is expected to list Runner once.
    dm->UnlockPlayer("Runner", true);
    EXPECT_EQ(ReadSave().UnlockedPlayers, std::vector<std::string>{"Runner"});
    EXPECT_TRUE(dm->CheckPlayer("Runner"));
}

// A file the game cannot use as its record, damaged or holding another object (one flipped byte
// in the class name; a record of another class from the runtime the game was written for): the
// run starts fresh and the player's file is kept aside, untouched by the saves that follow.
TEST_F(DataManagerTest, UnusableFilesAreKeptAsideAndTheRunStartsFresh) {
    MUNCH_REQUIRE_MONO_PEER(peer);
    GameData progress;
    progress.Coins = 77;
    progress.UnlockedShopItems = std::vector<std::string>{"apple"};
    std::string flipped = Helpers::Nrbf::Write(progress);
    // Offset 4 is the D of the first "GameData" in the stream, and toggling its lowest bit gives
    // E. The length stays the same, so the stream is still well formed and only the class name is
    // unknown.
    flipped[flipped.find("GameData") + 4] ^= 0x01;  // "GameDat" + "`"
    testsupport::TempDir made;
    // The peer writes a record of a different class to the given path and answers "ok", one answer
    // per command.
    ASSERT_EQ(peer->Run({"other " + (made.path() / "other").string()}), std::vector<std::string>{"ok"});
    std::string other;
    ASSERT_TRUE(ReadWholeFile((made.path() / "other").string(), other));
    const std::pair<const char*, std::string> cases[] = {{"not a save file", "not a save file at all"},
                                                         {"flipped class name", flipped},
                                                         {"another class", other}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Clears what the previous case left, or its kept file would be counted again below.
        fs::remove_all(SavePath().parent_path());
        fs::create_directories(SavePath().parent_path());
        std::ofstream(SavePath(), std::ios::binary) << bytes;
        // The capture starts before the manager exists, because the one expected error is logged
        // while it loads.
        LogCapture log;
        World world;
        DataManager* dm = DataManager::Instance();
        EXPECT_EQ(dm->Level, 1);
        EXPECT_FLOAT_EQ(dm->Coins, 0.0f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        // The bad file has already been moved by the load, so the save below finds its path free
        // and cannot overwrite it.
        EXPECT_FALSE(fs::exists(SavePath()));
        dm->SaveMoney(1);  // the new game's first save
        // Gathers everything except the live save. Exactly one entry means the file was set aside
        // once and the save left nothing else behind.
        std::vector<fs::path> kept;
        for (auto& e : fs::directory_iterator(SavePath().parent_path()))
            if (e.path() != SavePath()) kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept[0].filename().string().find("ZP.dat.damaged-"), std::string::npos) << kept[0];
        std::string content;
        ASSERT_TRUE(ReadWholeFile(kept[0].string(), content));
        EXPECT_EQ(content, bytes) << "the player's file is kept, not destroyed";
        EXPECT_FLOAT_EQ(ReadSave().Coins, 1.0f);
    }
}

// A save that fails (the data folder or the save folder is a file, a full disk, the save's name
// taken by a folder) keeps the previous save, is counted every time, and is logged when failing
// starts and when its reason changes, not once per attempt; a save that works again says so.
TEST_F(DataManagerTest, FailingSavesAreCountedAndLoggedOncePerReason) {
    // One way of making saves fail. `off` has to undo `on` completely, since the previous save is
    // read right after it, and `says` is a fragment expected in the logged error.
    struct Block {
        const char* name;
        std::function<void()> on, off;
        const char* says;
    };
    // The lambdas below capture these locals by reference, so they must be declared before the
    // blocks and outlive them.
    const fs::path folder = SavePath().parent_path();
    const fs::path dataFile = data.path() / "data-is-a-file";
    // Kept so that the original limit can be put back after the full-disk block.
    rlimit fileSizeLimit{};
    ::getrlimit(RLIMIT_FSIZE, &fileSizeLimit);
    const std::vector<Block> blocks = {
        {"the save folder is a file",
         [&] {
             // The folder is moved away with the good save inside it, then a plain file takes its
             // name, so the folder can neither be used nor created.
             fs::rename(folder, data.path() / "GD-away");
             std::ofstream(folder) << "x";
         },
         [&] {
             // The file has to go first, because a folder cannot be renamed onto a plain file.
             fs::remove(folder);
             fs::rename(data.path() / "GD-away", folder);
         },
         "cannot create the folder"},
        {"the data folder is a file",
         [&] {
             std::ofstream(dataFile) << "x";
             // The path changes while the manager is alive, so this block works only if each save
             // asks for the data folder anew.
             engine::SetPersistentDataPath(dataFile.string());
         },
         [&] {
             engine::SetPersistentDataPath(data.str());
             fs::remove(dataFile);
         },
         "cannot create the folder"},
        {"a full disk",
         [&] {
             // Writes beyond 16 bytes fail as on a full disk (with EFBIG rather than ENOSPC).
             std::signal(SIGXFSZ, SIG_IGN);
             // The default action of SIGXFSZ ends the process; ignored, it lets the write return
             // an error instead. Only the soft limit is lowered, because an ordinary process could
             // not raise a lowered hard limit again.
             rlimit small{16, fileSizeLimit.rlim_max};
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         "File too large"},
        {"the file's name is a folder",
         [&] {
             fs::rename(SavePath(), folder / "kept");
             // The inner folder makes the obstacle non-empty, so it can be neither replaced by
             // renaming a file onto it nor deleted by a plain remove.
             fs::create_directories(SavePath() / "inside");
         },
         [&] {
             fs::remove_all(SavePath());
             fs::rename(folder / "kept", SavePath());
         },
         "cannot replace"},
    };
    World world;
    DataManager* dm = DataManager::Instance();
    // The baseline save: its bytes must survive every failed attempt below. The log capture starts
    // after it, so the counts begin with the failures.
    dm->SaveMoney(3);
    std::string good;
    ASSERT_TRUE(ReadWholeFile(SavePath().string(), good));
    LogCapture log;
    // One block after the other, with no good save between: each new reason gets one line.
    for (size_t k = 0; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        SCOPED_TRACE(b.name);
        b.on();
        for (int i = 0; i < 200; ++i) dm->SaveMoney(static_cast<float>(10 + i));
        // The obstacle is lifted before the checks because they read the save through its normal
        // path.
        b.off();
        // The count runs on across blocks: 200 after the first, 400 after the second, 800 after
        // the fourth.
        EXPECT_EQ(dm->SaveErrors, static_cast<int>(200 * (k + 1)));
        EXPECT_TRUE(dm->SaveFailing());
        // The first two blocks expect the same phrase but still one line each, so the reasons
        // compared must differ in more than that phrase.
        ASSERT_EQ(log.Count(LogLevel::Error), k + 1);
        const std::string line = log.Texts(LogLevel::Error)[k];
        EXPECT_NE(line.find(b.says), std::string::npos) << line;
        EXPECT_NE(line.find("/GD/ZP.dat"), std::string::npos) << line;
        std::string now;
        ASSERT_TRUE(ReadWholeFile(SavePath().string(), now));
        EXPECT_EQ(now, good) << "the previous save stays as it was";
    }
    // Lifting an obstacle reports nothing by itself; only a save that succeeds does.
    EXPECT_EQ(log.Count(LogLevel::Info), 0u);
    dm->SaveMoney(4);
    EXPECT_FALSE(dm->SaveFailing());
    EXPECT_EQ(log.Count(LogLevel::Info), 1u) << "saving works again";
    EXPECT_FLOAT_EQ(ReadSave().Coins, 4.0f);
    // Failing again after that is news again.
    blocks[0].on();
    // The first of these two failures is logged, the second has the same reason and is only
    // counted. That makes five errors in the log and 802 in SaveErrors, which the good save did
    // not reset.
    dm->SaveMoney(5);
    dm->SaveMoney(6);
    blocks[0].off();
    EXPECT_EQ(log.Count(LogLevel::Error), blocks.size() + 1);
    EXPECT_EQ(dm->SaveErrors, static_cast<int>(200 * blocks.size() + 2));
}

TEST_F(DataManagerTest, HubCreationLoadsTheSave) {
    GameData record;
    record.Coins = 8;
    WriteSave(record);
    World world;
    // Adding the hub component is enough to bring in the data, so the file is written before it.
    world.CreateObject("hub").AddComponent<LevelManager>();
    EXPECT_TRUE(DataManager::Instance()->_loaded);
    EXPECT_FLOAT_EQ(DataManager::Instance()->Coins, 8.0f);
}

// The designer's file name becomes a path: only a plain name inside GD/ is taken.
TEST_F(DataManagerTest, AFileNameThatIsNotAPlainNameIsRefusedAndTheDefaultUsed) {
    EXPECT_TRUE(DataManager::IsPlainFileName("Other.dat"));
    // Leading dots alone do not disqualify a name; "." and ".." themselves are refused below.
    EXPECT_TRUE(DataManager::IsPlainFileName("..hidden"));
    // The explicit length 7 keeps the NUL and what follows it; built from the bare literal the
    // string would end after "ZP". The 300-character name is longer than the 255 bytes that common
    // file systems allow.
    for (const std::string& bad :
         {std::string("../escape.dat"), std::string("sub/ZP.dat"), std::string(""), std::string("."),
          std::string(".."), std::string("/tmp/ZP.dat"), std::string("ZP\0.dat", 7), std::string(300, 'n')}) {
        SCOPED_TRACE(bad);
        fs::remove_all(data.path());
        fs::create_directories(data.path());
        World world;
        DataManager& dm = world.CreateObject("data").AddComponent<DataManager>();
        dm.Coins = 7;
        // Set after the component has loaded, so it is the save that has to check the name.
        dm._fileName = bad;
        LogCapture log;
        dm.SaveData();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].text.find("not a plain name inside the save folder; using ZP.dat"),
                  std::string::npos)
            << log.Lines()[0].text;
        // The field itself is replaced, not just the path of this one save.
        EXPECT_EQ(dm._fileName, "ZP.dat");
        EXPECT_FLOAT_EQ(ReadSave().Coins, 7.0f);
        // Nothing but the save folder and its one file.
        size_t entries = 0;
        for (auto it = fs::recursive_directory_iterator(data.path());
             it != fs::recursive_directory_iterator(); ++it)
            ++entries;
        // Two entries are the GD folder and ZP.dat in it, so a leftover temporary file would fail
        // here too.
        EXPECT_EQ(entries, 2u);
    }
}
