/*
 * Tests the runner character from movement to unlocking. The first part loads a scene with flow
 * screens, input and a runner, then steps frames and watches the controller's position, the
 * animator triggers and the current screen as the runner moves, hits cubes or falls into a gap.
 * Two smaller tests use the humanoid controller alone to check which actions block others. The
 * last part covers characters as items: unlocking against the coins in DataManager, storing the
 * choice through CharacterManager, and showing the chosen one through the selector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Animator.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Preferences.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/kit/runner/Character.h"
#include "game/kit/runner/CharacterController.h"
#include "game/kit/runner/CharacterManager.h"
#include "game/kit/runner/CharacterSelector.h"
#include "game/kit/runner/HumanoidController.h"
#include "game/persistence/DataManager.h"
#include "support/TempDir.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::kFrame;
using kittest::StepFrames;
using ZPEngine::Scripts::Characters::Character;
using ZPEngine::Scripts::Characters::CharacterController;
using ZPEngine::Scripts::Characters::CharacterSelector;
using ZPEngine::Scripts::Characters::HumanoidController;
using ZPEngine::Scripts::Managers::CharacterManager;
using ZPEngine::Scripts::Managers::DataManager;
using ZPEngine::Scripts::Managers::GameManager;

namespace {

// The flow screens, the input manager, and a runner with a 1 x 1 x 1 box, a kinematic body, the
// controller and a humanoid whose animator sits on Runner/Model/Rig. Gaps and cubes are placed by
// the tests.
struct CharacterTest : ::testing::Test {
    testsupport::TempDataFolder data;
    World world;
    GameObject* runner = nullptr;
    CharacterController* controller = nullptr;
    HumanoidController* humanoid = nullptr;
    Animator* animator = nullptr;

    // The argument is pasted into the scene as JSON, so it must be a complete object; "{}" keeps
    // the controller's defaults. The two gaps overlap on purpose: they span z 39 to 41 and 39.5 to
    // 41.5. Entering GameInProgress at the end is part of the setup.
    void Load(const std::string& controllerFields = "{}") {
        world.LoadSceneFromText(std::string(R"({"objects": [)") + kittest::FlowObjects() + R"(,
            {"name": "Input", "components": [{"type": "InputManager",
                "fields": {"SensitivityX": 10, "SensitivityY": 10}}]},
            {"name": "Runner", "position": [0, 0.5, 0], "components": [
                {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"isKinematic": true}},
                {"type": "HumanoidController", "fields": {"CharacterAnimator": "Runner/Model/Rig"}},
                {"type": "CharacterController", "fields": )" +
                                    controllerFields + R"(}],
              "children": [{"name": "Model", "position": [0, -0.722, 0], "children": [
                  {"name": "Rig", "components": [{"type": "Animator"}]}]}]},
            {"name": "Gap", "layer": "Gap", "position": [0, 0.5, 40], "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 1, 2]}}]},
            {"name": "Gap2", "layer": "Gap", "position": [0, 0.5, 40.5], "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 1, 2]}}]},
            {"name": "Cube", "layer": "GameCube", "position": [0, 0.5, 20], "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true}}]},
            {"name": "Cube2", "layer": "GameCube", "position": [0, 0.5, 24], "components": [
                {"type": "BoxCollider", "fields": {"isTrigger": true}}]}]})",
                                "runner");
        // These pointers belong to the scene just loaded and must be fetched again after another
        // load.
        runner = world.Find("Runner");
        controller = runner->GetComponent<CharacterController>();
        humanoid = runner->GetComponent<HumanoidController>();
        animator = world.Find("Runner/Model/Rig")->GetComponent<Animator>();
        GameManager::Instance()->SwitchState("GameInProgress");
    }
    std::string Screen() { return GameManager::Instance()->CurrentState->GetName(); }
};

}  // namespace

TEST_F(CharacterTest, ItWaitsTheMovementDelayThenRunsForwardAtItsSpeed) {
    Load();
    StepFrames(world, 60);
    ExpectNear(runner->transform().Position(), {0, 0.5f, 0});
    EXPECT_FALSE(controller->ShouldMove());
    world.Step(kFrame);  // the first frame at or after 1 s past the first frame: the delayed start
    EXPECT_TRUE(controller->ShouldMove());
    ExpectNear(runner->transform().Position(), {0, 0.5f, 0});
    // The frame that starts the movement does not move the runner, so these 60 frames cover
    // exactly one second: 12 units at speed 12.
    StepFrames(world, 60);
    EXPECT_NEAR(runner->transform().Position().z, 12.0f, 1e-3f);
    EXPECT_TRUE(animator->IsTriggerSet("Running"));
}

TEST_F(CharacterTest, FullInputApproachesOneWithTheInertiaAndTheRoadBoundsHoldIt) {
    Load(R"({"MovementDelay": 0, "AutoMoveForward": false})");
    EXPECT_FLOAT_EQ(controller->MaxBoundsX(), 1.5f);  // (4 - 1) / 2
    // Forward movement is off, so sideways input is what changes the position here.
    Input::SetAxis("Horizontal", 1);
    while (!controller->ShouldMove()) world.Step(kFrame);
    float x0 = runner->transform().Position().x;
    // For n = 60 the formula below gives about 0.635, so after one second of full input the
    // movement is still well short of 1.
    StepFrames(world, 60);
    // m after n frames: 1 - (1 - 1/60)^n
    EXPECT_NEAR(controller->CurrentMovement(), 1.0f - std::pow(1.0f - 1.0f / 60.0f, 60.0f), 2e-3f);
    float x1 = runner->transform().Position().x;
    EXPECT_GT(x1, x0);
    // Twelve units is what full movement would cover in that second, an upper limit for the slower
    // start.
    EXPECT_LE(x1 - x0, 12.0f * 1.0f);
    // Long enough for the runner to reach the edge and keep pushing against it, which shows the
    // clamp holding.
    StepFrames(world, 300);
    EXPECT_NEAR(runner->transform().Position().x, 1.5f, 1e-5f) << "never more than 1.5 to the side";
    Input::SetAxis("Horizontal", -1);
    // The movement has to fall from nearly 1 through 0 before the runner turns back, about 42
    // frames by the same formula, and then the whole road has to be crossed.
    StepFrames(world, 600);
    EXPECT_NEAR(runner->transform().Position().x, -1.5f, 1e-5f);
    EXPECT_NEAR(runner->transform().Position().y, 0.5f, 1e-5f);
}

TEST_F(CharacterTest, TheInputTiltsTheCharacterTowardsTheTargetAngles) {
    Load(R"({"MovementDelay": 0, "AutoMoveForward": false, "RotationObject": "Runner/Model"})");
    Input::SetAxis("Horizontal", 0.5f);
    // The tilt closes in on its target gradually, so the test waits four seconds and accepts half
    // a degree of difference.
    StepFrames(world, 240);
    // Half input stands for 60 degrees about the z axis.
    Quaternion expected = Quaternion::Euler(0, 0, 60);
    EXPECT_NEAR(Quaternion::Angle(world.Find("Runner/Model")->transform().Rotation(), expected), 0.0f, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(runner->transform().Rotation(), Quaternion::Identity()), 0.0f, 1e-3f)
        << "the rotation object tilts, not the character";
}

TEST_F(CharacterTest, AGapMakesItFallOnceAndTheGameIsOverOnePointOneSecondsLater) {
    Load(R"({"MovementDelay": 0})");
    auto* body = runner->GetComponent<Rigidbody>();
    // 12 units per second: the gap at z 40 (its near face at 39, the box's far face 0.5 ahead) is
    // entered a little after 3.2 s.
    int frames = 0;
    // The cap of 600 frames, or 10 seconds, turns a fall that never comes into a failed assertion
    // instead of an endless loop.
    while (!controller->Falling() && frames < 600) {
        world.Step(kFrame);
        ++frames;
    }
    ASSERT_TRUE(controller->Falling());
    // Taken in the frame of the fall, as the start for measuring the delay until game over.
    double fellAt = world.Time();
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(body->isKinematic) << "gravity takes over";
    EXPECT_TRUE(animator->IsTriggerSet("Death"));
    EXPECT_TRUE(humanoid->_dying);
    EXPECT_EQ(Screen(), "GameInProgress");

    // It entered the overlapping second gap in the same step: still one fall.
    EXPECT_EQ(animator->TriggersSetThisFrame(), (std::vector<std::string>{"Death"}));

    StepFrames(world, 12);  // 0.2 s: the tween has turned it over
    EXPECT_NEAR(Quaternion::Angle(runner->transform().Rotation(), Quaternion::Euler(90, 0, 0)), 0.0f, 0.1f);
    EXPECT_LT(runner->transform().Position().y, 0.5f) << "falling";
    while (Screen() != "GameOver" && world.Time() < fellAt + 5) world.Step(kFrame);
    // The small allowance absorbs rounding in the summed frame times. The upper limit is one frame
    // later, because the delay can only be noticed when a frame runs.
    EXPECT_GE(world.Time() - fellAt, 1.1 - 1e-6);
    EXPECT_LT(world.Time() - fellAt, 1.1 + kFrame);
    // When the game-over screen appears the fall has been cleaned up: the body is kinematic again
    // and the dying flag is cleared.
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(humanoid->_dying);
    // Two more seconds give a second delayed game over, from the overlapping gap, time to show up.
    StepFrames(world, 120);
    auto* over = world.Find("Flow/Over")->GetComponent<kittest::KitProbeState>();
    EXPECT_EQ(over->entered, 1) << "one fall, one game over";
}

TEST_F(CharacterTest, TouchingACubePushesOnceUntilTheNextRun) {
    Load(R"({"MovementDelay": 0})");
    while (runner->transform().Position().z < 21 && world.Time() < 5) world.Step(kFrame);
    // ConsumeTrigger also clears the trigger, so the next check sees only what was set after this
    // point. The cube at z 20 has been reached by now.
    EXPECT_TRUE(animator->ConsumeTrigger("JogBox"));
    while (runner->transform().Position().z < 25 && world.Time() < 5) world.Step(kFrame);
    EXPECT_FALSE(animator->ConsumeTrigger("JogBox")) << "still pushing: the second cube triggers nothing";

    // Running ends the push state, which is what allows another cube to trigger again.
    humanoid->Run();
    // With boxes one unit deep, a distance of 1.5 leaves 0.5 between the faces. At 12 units per
    // second the runner closes that in about three frames, well within the ten stepped below.
    world.Find("Cube")->transform().SetPosition(runner->transform().Position() + Vector3{0, 0, 1.5f});
    StepFrames(world, 10);
    EXPECT_TRUE(animator->ConsumeTrigger("JogBox"));
}

TEST_F(CharacterTest, ResetPositionPutsTheCharacterAndItsModelBack) {
    Load(R"({"MovementDelay": 0})");
    StepFrames(world, 60);
    GameObject* model = world.Find("Runner/Model");
    // Detached and turned so that the reset has to restore the parent, the local position and the
    // local rotation.
    model->transform().SetParent(nullptr);
    model->transform().SetRotation(Quaternion::Euler(0, 45, 0));
    // Sets the dying flag, which the reset must clear as well.
    humanoid->Die();
    controller->ResetPosition();
    ExpectNear(runner->transform().Position(), {0, 0.5f, 0});
    // Compared exactly, because the reset assigns the rotation and does not work its way back to
    // it.
    EXPECT_EQ(runner->transform().Rotation(), Quaternion::Identity());
    EXPECT_FALSE(humanoid->_dying);
    EXPECT_EQ(model->transform().Parent(), &runner->transform());
    ExpectNear(model->transform().LocalPosition(), {0, -0.722f, 0});
    EXPECT_EQ(model->transform().LocalRotation(), Quaternion::Identity());
}

TEST(HumanoidController, DyingBlocksRunIdleAndPushButNotTheOthers) {
    World world;
    GameObject& o = world.CreateObject("H");
    auto& animator = o.AddComponent<Animator>();
    auto& h = o.AddComponent<HumanoidController>();
    h.CharacterAnimator = &animator;
    world.Step(kFrame);
    h.Die();
    // Starts a new frame so that the Death trigger is no longer in the list checked below.
    world.Step(kFrame);
    h.Run();
    h.Idle();
    h.Push();
    EXPECT_TRUE(animator.TriggersSetThisFrame().empty()) << "run, idle and push are blocked while dying";
    EXPECT_FALSE(h._pushing);
    h.Jump();
    h.Spin();
    h.Dance();
    // These three are not blocked while dying, and the list keeps the order of the calls.
    EXPECT_EQ(animator.TriggersSetThisFrame(), (std::vector<std::string>{"Jumping", "Spin", "WaveDance"}));
    h.StopDying();
    h.Push();
    h.Push();
    EXPECT_EQ(animator.TriggersSetThisFrame().back(), "JogBox");
    // No frame has passed since Jump, so the list holds its three triggers plus a single JogBox.
    EXPECT_EQ(animator.TriggersSetThisFrame().size(), 4u) << "one JogBox for two pushes";
}

TEST(HumanoidController, WithoutAnAnimatorNothingFails) {
    World world;
    auto& h = world.CreateObject("H").AddComponent<HumanoidController>();
    h.Run();
    // Called before Die, so the flag checked below stays off for lack of an animator and not
    // because dying blocks the push.
    h.Push();
    h.Die();
    EXPECT_TRUE(h._dying);
    EXPECT_FALSE(h._pushing) << "pushing needs an animator";
}

namespace {
struct CharacterUnlockTest : ::testing::Test {
    testsupport::TempDataFolder data;
    World world;
    DataManager* dm = nullptr;
    CharacterManager* cm = nullptr;
    // The Characters field lists object paths, and its first entry is the choice used when none is
    // stored.
    void SetUp() override {
        world.LoadSceneFromText(R"({"objects": [
            {"name": "Data", "components": [{"type": "DataManager"}]},
            {"name": "Characters", "components": [{"type": "CharacterManager",
                "fields": {"Characters": ["Free", "Paid"]}}]},
            {"name": "Free", "components": [{"type": "Character", "fields": {"CharacterName": "Runa", "Price": 0}}]},
            {"name": "Paid", "components": [{"type": "Character", "fields": {"CharacterName": "Bolt", "Price": 50}}]}]})",
                                "characters");
        dm = DataManager::Instance();
        cm = CharacterManager::Instance();
    }
    // The path must name an object with a Character in the loaded scene; the result is
    // dereferenced unchecked.
    Character& Get(const char* path) { return *world.Find(path)->GetComponent<Character>(); }
};
}  // namespace

TEST_F(CharacterUnlockTest, AFreeCharacterIsUnlockedAndAPricedOneUnlocksWhenAffordableWithoutPaying) {
    Character& free = Get("Free");
    Character& paid = Get("Paid");
    // The scene says "Runa": names are turned to upper case on loading, so lookups and stored
    // names use that form.
    EXPECT_EQ(free.CharacterName, "RUNA");
    EXPECT_TRUE(free.IsUnlocked());
    // A price of 0 counts as unlocked by itself, without an entry in the list.
    EXPECT_TRUE(dm->UnlockedPlayers.empty());
    EXPECT_TRUE(free.Unlock());

    // 49 against a price of 50 fails and exactly 50 succeeds, so the limit is inclusive.
    dm->Coins = 49;
    EXPECT_FALSE(paid.Unlock());
    EXPECT_FALSE(paid.IsUnlocked());
    dm->Coins = 50;
    EXPECT_TRUE(paid.Unlock());
    EXPECT_TRUE(paid.IsUnlocked());
    EXPECT_EQ(dm->Coins, 50.0f) << "the price is not taken";
    // Unlocking the free character earlier added nothing here.
    EXPECT_EQ(dm->UnlockedPlayers, (std::vector<std::string>{"BOLT"}));
}

TEST_F(CharacterUnlockTest, TheChosenCharacterIsTheFirstUntilAnotherIsStored) {
    EXPECT_EQ(cm->CurrentCharacterName(), "RUNA");
    EXPECT_EQ(cm->CurrentCharacter(), &Get("Free"));
    cm->SetCurrentCharacterName("BOLT");
    EXPECT_EQ(cm->CurrentCharacter(), &Get("Paid"));
    // Discards the values in memory, so the next read shows what really reached the file.
    Preferences::Reload();  // from the file: it was saved at once
    EXPECT_EQ(Preferences::GetString(CharacterManager::PpkCharacter), "BOLT");
    cm->SetCurrentCharacterName("NOBODY");
    // An unknown name is accepted when stored but matches no character, so users of
    // CurrentCharacter must expect null.
    EXPECT_EQ(cm->CurrentCharacter(), nullptr);
}

TEST_F(CharacterUnlockTest, DieHidesTheCharacterAndEndsTheGame) {
    // Replaces the fixture's scene, because dying needs the flow screens to switch to GameOver.
    world.LoadSceneFromText(std::string(R"({"objects": [)") + kittest::FlowObjects() + R"(,
        {"name": "Hero", "components": [{"type": "Character", "fields": {"CharacterName": "Hero"}}]}]})",
                            "die");
    GameManager::Instance()->SwitchState("GameInProgress");
    Character& hero = Get("Hero");
    hero.Die();
    EXPECT_FALSE(hero.gameObject().activeSelf());
    EXPECT_EQ(GameManager::Instance()->CurrentState->GetName(), "GameOver");
}

TEST_F(CharacterUnlockTest, TheSelectorChoosesOnlyWhatIsUnlockedOrAffordableAndShowsOnlyTheChosen) {
    auto& selector = world.CreateObject("Selector").AddComponent<CharacterSelector>();
    // The selector applies the stored choice once a frame has run, not while it is being added.
    world.Step(kFrame);
    EXPECT_TRUE(Get("Free").gameObject().activeSelf());
    EXPECT_FALSE(Get("Paid").gameObject().activeSelf());

    // A refused selection leaves both the stored name and the visible character as they were.
    selector.Select("BOLT");  // no coins
    EXPECT_EQ(cm->CurrentCharacterName(), "RUNA");
    EXPECT_FALSE(Get("Paid").gameObject().activeSelf());

    dm->Coins = 50;
    // Selecting also unlocks an affordable character, which the last part of the test relies on.
    selector.Select("BOLT");
    EXPECT_EQ(cm->CurrentCharacterName(), "BOLT");
    EXPECT_TRUE(Get("Paid").gameObject().activeSelf());
    EXPECT_FALSE(Get("Free").gameObject().activeSelf());

    dm->Coins = 0;
    // Moves the choice away first, so that selecting BOLT again is a real change.
    selector.Select("RUNA");
    selector.Select("BOLT");  // unlocked before: no coins needed
    EXPECT_EQ(cm->CurrentCharacterName(), "BOLT");
}
