#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/CharacterController.h"
#include "game/kit/runner/ObjectPool.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Characters::CharacterController;
using ZPEngine::Scripts::Managers::GameManager;
using ZPEngine::Scripts::Pooling::ObjectPool;

namespace {

// A player who starts, drags right and left a few times while the first coins come, and then lets
// the runner run straight on until a gap ends the run.
std::string SteeringScript() {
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

struct RunnerRun : ::testing::Test {
    testsupport::TempDataFolder data;
    app::HeadlessSession session;
    LogCapture log;

    void SetUp() override {
        std::string script = (data.path() / "run.txt").string();
        std::ofstream(script) << SteeringScript();
        app::RunOptions options;
        options.scene = "Runner";
        options.seconds = 60;
        options.scriptPath = script;
        options.randomStart = 7;
        std::ostringstream err;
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
    ASSERT_TRUE(restart->Press());
    EXPECT_EQ(Screen(), "GameInProgress");
    EXPECT_NEAR(runner->transform().Position().z, 0.0f, 1e-4f);
    EXPECT_TRUE(runner->GetComponent<CharacterController>()->enabled());

    size_t roadBefore = UseOf("RoadSegmentRoot").handOuts;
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
