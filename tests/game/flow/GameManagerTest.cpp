/*
 * Checks how the game manager moves between screens, using probe screens that write each
 * transition to a shared log. A small scene with two probes and a manager is loaded for each
 * fixture test, and enabling the manager already enters the first screen. Tests then clear the
 * log, make one move and compare the exact order of exits and entries, along with the stack depth
 * and the current state.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::GameManager;

namespace {

// Global because the scene loader creates the probes, and both of them must write to one list to
// show their order.
std::vector<std::string> g_log;

// A screen that records its transitions and what the manager says while it enters.
class ProbeState : public GameManager::GameState {
public:
    std::string Name = "Probe";
    void Fields(FieldVisitor& v) override { v("Name", Name); }
    void Enter(GameState* from) override {
        // Records the manager's current state at the moment of entry, which shows whether it was
        // updated before or after Enter(). Either pointer may be null, and then "none" is written.
        g_log.push_back("enter " + Name + " from " + (from ? from->GetName() : "none") + " current " +
                        (manager && manager->CurrentState ? manager->CurrentState->GetName() : "none"));
    }
    void Exit(GameState* to) override { g_log.push_back("exit " + Name + " to " + (to ? to->GetName() : "none")); }
    void Tick() override {}
    std::string GetName() const override { return Name; }
};
MUNCH_REGISTER(ProbeState);

struct GameManagerTest : ::testing::Test {
    void SetUp() override {
        // Cleared before loading, since loading the scene already logs the first entry that a test
        // below expects.
        g_log.clear();
        // The manager's states are given by object name, but the second probe, on the object Play,
        // calls itself GameInProgress. Switching goes by that second name.
        world.LoadSceneFromText(R"({"objects": [
            {"name": "Loadout", "components": [{"type": "ProbeState", "fields": {"Name": "Loadout"}}]},
            {"name": "Play", "components": [{"type": "ProbeState", "fields": {"Name": "GameInProgress"}}]},
            {"name": "Managers", "components": [{"type": "GameManager", "fields": {
                "TargetFrameRate": 30, "states": ["Loadout", "Play"]}}]}]})",
                                "test");
        // Owned by the world, so it is valid only as long as the world is.
        gm = GameManager::Instance();
    }
    size_t Depth() const { return gm->m_StateStack.size(); }
    testsupport::TempDataFolder data;
    World world;
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(GameManagerTest, EnablingEntersTheFirstScreenWithNoOrigin) {
    // At the start the current state is already set when Enter() runs, unlike in a switch, where
    // it still names the old screen.
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Loadout from none current Loadout"}));
    EXPECT_EQ(gm->CurrentState->GetName(), "Loadout");
    EXPECT_FALSE(gm->IsGameInProgress());
    EXPECT_EQ(Depth(), 1u);
}

TEST_F(GameManagerTest, SwitchExitsThenEntersThenUpdatesCurrent) {
    g_log.clear();
    gm->SwitchState("GameInProgress");
    // The entry line still says "current Loadout": a screen that asks for the current state while
    // entering gets the one being left. IsGameInProgress() turns true only afterwards.
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit Loadout to GameInProgress",
                                               "enter GameInProgress from Loadout current Loadout"}));
    EXPECT_TRUE(gm->IsGameInProgress());
    EXPECT_EQ(Depth(), 1u);
}

TEST_F(GameManagerTest, SwitchToTheActiveScreenExitsAndEntersItself) {
    g_log.clear();
    // Switching to the same screen is not skipped, so it works as a restart of that screen.
    gm->SwitchState("Loadout");
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit Loadout to Loadout", "enter Loadout from Loadout current Loadout"}));
    EXPECT_EQ(Depth(), 1u);
}

TEST_F(GameManagerTest, PushAndPopLeaveCurrentStateAlone) {
    g_log.clear();
    gm->PushState("GameInProgress");
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit Loadout to GameInProgress",
                                               "enter GameInProgress from Loadout current Loadout"}));
    EXPECT_FALSE(gm->IsGameInProgress()) << "a push does not change the current state";
    EXPECT_EQ(Depth(), 2u);
    g_log.clear();
    gm->PopState();
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit GameInProgress to Loadout",
                                               "enter Loadout from GameInProgress current Loadout"}));
    EXPECT_EQ(Depth(), 1u);
}

TEST_F(GameManagerTest, UnknownNamesAndPoppingTheLastScreenLogOneErrorAndChangeNothing) {
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    std::vector<Case> cases = {
        {[&] { gm->SwitchState("Nowhere"); }, "Can't find the state named Nowhere"},
        {[&] { gm->PushState("Nowhere"); }, "Can't find the state named Nowhere"},
        {[&] { gm->PopState(); }, "Can't pop states, only one in stack."},
    };
    for (auto& c : cases) {
        g_log.clear();
        // A new capture for each case, so that the single expected error can't be mixed up with
        // one from the case before.
        LogCapture log;
        c.call();
        EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.message});
        EXPECT_TRUE(g_log.empty());
        EXPECT_EQ(Depth(), 1u);
        EXPECT_EQ(gm->CurrentState->GetName(), "Loadout");
    }
}

TEST_F(GameManagerTest, ReenablingRebuildsAndReentersTheFirstScreenWithoutExit) {
    gm->SwitchState("GameInProgress");
    // Cleared after the switch, so the log holds only what disabling and enabling cause.
    // GameInProgress was active but gets no exit, and the stack is rebuilt with one entry.
    g_log.clear();
    gm->SetEnabled(false);
    gm->SetEnabled(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Loadout from none current Loadout"}));
    EXPECT_EQ(Depth(), 1u);
    EXPECT_FALSE(gm->IsGameInProgress());
}

TEST_F(GameManagerTest, TargetFrameRateIsSetBeforeTheFirstFrameUnlessZero) {
    // Loading and enabling alone don't set the rate; it takes effect with the first step.
    EXPECT_EQ(world.TargetFrameRate(), -1);
    world.Step(0.016f);
    EXPECT_EQ(world.TargetFrameRate(), 30);

    World other;
    other.MakeCurrent();
    // A value different from both the default and the 30 above, so any write by the manager would
    // show.
    other.SetTargetFrameRate(45);
    GameObject& o = other.CreateObject("gm");
    // Kept inactive while the component is added, so that the rate of 0 is in place before the
    // manager is enabled.
    o.SetActive(false);
    auto& manager = o.AddComponent<GameManager>();
    manager.TargetFrameRate = 0;
    o.SetActive(true);
    other.Step(0.016f);
    EXPECT_EQ(other.TargetFrameRate(), 45);
    // The second world ends with this test while the fixture's lives on until teardown, so the
    // fixture's is made current again.
    world.MakeCurrent();
}

TEST(GameManagerBare, NoScreensLeavesEverythingAsItWas) {
    testsupport::TempDataFolder data;
    World world;
    // The object is active, so the manager is enabled at once with an empty list of screens and
    // must cope without a first one.
    auto& gm = world.CreateObject("gm").AddComponent<GameManager>();
    EXPECT_FALSE(gm.CurrentState);
    EXPECT_FALSE(gm.IsGameInProgress());
    EXPECT_TRUE(gm.m_StateStack.empty());
}
