/*
 * Drives the four flow screens through a real scene: loadout, game in progress, win and game over.
 * Load writes a save record, builds the scene from text and keeps the GameManager, whose current
 * state decides which screen is visible. The tests then switch states, press the button or call a
 * screen's own operation, and read the result back from labels, active flags and the save file.
 * The last three simulate a pointer and step the world so the playing screen can move its hand
 * image.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Input.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/Screens.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::GameManager;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

namespace {

// Objects refer to each other by path, so renaming one means changing the fields that point at it.
// The screens start inactive, which means a visible one was shown by the flow. Loadout heads the
// states list and is the state the game opens in. The hand's odd position 7, 8, 9 lets a test tell
// an untouched hand from one moved to the pointer.
constexpr const char* kScene = R"({"objects": [
  {"name": "Managers", "components": [{"type": "DataManager"}, {"type": "LevelManager"}]},
  {"name": "Canvas", "children": [
    {"name": "Loadout", "active": false, "components": [{"type": "LoadoutState", "fields": {
        "LevelText": "Canvas/Loadout/Level", "StartZone": "Canvas/Loadout/Zone",
        "StartText": "Canvas/Loadout/Zone/Text", "StartButton": "Canvas/Loadout/Zone/Start",
        "UpgradeMarket": "Canvas/Loadout/Market"}}],
     "children": [
       {"name": "Level", "components": [{"type": "TextLabel"}]},
       {"name": "Zone", "children": [
         {"name": "Text", "components": [{"type": "TextLabel"}]},
         {"name": "Start", "components": [{"type": "Button", "fields": {"onClick": [
             {"target": "Canvas/Loadout", "component": "LoadoutState", "operation": "StartGame"}]}}]}]},
       {"name": "Market", "active": false}]},
    {"name": "GameInProgress", "active": false, "components": [{"type": "GameInProgressState", "fields": {
        "_handImage": "Canvas/GameInProgress/Hand"}}],
     "children": [{"name": "Hand", "active": false, "position": [7, 8, 9],
                   "children": [{"name": "Up"}, {"name": "Down", "active": false}]}]},
    {"name": "Win", "active": false, "components": [{"type": "WinState", "fields": {
        "LevelComplate": "Canvas/Win/Completed"}}],
     "children": [{"name": "Completed", "components": [{"type": "TextLabel"}]}]},
    {"name": "GameOver", "active": false, "components": [{"type": "GameOverState"}]}]},
  {"name": "Flow", "components": [{"type": "GameManager", "fields": {"states": [
      "Canvas/Loadout", "Canvas/GameInProgress", "Canvas/Win", "Canvas/GameOver"]}}]}]})";

struct Screens : ::testing::Test {
    // The record has to be on disk before the scene is loaded, because the level is read from it
    // during loading and is not read again on a later entry.
    void Load(int savedLevel) {
        GameData record;
        record.Level = savedLevel;
        ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));
        world.LoadSceneFromText(kScene, "screens");
        gm = GameManager::Instance();
    }
    // The path must exist and carry a TextLabel, since both lookups are dereferenced unchecked.
    std::string Text(const std::string& path) { return world.Find(path)->GetComponent<TextLabel>()->text(); }
    // Looks at the whole parent chain, so an active child of a hidden screen counts as not shown.
    bool Shown(const std::string& path) { return world.Find(path)->activeInHierarchy(); }
    std::string Current() { return gm->CurrentState->GetName(); }
    // Has to match the place where Save writes under DefaultFolderName, or the tests that delete
    // the file and look for it again would watch the wrong path.
    std::filesystem::path SaveFile() const { return data.path() / "GD" / "ZP.dat"; }
    GameInProgressState& Playing() {
        return *world.Find("Canvas/GameInProgress")->GetComponent<GameInProgressState>();
    }
    GameObject& Hand() { return *world.Find("Canvas/GameInProgress/Hand"); }

    testsupport::TempDataFolder data;
    World world;
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(Screens, LoadoutComesFirstAndShowsTheSavedLevel) {
    Load(3);
    EXPECT_EQ(Current(), "Loadout");
    EXPECT_TRUE(Shown("Canvas/Loadout"));
    EXPECT_FALSE(Shown("Canvas/GameInProgress"));
    EXPECT_EQ(Text("Canvas/Loadout/Level"), "LEVEL 3");
    EXPECT_EQ(Text("Canvas/Loadout/Zone/Text"), "Tap to Start");
    EXPECT_TRUE(world.Find("Canvas/Loadout/Zone/Start")->GetComponent<Button>()->interactable);
}

TEST_F(Screens, EnteringTheLoadoutAgainDoesNotReadTheFileAgain) {
    Load(3);
    GameData other;
    other.Level = 7;
    // From here the file says 7 while the running game still holds 3, so the label reveals which
    // of the two the second entry used.
    ASSERT_TRUE(SaveLoadManager::Save(other, "ZP.dat", SaveLoadManager::DefaultFolderName));
    gm->SwitchState("GameInProgress");
    gm->SwitchState("Loadout");
    EXPECT_EQ(Text("Canvas/Loadout/Level"), "LEVEL 3");
    EXPECT_FALSE(Shown("Canvas/GameInProgress")) << "leaving a screen hides it";
}

TEST_F(Screens, StartSwapsTheStartAreaForTheUpgradesAndStaysInTheLoadout) {
    Load(1);
    // Goes through the onClick entry in the scene text, so this covers the wiring to
    // LoadoutState's StartGame as well as the operation.
    ASSERT_TRUE(world.Find("Canvas/Loadout/Zone/Start")->GetComponent<Button>()->Press());
    EXPECT_FALSE(Shown("Canvas/Loadout/Zone"));
    EXPECT_TRUE(Shown("Canvas/Loadout/Market"));
    EXPECT_EQ(Current(), "Loadout");
}

TEST_F(Screens, WinShowsTheCompletedLevel) {
    Load(1);
    gm->SwitchState("Win");
    EXPECT_TRUE(Shown("Canvas/Win"));
    EXPECT_FALSE(Shown("Canvas/Loadout"));
    EXPECT_EQ(Text("Canvas/Win/Completed"), "LEVEL 1\nCOMPLETED!");
}

TEST_F(Screens, WinGoLoadoutSavesThenSwitches) {
    Load(1);
    gm->SwitchState("Win");
    // Load has already written this file. Deleting it first means its presence afterwards can only
    // come from GoLoadout.
    std::filesystem::remove(SaveFile());
    world.Find("Canvas/Win")->GetComponent<WinState>()->GoLoadout();
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_EQ(Current(), "Loadout");
    EXPECT_FALSE(Shown("Canvas/Win"));
}

TEST_F(Screens, WinNextLevelSavesThenSwitches) {
    Load(1);
    gm->SwitchState("Win");
    // Deleted for the same reason as in the GoLoadout test: the file must be shown to come from
    // NextLevel.
    std::filesystem::remove(SaveFile());
    world.Find("Canvas/Win")->GetComponent<WinState>()->NextLevel();
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_EQ(Current(), "GameInProgress");
    EXPECT_TRUE(Shown("Canvas/GameInProgress"));
}

TEST_F(Screens, GameOverRestartsTheGame) {
    Load(1);
    // Entered directly from the loadout; the test plays no game before it.
    gm->SwitchState("GameOver");
    EXPECT_TRUE(Shown("Canvas/GameOver"));
    world.Find("Canvas/GameOver")->GetComponent<GameOverState>()->Restart();
    EXPECT_EQ(Current(), "GameInProgress");
    EXPECT_FALSE(Shown("Canvas/GameOver"));
    EXPECT_TRUE(Shown("Canvas/GameInProgress"));
}

TEST_F(Screens, HandShownWhilePressedFollowsTheFinger) {
    Load(1);
    gm->SwitchState("GameInProgress");
    Playing()._showHand = true;
    Input::PointerPress({100, 200});
    // The hand reacts during a frame, so each pointer change needs a step before it is checked.
    world.Step(1.0f / 60);
    EXPECT_TRUE(Hand().activeSelf());
    // The pointer's x and y are taken over unchanged and z becomes 0, replacing the 9 from the
    // scene.
    EXPECT_EQ(Hand().transform().Position(), Vector3(100, 200, 0));
    Input::PointerMove({150, 260});
    world.Step(1.0f / 60);
    EXPECT_EQ(Hand().transform().Position(), Vector3(150, 260, 0));
    // Releasing hides the hand without moving it to 160, 270; the last check still finds it at the
    // earlier 150, 260.
    Input::PointerRelease({160, 270});
    world.Step(1.0f / 60);
    EXPECT_FALSE(Hand().activeSelf());
    Input::PointerMove({10, 10});
    world.Step(1.0f / 60);
    EXPECT_EQ(Hand().transform().Position(), Vector3(150, 260, 0)) << "a hidden hand stays put";
}

TEST_F(Screens, HandIsNeverTouchedWithBothFlagsOff) {
    Load(1);
    gm->SwitchState("GameInProgress");
    Input::PointerPress({100, 200});
    world.Step(1.0f / 60);
    Input::PointerRelease({100, 200});
    world.Step(1.0f / 60);
    EXPECT_FALSE(Hand().activeSelf());
    // A full press and release has passed, and the hand still has its position from the scene.
    EXPECT_EQ(Hand().transform().Position(), Vector3(7, 8, 9));
}

TEST_F(Screens, HandShownAlwaysFollowsEveryFrameAndSwapsItsPicture) {
    Load(1);
    gm->SwitchState("GameInProgress");
    Playing()._showHandAlways = true;
    Playing()._showHand = true;  // the always flag takes precedence
    // The scene leaves the hand inactive, so the test shows it itself before checking that it
    // follows.
    Hand().SetActive(true);
    // Child order comes from the scene text: index 0 is Up and index 1 is Down.
    GameObject& up = Hand().transform().GetChild(0)->gameObject();
    GameObject& down = Hand().transform().GetChild(1)->gameObject();
    Input::PointerMove({30, 40});
    world.Step(1.0f / 60);
    EXPECT_EQ(Hand().transform().Position(), Vector3(30, 40, 0)) << "nothing pressed, still followed";
    Input::PointerPress({50, 60});
    world.Step(1.0f / 60);
    EXPECT_FALSE(up.activeSelf());
    EXPECT_TRUE(down.activeSelf());
    EXPECT_TRUE(Hand().activeSelf());
    Input::PointerRelease({55, 65});
    world.Step(1.0f / 60);
    // In this mode a release swaps the two pictures back instead of hiding the hand, and the hand
    // still moves to the release point 55, 65.
    EXPECT_TRUE(up.activeSelf());
    EXPECT_FALSE(down.activeSelf());
    EXPECT_EQ(Hand().transform().Position(), Vector3(55, 65, 0));
}
