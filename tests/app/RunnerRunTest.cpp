/*
 * Plays the runner scene headless and checks the run from outside: screen, summary, labels,
 * sounds, pool use and camera. Two fixtures share the scene and its random start but differ in who
 * drives time. RunnerRun writes a steering script and plays the full session in SetUp, so its
 * tests begin after the run has ended; RunnerSteps loads the session and lets the test advance it
 * frame by frame. The helpers read live state through the LevelManager and GameManager singletons,
 * so they need a loaded session.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ScreenCapture.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/CharacterController.h"
#include "game/kit/runner/ObjectPool.h"
#include "game/kit/runner/RunTracker.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Characters::CharacterController;
using ZPEngine::Scripts::Characters::RunTracker;
using ZPEngine::Scripts::Managers::GameManager;
using ZPEngine::Scripts::Pooling::ObjectPool;

namespace {

// A player who starts, drags right and left a few times while the first coins come, and then lets
// the runner run straight on until a gap ends the run.
std::string SteeringScript() {
    // Writes one command per line, led by its time in seconds. A sweep moves x by 45 steps of 4,
    // so even sweeps go from 270 to 450 and odd ones back to 270. The first sweep lasts from 3.0
    // to about 3.77, and the last release comes near 9.07; nothing steers after that.
    std::ostringstream s;
    s << "0.5 start\n";
    double t = 3.0;
    float x = 270;
    for (int sweep = 0; sweep < 4; ++sweep) {
        s << t << " press " << x << " 300\n";
        float step = sweep % 2 == 0 ? 4.0f : -4.0f;
        for (int i = 1; i <= 45; ++i) {
            t += 1.0 / 60.0;
            x += step;
            s << t << " move " << x << " 300\n";
        }
        t += 1.0 / 60.0;
        s << t << " release " << x << " 300\n";
        t += 1.0;
    }
    return s.str();
}

struct PoolUse {
    size_t handOuts = 0;
    size_t copies = 0;  // distinct objects handed out
};

// The same object can be listed in _instances more than once, so the list's size counts hand-outs
// while the set of addresses counts the objects behind them. Three entries over two objects give 3
// and 2. A key with no pool gives zero for both.
PoolUse UseOf(const std::string& key) {
    PoolUse use;
    for (auto& [name, pool] : LevelManager::Instance()->_pools) {
        if (name != key) continue;
        std::set<const GameObject*> distinct;
        for (auto& r : pool->_instances) distinct.insert(r.get());
        use.handOuts = pool->_instances.size();
        use.copies = distinct.size();
    }
    return use;
}

int CoinSounds(World& world) {
    int n = 0;
    for (const AudioEvent& e : world.Find("Sound/Effects")->GetComponent<AudioSource>()->Events())
        n += e.kind == AudioEventKind::OneShot && e.clip == "Coin" ? 1 : 0;
    return n;
}

// Member order matters: the folder is declared first, so it outlives the session, and the log
// capture is in place before SetUp loads the scene.
struct RunnerRun : ::testing::Test {
    testsupport::TempRunFolder data;
    app::HeadlessSession session;
    LogCapture log;

    void SetUp() override {
        std::string script = (data.path() / "run.txt").string();
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before Load reads it.
        std::ofstream(script) << SteeringScript();
        app::RunOptions options;
        options.scene = "Runner";
        options.seconds = 60;
        options.scriptPath = script;
        options.randomStart = 7;
        std::ostringstream err;
        // A failure here returns before Run, and GoogleTest then skips the test body, so no test
        // looks at a half-loaded scene.
        ASSERT_EQ(session.Load(options, err), 0) << err.str();
        session.Run();
    }
    std::string Screen() { return GameManager::Instance()->CurrentState->GetName(); }
};

}  // namespace

TEST_F(RunnerRun, AScriptedRunEndsOnGameOverInAGapAfterPickingUpCoinsWithPoolsReused) {
    World& world = session.world();
    nlohmann::json summary = session.Summary();
    EXPECT_EQ(summary["screen"], "GameOver");
    EXPECT_EQ(summary["actions"]["ignored"].size(), 0u) << summary["actions"].dump();

    GameObject* runner = world.Find("Runner");
    auto* controller = runner->GetComponent<CharacterController>();
    EXPECT_TRUE(controller->Falling()) << "the run ended in a gap";
    EXPECT_FALSE(controller->enabled());
    EXPECT_GT(runner->transform().Position().z, 150.0f) << "it ran a good while first";
    EXPECT_GT(std::fabs(runner->transform().Position().x), 0.5f) << "the drags steered it";

    EXPECT_GE(CoinSounds(world), 10) << "coins were picked up, each with its sound";

    // Road segments and coins go round: many hand-outs, few copies.
    PoolUse road = UseOf("RoadSegmentRoot"), coins = UseOf("Coin");
    // Twice as many hand-outs as copies means the average copy was used at least twice.
    EXPECT_GE(road.handOuts, 2 * road.copies);
    EXPECT_LE(road.copies, 12u);
    EXPECT_GE(coins.handOuts, 2 * coins.copies);
    EXPECT_LE(coins.copies, 45u);
    EXPECT_LE(world.ObjectCount(), 300u);
    // The start's coins went back to the coins' pool one by one; the empty holder removed itself.
    EXPECT_EQ(world.Find("StartCoinsRoot"), nullptr);

    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(RunnerRun, TheGameOverScreenRestartsARunFromTheStart) {
    World& world = session.world();
    ASSERT_EQ(Screen(), "GameOver");
    GameObject* runner = world.Find("Runner");
    auto* restart = world.Find("Canvas/GameOver/Restart")->GetComponent<Button>();
    // The press must take effect at once: screen, position and controller are checked before a
    // frame is stepped.
    ASSERT_TRUE(restart->Press());
    EXPECT_EQ(Screen(), "GameInProgress");
    EXPECT_NEAR(runner->transform().Position().z, 0.0f, 1e-4f);
    EXPECT_TRUE(runner->GetComponent<CharacterController>()->enabled());

    size_t roadBefore = UseOf("RoadSegmentRoot").handOuts;
    // 180 steps of 1/60 s are 3 s, which at 12 units a second puts the runner at z = 36.
    for (int i = 0; i < 180; ++i) world.Step(1.0f / 60.0f);
    EXPECT_EQ(Screen(), "GameInProgress") << "no gaps right at the start of the road";
    EXPECT_NEAR(runner->transform().Position().z, 36.0f, 0.5f);
    EXPECT_GT(UseOf("RoadSegmentRoot").handOuts, roadBefore) << "the road is laid again ahead";
    // The segment spawner starts again at its own place, not one gap past the last run's road.
    float nearest = 1e9f;
    for (GameObject* root : world.Roots())
        if (root->name() == "RoadSegmentRoot(Clone)" && root->activeSelf())
            nearest = std::min(nearest, root->transform().Position().z);
    EXPECT_LT(nearest, 120.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(RunnerRun, TheSummaryAndTheGameOverScreenTellTheRunsDistanceCoinsAndDeaths) {
    World& world = session.world();
    nlohmann::json summary = session.Summary();
    for (const char* feeding : {"money", "weight", "income", "pace", "balls", "foods", "upgrades"})
        EXPECT_FALSE(summary.contains(feeding)) << feeding << " is the feeding game's";
    EXPECT_EQ(summary["screen"], "GameOver");
    EXPECT_EQ(summary["deaths"], 1);
    // The distance is held where the runner fell, not where its body went after.
    float fellAt = world.Find("Runner")->transform().Position().z;
    EXPECT_GT(summary["distance"].get<double>(), 150.0);
    EXPECT_NEAR(summary["distance"].get<double>(), fellAt, 2.0);
    int coins = summary["coins"].get<int>();
    EXPECT_GE(coins, 10);
    // Compares the run's counter with the sound events, so a coin counted twice or taken silently
    // shows up here.
    EXPECT_EQ(coins, CoinSounds(world)) << "one coin counted for each one taken";

    auto label = [&](const char* path) { return world.Find(path)->GetComponent<TextLabel>()->text(); };
    EXPECT_EQ(label("Canvas/GameOver/Stats/Distance"),
              "You ran " + std::to_string(std::lround(summary["distance"].get<double>())) + " m");
    EXPECT_EQ(label("Canvas/GameOver/Stats/Coins"), "and took " + std::to_string(coins) + " coins");
    EXPECT_TRUE(world.Find("Canvas/GameOver/Stats/Coins")->activeInHierarchy());

    // The next run counts from nothing again; the falls add up.
    ASSERT_TRUE(world.Find("Canvas/GameOver/Restart")->GetComponent<Button>()->Press());
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f);
    summary = session.Summary();
    // Coins and distance belong to one run, but deaths belong to the session, so the first run's
    // fall still shows.
    EXPECT_EQ(summary["deaths"], 1);
    EXPECT_EQ(summary["coins"], 0) << "no coin within the first second of road";
    EXPECT_NEAR(summary["distance"].get<double>(), 12.0, 0.5) << "a second at 12 units a second";
}

namespace {

// The runner scene, started, stepped frame by frame.
struct RunnerSteps : ::testing::Test {
    testsupport::TempRunFolder data;
    app::HeadlessSession session;
    LogCapture log;
    // Does not call Run, so the session advances when a test calls Frames. The script presses
    // start at 0.5 s and gives no steering.
    void SetUp() override {
        std::string script = (data.path() / "start.txt").string();
        std::ofstream(script) << "0.5 start\n";
        app::RunOptions options;
        options.scene = "Runner";
        options.scriptPath = script;
        options.randomStart = 7;
        std::ostringstream err;
        ASSERT_EQ(session.Load(options, err), 0) << err.str();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session.Frame(app::FrameTiming{});
    }
    // Steps until the runner falls into a gap; false when it has not within two minutes.
    bool UntilTheFall() {
        auto* controller = session.world().Find("Runner")->GetComponent<CharacterController>();
        // 7200 frames are two minutes at 60 a second. Falling is asked again after the loop, so a
        // fall on the last frame still counts; a runner already falling returns at once, without a
        // step.
        for (int i = 0; i < 120 * 60 && !controller->Falling(); ++i) Frames(1);
        return controller->Falling();
    }
    Vector3 Camera() { return session.world().Find("Main Camera")->transform().Position(); }
    Vector3 Runner() { return session.world().Find("Runner")->transform().Position(); }
};

}  // namespace

TEST_F(RunnerSteps, TheCameraStaysPutWhileTheRunnerFallsAndFollowsTheNextRun) {
    Frames(120);
    Vector3 before = Camera();
    Frames(30);
    EXPECT_GT(Camera().z, before.z + 3) << "the camera follows a running runner";

    ASSERT_TRUE(UntilTheFall());
    Vector3 held = Camera();
    Vector3 fellFrom = Runner();
    // 75 frames are 1.25 s, a little more than that delay.
    Frames(75);  // the drop, until the game-over screen 1.1 s later
    ASSERT_EQ(GameManager::Instance()->CurrentState->GetName(), "GameOver");
    EXPECT_LT(Runner().y, fellFrom.y - 1) << "the runner dropped into the gap";
    EXPECT_EQ(Camera().x, held.x);
    EXPECT_EQ(Camera().y, held.y);
    EXPECT_EQ(Camera().z, held.z);

    // A new run from the start: the camera comes back behind the runner.
    ASSERT_TRUE(session.world().Find("Canvas/GameOver/Restart")->GetComponent<Button>()->Press());
    Frames(60);
    // 6.5 give or take 4.5 puts the camera between 2 and 11 units behind the runner, so a camera
    // ahead of it fails.
    EXPECT_LT(std::fabs(Camera().z - (Runner().z - 6.5f)), 4.5f) << Camera().z << " " << Runner().z;
    EXPECT_EQ(session.Summary()["deaths"], 1);
    // This relies on the restart having cleared Falling; otherwise it would return without
    // stepping.
    ASSERT_TRUE(UntilTheFall());
    Frames(2);
    EXPECT_EQ(session.Summary()["deaths"], 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(RunnerSteps, TheSteeringKeysTakeNoScreenshotAndTheScenesKeyWritesIntoTheDataFolder) {
    Frames(60);
    for (const char* key : {"w", "s", "a", "d"}) {
        // The frame between press and release lets the scene see the key down, and the one after
        // lets the release through before the next key.
        Input::KeyPress(key);
        Frames(1);
        Input::KeyRelease(key);
        Frames(1);
    }
    EXPECT_TRUE(ScreenCapture::Requests().empty());
    Input::KeyPress("p");
    Frames(1);
    Input::KeyRelease("p");
    ASSERT_EQ(ScreenCapture::Requests().size(), 1u);
    std::filesystem::path shot = ScreenCapture::Requests()[0].path;
    EXPECT_EQ(shot.parent_path(), data.path() / "Screenshots");
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "Screenshots"));
}

TEST(RunnerText, TheTextSummaryOfARunnerRunTellsItsOwnFigures) {
    testsupport::TempRunFolder data;
    app::RunOptions options;
    options.scene = "Runner";
    // With no script nothing presses start, so the figures are still zero after one second.
    options.seconds = 1;
    std::ostringstream out, err;
    ASSERT_EQ(app::RunHeadless(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("\ndistance 0.0, coins 0, deaths 0\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("money"), std::string::npos) << out.str();
}
