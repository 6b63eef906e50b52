/*
 * Drives a spawner frame by frame in a scene loaded from JSON text and reads the outcome from the
 * first pool's list of instances. Timed spawners are judged by the number of frames between
 * hand-outs, distance spawners by where objects land as the test moves the spawner along z, and
 * custom ones by direct calls to Spawn(). Load() has to come first in each test, since it creates
 * the game manager, the pool and the spawner that the other helpers use. Tests that draw random
 * values seed the generator beforehand, so their runs repeat.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/ObjectPool.h"
#include "game/kit/runner/PoolableObject.h"
#include "game/kit/runner/Spawner.h"
#include "support/TempDir.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::kFrame;
using kittest::StepFrames;
using ZPEngine::Scripts::Managers::GameManager;
using ZPEngine::Scripts::Pooling::ObjectPool;
using ZPEngine::Scripts::Spawner::Spawner;

namespace {

// A world with the flow screens, a template "Block" (1 x 1 x 2 box) and a spawner of the given
// fields at the origin.
struct SpawnerTest : ::testing::Test {
    testsupport::TempDataFolder data;
    World world;
    Spawner* spawner = nullptr;

    // The first argument is a whole JSON object with its braces, the second a JSON array; both are
    // pasted into the scene text unchanged. The default block is 2 long in z, which the size tests
    // count on.
    void Load(const std::string& spawnerFields, const std::string& blockComponents = R"([
        {"type": "BoxCollider", "fields": {"size": [1, 1, 2]}}, {"type": "PoolableObject"}])") {
        world.LoadSceneFromText(std::string(R"({"objects": [)") + kittest::FlowObjects() + R"(,
            {"name": "Spawner", "components": [{"type": "Spawner", "fields": )" +
                                    spawnerFields + R"(}]}],
            "templates": [{"name": "Block", "components": )" +
                                    blockComponents + "}]}",
                                "spawner test");
        spawner = world.FindObjectOfType<Spawner>();
    }
    void Play() { GameManager::Instance()->SwitchState("GameInProgress"); }
    // Looks at the first entry only, and gives null when the spawner has no pools, which
    // HandOuts() turns into 0.
    ObjectPool* Pool() { return spawner->Pools.empty() ? nullptr : spawner->Pools[0].Pool(); }
    size_t HandOuts() { return Pool() ? Pool()->_instances.size() : 0; }
    // Frames stepped until the number of hand-outs grows, up to `limit`.
    int FramesUntilSpawn(int limit = 1000) {
        size_t before = HandOuts();
        for (int i = 1; i <= limit; ++i) {
            world.Step(kFrame);
            if (HandOuts() > before) return i;
        }
        return -1;
    }
};

// A bare member without braces, so that tests can append further fields after a comma before
// closing the object.
constexpr const char* kOnePool = R"("Pools": [{"ObjectToPool": "$Block"}])";

}  // namespace

TEST_F(SpawnerTest, ATimedSpawnerWithTheDefaultsSpawnsEveryHalfToTwoSecondsWhileAGameIsInProgress) {
    Random::InitState(11);
    Load(std::string("{") + kOnePool + "}");
    // 300 frames are about 5 s, well past the longest interval of 2 s, so a spawner that ignored
    // the game state would have spawned by now.
    StepFrames(world, 300);
    EXPECT_EQ(HandOuts(), 0u) << "no game in progress";

    Play();
    std::vector<int> gaps;
    // The first gap is counted from Play() and not from a spawn, yet has to keep the same bounds:
    // the time waited before the game must not bring the first spawn forward.
    for (int i = 0; i < 12; ++i) gaps.push_back(FramesUntilSpawn());
    bool varied = false;
    for (int g : gaps) {
        // The interval is tested before the frame's time is added: 0.5 s is exceeded about 31
        // frames after the last spawn, 2 s about 121 frames after it.
        EXPECT_GE(g, 30);
        EXPECT_LE(g, 122);
        varied = varied || g != gaps[0];
    }
    EXPECT_TRUE(varied) << "each interval is drawn anew";

    GameManager::Instance()->SwitchState("GameOver");
    size_t stopped = HandOuts();
    StepFrames(world, 300);
    EXPECT_EQ(HandOuts(), stopped);
}

TEST_F(SpawnerTest, AnExactTimedIntervalAndTheInitialDelay) {
    // Equal bounds take the chance out of the interval, so the frame counts can be checked
    // closely.
    Load(std::string("{") + kOnePool + R"(, "MinSpawnTime": 0.5, "MaxSpawnTime": 0.5, "InitialDelay": 3,
                                           "OnlySpawnWhileGameInProgress": false})");
    // Nothing until 3 s after creation, then after the first interval.
    int first = FramesUntilSpawn();
    // 3 s are 180 frames and the interval adds about 31, with one frame to spare. The range
    // accepts an interval that runs during the delay as well as one that starts after it.
    EXPECT_GE(first, 180);
    EXPECT_LE(first, 180 + 32);
    EXPECT_NEAR(FramesUntilSpawn(), 31, 1) << "0.5 s is exceeded about 31 frames after the last spawn";
}

TEST_F(SpawnerTest, ADistanceSpawnerPlacesEachObjectExactlyOneGapPastTheLast) {
    Load(std::string("{") + kOnePool + R"(, "Type": "Distance", "OnlySpawnWhileGameInProgress": false})");
    world.Step(kFrame);
    ASSERT_EQ(HandOuts(), 1u) << "nothing spawned yet: spawns at once";
    std::vector<float> zs{Pool()->_instances[0]->transform().Position().z};
    for (int i = 0; i < 100; ++i) {
        // Steps of 0.25 are exact in binary, so the strict comparison is not blurred by rounding.
        // With the last object at 0, a spawner at 1.0 does nothing; at 1.25 it spawns, and the
        // object goes to 1.0.
        spawner->transform().SetPosition({3, 1, 0.25f * static_cast<float>(i + 1)});
        size_t before = HandOuts();
        world.Step(kFrame);
        if (HandOuts() > before) {
            float z = spawner->transform().Position().z;
            GameObject* o = Pool()->_instances.back().get();
            // Spawned once the spawner is strictly more than 1 past the last, at exactly 1 past it.
            EXPECT_GT(z, zs.back() + 1.0f);
            EXPECT_LE(z, zs.back() + 1.25f + 1e-4f);
            ExpectNear(o->transform().Position(), {3, 1, zs.back() + 1.0f});
            zs.push_back(o->transform().Position().z);
        }
    }
    // The spawner ends at z = 25, with objects at 0, 1, and so on up to 24. One at 25 would need
    // the spawner to be past 25.
    EXPECT_EQ(zs.size(), 25u);
}

TEST_F(SpawnerTest, SizeAwareGapsAddHalfOfEachNeighbour) {
    Load(std::string("{") + kOnePool +
         R"(, "Type": "Distance", "OnlySpawnWhileGameInProgress": false, "CalculateObjectSize": true,
              "MinimumGap": [0, 0, 0.5], "MaximumGap": [0, 0, 0.5]})");
    world.Step(kFrame);
    Transform* first = spawner->LastSpawned();
    ASSERT_NE(first, nullptr);
    // The next one waits until the spawner is past 0 + half of 2 + 0.5.
    spawner->transform().SetPosition({0, 0, 1.5f});
    world.Step(kFrame);
    EXPECT_EQ(spawner->LastSpawned(), first);
    // Just over the threshold of 1.5. The new object still lands at 2.5, ahead of the spawner,
    // because its own half length counts for the placement but not for the wait.
    spawner->transform().SetPosition({0, 0, 1.51f});
    world.Step(kFrame);
    ASSERT_NE(spawner->LastSpawned(), first);
    // Placed at 0 + 0.5 + half of 2 + half of 2.
    EXPECT_NEAR(spawner->LastSpawned()->Position().z, 2.5f, 1e-4f);
}

TEST_F(SpawnerTest, ALastObjectBackInItsPoolStillMarksWhereTheRowEnded) {
    Load(std::string("{") + kOnePool + R"(, "Type": "Distance", "OnlySpawnWhileGameInProgress": false})");
    spawner->transform().SetPosition({0, 0, 10});
    world.Step(kFrame);
    GameObject& last = spawner->LastSpawned()->gameObject();
    // A second object is needed so that the pool has something else to hand out; reusing the freed
    // last one would move it and lose the position under test, z = 10.
    GameObject* other = Pool()->Get();
    Pool()->Free(last);
    Pool()->Free(*other);  // handed out next, so the freed last one keeps its place
    // Not active: the spawner spawns at once, but one gap past the freed object.
    spawner->transform().SetPosition({0, 0, 3});
    world.Step(kFrame);
    EXPECT_EQ(spawner->LastSpawned(), &other->transform());
    EXPECT_NEAR(other->transform().Position().z, 11.0f, 1e-4f);

    // ResetSpawner forgets it: the next one comes at the spawner.
    spawner->ResetSpawner();
    // Returns the objects to the pool but does not move the spawner, so the next spawn lands at
    // its own z = 3 and not one gap past 11.
    Pool()->FreeAll();
    world.Step(kFrame);
    EXPECT_NEAR(spawner->LastSpawned()->Position().z, 3.0f, 1e-4f);
}

TEST_F(SpawnerTest, WithoutAPoolTheDistanceSpawnerWidensItsGapEachTry) {
    Load(R"({"Type": "Distance", "OnlySpawnWhileGameInProgress": false, "MinimumGap": [0, 0, 2],
             "MaximumGap": [0, 0, 2]})");
    StepFrames(world, 3);
    EXPECT_EQ(spawner->LastSpawned(), nullptr);
    // Three frames with a fixed gap of 2 give 3 * 2 = 6: a failed try adds to the distance instead
    // of starting it over.
    EXPECT_FLOAT_EQ(spawner->NextSpawnDistance(), 6.0f);
}

TEST_F(SpawnerTest, WithTwoPoolsNothingSpawnsAndTheTimerKeepsRedrawing) {
    Random::InitState(5);
    Load(R"({"Pools": [{"ObjectToPool": "$Block"}, {"ObjectToPool": "$Block"}],
             "OnlySpawnWhileGameInProgress": false})");
    std::vector<float> drawn;
    // Four intervals of at most about 121 frames take some 484 frames, so 600 is enough, and the
    // limit ends the loop if redrawing stops.
    for (int i = 0; i < 600 && drawn.size() < 4; ++i) {
        float before = spawner->TimeUntilNextSpawn();
        world.Step(kFrame);
        // A changed value is taken as a new draw; two equal draws in a row would count as one,
        // which the fixed seed keeps from varying between runs.
        if (spawner->TimeUntilNextSpawn() != before) drawn.push_back(spawner->TimeUntilNextSpawn());
    }
    EXPECT_EQ(drawn.size(), 4u) << "the interval is redrawn though nothing comes";
    EXPECT_EQ(spawner->Pools[0].Pool()->_instances.size(), 0u);
}

TEST_F(SpawnerTest, ScaleAndRotationAreDrawnBetweenTheirBounds) {
    Random::InitState(3);
    // The 9s in y and z would stand out at once if those bounds were used while the ratio is
    // preserved.
    Load(std::string("{") + kOnePool + R"(, "Type": "Custom", "MinimumSize": [0.5, 9, 9],
              "MaximumSize": [2, 9, 9], "MinimumRotation": [0, 10, 0], "MaximumRotation": [0, 80, 0]})");
    for (int i = 0; i < 20; ++i) {
        GameObject* o = spawner->Spawn({1, 2, 3});
        ASSERT_NE(o, nullptr);
        Vector3 s = o->transform().LocalScale();
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.y, s.z) << "one factor, drawn between the x bounds";
        EXPECT_GE(s.x, 0.5f);
        EXPECT_LE(s.x, 2.0f);
        float yaw = o->transform().EulerAngles().y;
        // Measures how far the whole rotation is from a pure turn about y, so any tilt in x or z
        // would show up as an angle.
        EXPECT_NEAR(Quaternion::Angle(o->transform().Rotation(), Quaternion::Euler(0, yaw, 0)), 0.0f, 0.05f);
        EXPECT_GE(yaw, 10.0f - 0.01f);
        EXPECT_LE(yaw, 80.0f + 0.01f);
        ExpectNear(o->transform().Position(), {1, 2, 3});
    }
    // Each axis now uses its own bounds, and 9 to 9 leaves exactly 9 for y.
    spawner->PreserveRatio = false;
    GameObject* o = spawner->Spawn();
    EXPECT_EQ(o->transform().LocalScale().y, 9.0f);
    StepFrames(world, 200);
    // 20 spawns in the loop and one after it; the 200 frames add none.
    EXPECT_EQ(HandOuts(), 21u) << "a custom spawner spawns only when asked";
}

TEST_F(SpawnerTest, ACopysSizeIsMeasuredBeforeTheSpawnerRescalesIt) {
    Load(std::string("{") + kOnePool +
         R"(, "Type": "Custom", "MinimumSize": [3, 3, 3], "MaximumSize": [3, 3, 3]})");
    GameObject* o = spawner->Spawn();
    auto* poolable = o->GetComponent<ZPEngine::Scripts::Pooling::PoolableObject>();
    ExpectNear(poolable->Size, {1, 1, 2});  // measured at activation, at the old scale
    // Freeing leaves the scale of 3 in place. The same object is then measured on activation as 3
    // * (1, 1, 2) = (3, 3, 6), before the spawner sets its scale again.
    Pool()->Free(*o);
    EXPECT_EQ(spawner->Spawn(), o);
    ExpectNear(poolable->Size, {3, 3, 6});  // the next hand-out measures the scale of the last spawn
}
