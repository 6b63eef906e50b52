// A world given a save medium of its own: the store's bytes and its rules, without the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/persistence/SaveLoadManager.h"
#include "game/persistence/SaveMedium.h"
#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using namespace savetest;
using ZPEngine::Scripts::Managers::Helpers::LoadStatus;
using ZPEngine::Scripts::Managers::Helpers::MemorySaveMedium;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
using ZPEngine::Scripts::Managers::Helpers::UseSaveMedium;
namespace fs = std::filesystem;

constexpr const char* kFile = "ZP.dat";
const std::string kFolder = SaveLoadManager::DefaultFolderName;

// Level and items stay fixed and the coins vary, so two records made here differ in one field and
// a test can tell which of them it read back.
GameData Progress(float coins) {
    GameData d;
    d.Level = 3;
    d.Coins = coins;
    d.UnlockedPlayers = Strings{};
    d.UnlockedShopItems = Strings{"apple", "banana"};
    d.LastActivatedItem = "banana";
    return d;
}

// Members are built before the constructor body runs, so the data folder and the log capture are
// in place when the world becomes current. The static SaveLoadManager calls take no world or
// medium; they reach this medium through the current world. The fixture keeps its own pointer so
// that tests can look at the stored bytes directly.
class InMemory : public ::testing::Test {
protected:
    InMemory() {
        world.MakeCurrent();
        UseSaveMedium(world, medium);
    }
    std::string Path() const { return SaveLoadManager::PathOf(kFile, kFolder); }

    DataFolder data;
    engine::LogCapture log;
    engine::World world;
    std::shared_ptr<MemorySaveMedium> medium = std::make_shared<MemorySaveMedium>();
};

TEST_F(InMemory, SavesTheDiskBytesReadsThemBackAndLeavesTheDiskAlone) {
    EXPECT_EQ(SaveLoadManager::Load(kFile, kFolder).Status, LoadStatus::Missing);
    const GameData first = Progress(12.5f), second = Progress(40);
    ASSERT_TRUE(SaveLoadManager::Save(first, kFile, kFolder));
    ASSERT_TRUE(SaveLoadManager::Save(second, kFile, kFolder));
    ASSERT_NE(medium->Find(Path()), nullptr);
    EXPECT_EQ(*medium->Find(Path()), Nrbf::Write(second));
    // Two saves count as two replaces; the load that found nothing added none.
    EXPECT_EQ(medium->Replaces(), 2);
    auto loaded = SaveLoadManager::Load(kFile, kFolder);
    ASSERT_EQ(loaded.Status, LoadStatus::Ok);
    EXPECT_EQ(loaded.Data.Coins, 40);
    EXPECT_EQ(loaded.Bytes, Nrbf::Write(second));
    EXPECT_FALSE(fs::exists(data.path() / "GD")) << "nothing written to the data folder";

    // Another world on the thread, with no medium chosen, keeps its saves on the disk.
    {
        // Missing here proves that the record held by the other world's medium does not show
        // through to the disk.
        engine::World onDisk;
        onDisk.MakeCurrent();
        EXPECT_EQ(SaveLoadManager::Load(kFile, kFolder).Status, LoadStatus::Missing);
        ASSERT_TRUE(SaveLoadManager::Save(first, kFile, kFolder));
        EXPECT_EQ(ReadFile(data.path() / "GD" / kFile), Nrbf::Write(first));
    }
    // The inner world is gone by now, so the fixture's world has to be made current again. The
    // medium still holds the second record, although the first was saved to disk in between.
    world.MakeCurrent();
    EXPECT_EQ(*medium->Find(Path()), Nrbf::Write(second));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(InMemory, ADamagedFileIsMovedAsideAndCopiesAreKeptUnderNewNames) {
    // Written straight to the medium, because Save would only ever put a well-formed record there.
    ASSERT_TRUE(medium->Replace("", Path(), "not a save", nullptr));
    auto loaded = SaveLoadManager::Load(kFile, kFolder);
    EXPECT_EQ(loaded.Status, LoadStatus::Damaged);
    ASSERT_FALSE(loaded.MovedTo.empty());
    EXPECT_EQ(medium->Find(Path()), nullptr);
    ASSERT_NE(medium->Find(loaded.MovedTo), nullptr);
    EXPECT_EQ(*medium->Find(loaded.MovedTo), "not a save");
    EXPECT_EQ(log.Lines().size(), 1u);

    std::string why;
    const std::string a = SaveLoadManager::KeepCopyAside(kFile, kFolder, "one", "repaired", &why);
    const std::string b = SaveLoadManager::KeepCopyAside(kFile, kFolder, "two", "repaired", &why);
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a, b) << "a copy never replaces another";
    // With a start position of 0, rfind can match nowhere but at the front, so this is a "starts
    // with" check.
    EXPECT_EQ(a.rfind(Path() + ".repaired-", 0), 0u);
    EXPECT_EQ(*medium->Find(a), "one");
    EXPECT_EQ(*medium->Find(b), "two");

    // The damaged file was moved away, so a new save is needed for DeleteSave to have something to
    // remove. It takes that one file, while the copies beside it stay until the whole folder is
    // deleted.
    ASSERT_TRUE(SaveLoadManager::Save(Progress(1), kFile, kFolder));
    SaveLoadManager::DeleteSave(kFile, kFolder);
    EXPECT_EQ(medium->Find(Path()), nullptr);
    EXPECT_NE(medium->Find(a), nullptr);
    SaveLoadManager::DeleteSaveFolder(kFolder);
    EXPECT_EQ(medium->Find(a), nullptr);
    EXPECT_EQ(medium->Find(loaded.MovedTo), nullptr);
}

}  // namespace
