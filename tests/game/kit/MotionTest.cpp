/*
 * The small motion components are run at a fixed sixty frames per second and compared with
 * positions, angles or speeds worked out by hand. Frame counts stand for time throughout: 60 steps
 * are one second. Fields set between AddComponent and the first step count as initial settings,
 * except for the mover, which remembers its speed on creation and is therefore built from scene
 * text. Random draws are checked by range or by change, not by exact value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "game/kit/motion/AutoLooper.h"
#include "game/kit/motion/AutoMover.h"
#include "game/kit/motion/AutoRotater.h"
#include "game/kit/motion/PositionRecorder.h"
#include "game/kit/motion/WorldCurver.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::kFrame;
using kittest::StepFrames;
using ZPEngine::Scripts::Helpers::AutoMover;
using ZPEngine::Scripts::Helpers::AutoRotater;
using ZPEngine::Scripts::Helpers::WorldCurver;

// ---------------------------------------------------------------- AutoRotater

TEST(AutoRotater, DefaultsSpinAboutTheOwnXAxisAtAHundredDegreesPerSecondWithoutOrbiting) {
    World world;
    GameObject& o = world.CreateObject("Spinner");
    o.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    o.AddComponent<AutoRotater>();
    StepFrames(world, 30);
    // Self space: the turn comes after the existing rotation.
    Quaternion expected = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(50, 0, 0);
    // Thirty frames are half a second, so 100 degrees per second gives the 50 degrees in the
    // expected turn.
    EXPECT_NEAR(Quaternion::Angle(o.transform().Rotation(), expected), 0.0f, 0.1f);
    ExpectNear(o.transform().Position(), {0, 0, 0});
}

TEST(AutoRotater, TheDefaultRandomRadiusIsDrawnBetweenATenthAndOne) {
    for (uint64_t start : {1u, 2u, 3u, 4u, 5u}) {
        // Seeding before the component exists makes the draw repeatable, and the five seeds sample
        // different radii.
        Random::InitState(start);
        World world;
        auto& r = world.CreateObject("R").AddComponent<AutoRotater>();
        world.Step(kFrame);
        EXPECT_GE(r.OrbitRadius, 0.1f);
        EXPECT_LE(r.OrbitRadius, 1.0f);
    }
    World world;
    auto& fixed = world.CreateObject("R").AddComponent<AutoRotater>();
    // Clearing the flag after AddComponent still works because the radius is drawn in the first
    // step; the configured 3 then survives.
    fixed.RandomOrbitRadius = false;
    world.Step(kFrame);
    EXPECT_EQ(fixed.OrbitRadius, 3.0f);
}

TEST(AutoRotater, ResetRandomRedrawsTheSpinAtStartAndEveryIntervalEvenWithoutRandomRotation) {
    Random::InitState(7);
    World world;
    auto& r = world.CreateObject("R").AddComponent<AutoRotater>();
    r.RandomRotation = false;
    r.ResetRandom = true;
    r.ResetRandomInterval = 1;
    r.MinRotationSpeed = {0, 0, 0};
    r.MaxRotationSpeed = {10, 20, 30};
    world.Step(kFrame);
    Vector3 first = r.RotationSpeed;
    // The x range ends at 10, so a redraw cannot land on the default 100 by chance.
    EXPECT_NE(first, Vector3(100, 0, 0));
    EXPECT_LE(first.x, 10.0f);
    EXPECT_LE(first.z, 30.0f);
    // With the first step this makes 59 frames, 0.983 s, short of the one second interval. The two
    // frames after it reach 61 and pass the interval.
    StepFrames(world, 58);  // just under a second
    EXPECT_EQ(r.RotationSpeed, first);
    StepFrames(world, 2);
    EXPECT_NE(r.RotationSpeed, first);
    Vector3 second = r.RotationSpeed;
    r.ResetRandom = false;  // ends the routine at its next pass
    // Two further intervals go by without a redraw, so the routine has ended and not just skipped
    // one turn.
    StepFrames(world, 120);
    EXPECT_EQ(r.RotationSpeed, second);
}

TEST(AutoRotater, EachModeRunsInItsOwnHook) {
    struct Case {
        AutoRotater::UpdateModes mode;
        bool turnsWithoutPhysicsSteps;
    };
    // Mode 1 is the late frame here, not the physics step (as it is for the follower).
    for (Case c :
         {Case{AutoRotater::UpdateModes::EveryFrame, true}, Case{AutoRotater::UpdateModes::LateFrame, true},
          Case{AutoRotater::UpdateModes::PhysicsStep, false}}) {
        World world;
        world.SetFixedDeltaTime(0);  // no physics steps at all
        GameObject& o = world.CreateObject("R");
        auto& r = o.AddComponent<AutoRotater>();
        r.UpdateMode = c.mode;
        StepFrames(world, 10);
        // Ten frames at 100 degrees per second give about 16.7 degrees, far above the 1 degree
        // threshold, so the test separates turning from standing still.
        bool turned = Quaternion::Angle(o.transform().Rotation(), Quaternion::Identity()) > 1.0f;
        EXPECT_EQ(turned, c.turnsWithoutPhysicsSteps) << static_cast<int>(c.mode);
    }
}

namespace {
// The centre sits away from the world origin, with three different coordinates, so an orbit taken
// about the origin or with swapped axes would show. The random radius is switched off because the
// first step would otherwise overwrite the 3.
struct OrbitFixture : ::testing::Test {
    World world;
    GameObject& center = world.CreateObject("Center");
    GameObject& body = world.CreateObject("Body");
    AutoRotater& r = body.AddComponent<AutoRotater>();
    void SetUp() override {
        center.transform().SetPosition({1, 2, 3});
        r.Rotating = false;
        r.Orbiting = true;
        r.OrbitCenterTransform = &center.transform();
        r.RandomOrbitRadius = false;
        r.OrbitRadius = 3;
        r.OrbitRotationSpeed = 90;
        r.OrbitCorrectionSpeed = 1000;  // lands on the orbit position every step
    }
};
}  // namespace

TEST_F(OrbitFixture, EachStepReprojectsOntoThePlaneAndRadiusAndAdvancesByTheOrbitAngle) {
    // Off the plane and too far out: one step puts it on the circle of radius 3 in the plane y = 2.
    body.transform().SetPosition({1 + 5, 2 + 4, 3});
    // The offset from the centre starts as (5, 4, 0). Dropping the part along the axis leaves (5,
    // 0, 0), scaling to the radius gives (3, 0, 0), and 90 degrees per second over one frame turns
    // that by 1.5 degrees.
    world.Step(kFrame);
    Vector3 p = body.transform().Position();
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(p, {1, 2, 3}), 3.0f, 1e-4f);
    // Advanced by 1.5 degrees about world up from the +x direction.
    Vector3 expected = Vector3{1, 2, 3} + Quaternion::AngleAxis(1.5f, Vector3::Up()) * Vector3{3, 0, 0};
    ExpectNear(p, expected);
    // The snapped position is the projection before scaling to the radius, and Radius is the
    // offset before this step's turn, so neither contains the 1.5 degrees.
    ExpectNear(r.SnappedPosition, {6, 2, 3});
    ExpectNear(r.Radius, {3, 0, 0});

    StepFrames(world, 59);  // a full second: a quarter turn in all
    ExpectNear(body.transform().Position(),
               Vector3{1, 2, 3} + Quaternion::AngleAxis(90, Vector3::Up()) * Vector3{3, 0, 0}, 1e-3f);
}

TEST_F(OrbitFixture, TheAdditiveAxisTurnsWithTheCentreObject) {
    r.AdditiveOrbitRotation = true;
    // Turning the centre by 90 degrees about z tips the orbit plane with it: the axis now lies
    // along world x, and the start offset (0, 3, 0) is already in the plane.
    center.transform().SetRotation(Quaternion::Euler(0, 0, 90));  // its up is world -x or +x
    body.transform().SetPosition({1, 2 + 3, 3});
    world.Step(kFrame);
    // Taking the axis from the centre's transform keeps the test independent of the sign of the
    // turn.
    Vector3 axis = center.transform().TransformDirection(Vector3::Up());
    ExpectNear(r.WorldRotationAxis, axis);
    EXPECT_NEAR(Vector3::Dot(body.transform().Position() - Vector3{1, 2, 3}, axis), 0.0f, 1e-4f);
}

TEST_F(OrbitFixture, AnObjectOnTheCentreGetsAZeroRadiusAndIsPulledOntoTheCentre) {
    r.OrbitCorrectionSpeed = 10;
    body.transform().SetPosition({1, 2, 3});
    // A zero offset has no direction to scale to the radius. The result has to be a plain zero,
    // since a NaN from normalizing would spread into the position.
    world.Step(kFrame);
    ExpectNear(r.Radius, {0, 0, 0});
    ExpectNear(body.transform().Position(), {1, 2, 3});
}

TEST_F(OrbitFixture, AZeroAxisTurnsNothingButStillHoldsTheRadius) {
    r.OrbitRotationAxis = {0, 0, 0};
    body.transform().SetPosition({1, 2, 3 + 5});
    // The offset (0, 0, 5) is shortened to (0, 0, 3) along its own direction. Ten steps would
    // reveal a slow turn: at 1.5 degrees a step it would be 15 degrees.
    StepFrames(world, 10);
    ExpectNear(body.transform().Position(), {1, 2, 3 + 3});
}

TEST_F(OrbitFixture, AMissingCentreLeavesTheObjectWhereItIs) {
    r.OrbitCenterTransform = nullptr;
    body.transform().SetPosition({4, 4, 4});
    StepFrames(world, 5);
    ExpectNear(body.transform().Position(), {4, 4, 4});
}

// ---------------------------------------------------------------- AutoMover

namespace {
// Movers are made from scene text so their speed is set before their creation step, as in a scene.
AutoMover& MakeMover(World& world, const std::string& fields) {
    world.LoadSceneFromText(
        R"({"objects": [{"name": "M", "components": [{"type": "AutoMover", "fields": )" + fields + "}]}]}",
        "mover");
    // The scene text holds one mover, so the search by type finds it. The world owns it, and the
    // reference must not outlive that world.
    return *world.FindObjectOfType<AutoMover>();
}
}  // namespace

TEST(AutoMover, SpeedTenMovesOneUnitPerSecondAndAccelerationAddsPerSecond) {
    World world;
    AutoMover& m = MakeMover(world, R"({"Speed": 10})");
    // Speed counts in tenths of a unit per second, and the default direction is -x, so 60 frames
    // at 10 end at -1. Movement() holds the last frame's share, 1/60 of that.
    StepFrames(world, 60);
    ExpectNear(m.transform().Position(), {-1, 0, 0});
    ExpectNear(m.Movement(), {-1.0f / 60.0f, 0, 0});

    m.Acceleration = 10;
    StepFrames(world, 60);
    EXPECT_NEAR(m.Speed, 20.0f, 1e-3f);
    // Each frame moves at the speed before that frame's rise: 10, 10 + 1/6, ... 19 + 5/6.
    EXPECT_NEAR(m.transform().Position().x, -1.0f - 1.5f + 0.5f / 60.0f, 1e-3f);
}

TEST(AutoMover, EnablingAgainRestoresTheSpeedItHadOnCreation) {
    World world;
    AutoMover& m = MakeMover(world, R"({"Speed": 5, "Acceleration": 50})");
    // Half a second at 50 per second lifts the speed from 5 to about 30.
    StepFrames(world, 30);
    EXPECT_GT(m.Speed, 20.0f);
    m.SetEnabled(false);
    m.SetEnabled(true);
    // No step runs after the re-enable, so the enable itself must restore the speed.
    EXPECT_EQ(m.Speed, 5.0f);
}

TEST(AutoMover, SelfSpaceMovesAlongTheTurnedAxes) {
    World world;
    AutoMover& m = MakeMover(world, R"({"Speed": 10, "Direction": [0, 0, 1], "MovementSpace": "Self"})");
    m.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    StepFrames(world, 60);
    ExpectNear(m.transform().Position(), Quaternion::Euler(0, 90, 0) * Vector3{0, 0, 1}, 1e-3f);
    // Guards against the rotation having no effect: the whole unit has to show up on x, whichever
    // sign the turn gives it.
    EXPECT_GT(std::fabs(m.transform().Position().x), 0.99f);
}

// ---------------------------------------------------------------- AutoLooper

TEST(AutoLooper, DefaultsGoToTwoHundredInTwoSecondsAndBackForEver) {
    World world;
    GameObject& o = world.CreateObject("L");
    o.AddComponent<AutoLooper>();
    // One leg takes 120 frames, so 120 is the far end, 240 is back at the start and 360 is the far
    // end again, which shows that the loop goes on.
    StepFrames(world, 120);
    EXPECT_NEAR(o.transform().LocalPosition().x, 200.0f, 1e-3f);
    StepFrames(world, 60);
    float halfBack = o.transform().LocalPosition().x;
    EXPECT_GT(halfBack, 0.0f);
    EXPECT_LT(halfBack, 200.0f);
    StepFrames(world, 60);
    EXPECT_NEAR(o.transform().LocalPosition().x, 0.0f, 1e-3f);
    StepFrames(world, 120);
    EXPECT_NEAR(o.transform().LocalPosition().x, 200.0f, 1e-3f);
    // The default easing (quadratic ease-out) is three quarters of the way at the middle of a leg.
    StepFrames(world, 60);
    // At frame 420 the object is halfway through a return leg. Ease-out gives 1 - 0.5 x 0.5 = 0.75
    // of 200, so 150 shows that the way back replays the same curve in reverse; a new ease-out
    // from 200 to 0 would be at 50 here.
    EXPECT_NEAR(o.transform().LocalPosition().x, 150.0f, 1e-2f);
}

// ---------------------------------------------------------------- PositionRecorder

TEST(PositionRecorder, KeepsTheLatestTwoHundredNewestFirstAndAnEnableStartsAfresh) {
    World world;
    GameObject& o = world.CreateObject("P");
    auto& r = o.AddComponent<PositionRecorder>();
    // A distinct x per frame identifies the entries: of 250 recorded positions the 200 newest
    // remain, 250 at the front down to 51 at the back.
    for (int i = 1; i <= 250; ++i) {
        o.transform().SetPosition({static_cast<float>(i), 0, 0});
        world.Step(kFrame);
    }
    ASSERT_EQ(r.PositionHistory().size(), 200u);
    EXPECT_EQ(r.PositionHistory().front().x, 250.0f);
    EXPECT_EQ(r.PositionHistory().back().x, 51.0f);

    r.SetEnabled(false);
    r.SetEnabled(true);
    // Checked before another step, because the next frame records again and would hide whether the
    // list had been emptied.
    EXPECT_TRUE(r.PositionHistory().empty());
    world.Step(kFrame);
    EXPECT_EQ(r.PositionHistory().size(), 1u);
}

// ---------------------------------------------------------------- WorldCurver

TEST(WorldCurver, PublishesItsStrengthEveryFrameSoAChangeShowsInTheNextFrame) {
    World world;
    auto& c = world.CreateObject("Curve").AddComponent<WorldCurver>();
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurveStrength"), 0.01f);
    c.CurveStrength = -0.05f;
    Shader::SetGlobalFloat("_CurveStrength", 1.0f);  // someone else writes it
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurveStrength"), -0.05f);
    // Shader globals are static state, not part of the world, so the value would otherwise stay
    // for later tests.
    Shader::ClearGlobals();
}
