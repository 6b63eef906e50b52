/*
 * These tests drive a Follower through whole world steps and compare where its object ends up with
 * hand-worked positions. The fixture places target and follower at the origin and writes the
 * settings before the first step, because initialization happens in that step and reads them. A
 * typical test spends one step on initialization, moves the target, and measures what the next
 * step does. Several expectations rest on the blend weight, which is step time times a speed of
 * 10, so 1/6 at sixty frames and 1 at 0.1 s. Tests that compare setups build their own worlds, so
 * no state carries over between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "game/kit/motion/Follower.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::kFrame;

namespace {

// World comes first because the references below are initialized from it in declaration order, and
// it owns the objects they refer to.
struct FollowerTest : ::testing::Test {
    World world;
    GameObject& target = world.CreateObject("Target");
    GameObject& follower = world.CreateObject("Follower");
    Follower& f = follower.AddComponent<Follower>();
    void SetUp() override {
        f.Target = &target.transform();
        f.Type = Follower::FollowType::World;
        f.FollowRotation = false;
        // The z offset loses 0.8 at initialization unless its flag is set; start from none.
        f.AddInitialDistanceZToZOffset = false;
        // Initialization turns this into 0.8 - 0.8 = 0, so the aim point is the target itself and
        // Remaining() measures the whole distance still to go.
        f.Offset = {0, 0, 0.8f};
    }
    float Remaining() const {
        return Vector3::Distance(follower.transform().Position(), target.transform().Position());
    }
};

}  // namespace

TEST_F(FollowerTest, EachStepAtSixtyFramesCoversOneSixthOfTheRemainingDistance) {
    world.Step(kFrame);  // initialization and a step with nothing to do
    target.transform().SetPosition({12, 0, 0});
    float before = Remaining();
    // The first three steps take the distance from 12 to 10, 8.33 and 6.94. Each step is compared
    // with the distance measured just before it, so rounding errors do not add up over the loop.
    for (int i = 0; i < 5; ++i) {
        world.Step(kFrame);
        EXPECT_NEAR(Remaining(), before * 5.0f / 6.0f, 1e-4f) << "step " << i;
        before = Remaining();
    }
}

TEST_F(FollowerTest, AFullStepLandsOnTheAimPoint) {
    world.Step(kFrame);
    target.transform().SetPosition({3, 4, 5});
    world.Step(0.1f);  // dt x speed = 1
    ExpectNear(follower.transform().Position(), {3, 4, 5});
}

TEST_F(FollowerTest, DistanceRules) {
    // The expected move is the follower's x after a single step, starting from 0 with the target
    // at x = jump.
    struct Case {
        const char* what;
        bool interpolate;
        bool useMinimum;
        float minimum;
        bool useMaximum;
        float maximum;
        float jump;
        float expectedMove;
    };
    // The rules look at the distance left after the proposed step, not before it. A jump of 1.5
    // leaves 1.5 - 0.25 = 1.25, which clears a minimum of 1, while 1.1 leaves 0.917 and the step
    // is dropped. With a maximum of 1, a smooth step from 10 would leave 8.33, so the follower is
    // put 1 short of the target, at 9. A jump of 5.4 leaves 4.5, under the maximum of 5, so the
    // plain 0.9 stands.
    const Case cases[] = {
        {"a full step always leaves 0, below any minimum", false, true, 0.5f, false, 1, 10, 0},
        {"1.1 away: 1.1 - 1.1/6 is under the minimum", true, true, 1, false, 1, 1.1f, 0},
        {"1.5 away: 1.25 is left, so it moves", true, true, 1, false, 1, 1.5f, 0.25f},
        {"maximum lag of 1 after a 10 unit jump", true, false, 1, true, 1, 10, 9},
        {"both rules: the maximum wins", true, true, 100, true, 1, 10, 9},
        {"within the maximum the smooth step stands", true, false, 1, true, 5, 5.4f, 0.9f},
    };
    for (const Case& c : cases) {
        // A new world per case makes initialization run again with that case's settings, starting
        // from the origin.
        World w;
        GameObject& t = w.CreateObject("T");
        GameObject& o = w.CreateObject("O");
        auto& fol = o.AddComponent<Follower>();
        fol.Target = &t.transform();
        fol.Type = Follower::FollowType::World;
        fol.Offset = {0, 0, 0.8f};
        fol.InterpolatePosition = c.interpolate;
        fol.UseMinimumDistanceBeforeFollow = c.useMinimum;
        fol.MinimumDistanceBeforeFollow = c.minimum;
        fol.UseMaximumDistance = c.useMaximum;
        fol.MaximumDistance = c.maximum;
        // Initialization happens while both objects are still at the origin, so the next step
        // alone accounts for the measured move.
        w.Step(kFrame);
        t.transform().SetPosition({c.jump, 0, 0});
        w.Step(kFrame);
        EXPECT_NEAR(o.transform().Position().x, c.expectedMove, 1e-4f) << c.what;
    }
}

TEST_F(FollowerTest, AHeldAxisKeepsItsValueFromInitializationOrTheLastStart) {
    f.FollowPositionY = false;
    f.InterpolatePosition = false;
    // This has to precede the first step, since that is when the held y of 7 is recorded.
    follower.transform().SetPosition({0, 7, 0});
    world.Step(kFrame);
    target.transform().SetPosition({1, -20, 2});
    world.Step(kFrame);
    ExpectNear(follower.transform().Position(), {1, 7, 2});

    f.StopFollowing();
    // Moving to y = 3 while stopped separates the possible outcomes: after the restart 7 would
    // mean the old record was kept, and 5 would mean the axis was followed.
    follower.transform().SetPosition({0, 3, 0});
    target.transform().SetPosition({5, 5, 5});
    world.Step(kFrame);
    ExpectNear(follower.transform().Position(), {0, 3, 0});  // stopped: no position follow

    f.StartFollowing();  // re-records the held y
    world.Step(kFrame);
    ExpectNear(follower.transform().Position(), {5, 3, 5});
}

TEST_F(FollowerTest, OffsetFromInitialDistancesAndTheZLagOfEightTenths) {
    f.Offset = {0, 2, -5};
    world.Step(kFrame);
    // Without the flag, z loses the fixed lag: -5 - 0.8 = -5.8.
    ExpectNear(f.Offset, {0, 2, -5.8f});

    World w;
    GameObject& t = w.CreateObject("T");
    GameObject& o = w.CreateObject("O");
    t.transform().SetPosition({1, 1, 1});
    o.transform().SetPosition({4, 6, -2});
    auto& g = o.AddComponent<Follower>();
    g.Target = &t.transform();
    g.Offset = {9, 9, 9};
    g.AddInitialDistanceXToXOffset = true;
    g.AddInitialDistanceYToYOffset = true;
    g.AddInitialDistanceZToZOffset = true;
    w.Step(kFrame);
    // The flags replace the configured 9s with follower minus target: 4 - 1, 6 - 1 and -2 - 1. The
    // 0.8 is not taken off z in this case.
    ExpectNear(g.Offset, {3, 5, -3});
}

TEST_F(FollowerTest, WithoutATargetNothingMovesTurnsOrChangesTheOffset) {
    f.Target = nullptr;
    f.FollowRotation = true;
    f.Offset = {1, 2, 3};
    for (auto mode :
         {Follower::Modes::EveryFrame, Follower::Modes::PhysicsStep, Follower::Modes::LateFrame}) {
        f.UpdateMode = mode;
        target.transform().SetPosition({5, 5, 5});
        world.Step(0.05f);
    }
    ExpectNear(follower.transform().Position(), {0, 0, 0});
    EXPECT_EQ(follower.transform().Rotation(), Quaternion::Identity());
    // An unchanged z of 3 shows that the 0.8 subtraction is skipped too when there is no target.
    ExpectNear(f.Offset, {1, 2, 3});
}

TEST_F(FollowerTest, TheDefaultTypeZeroFollowsInLocalMode) {
    // Under a turned parent, a local follow moves along the object's own axes, measured against its
    // local position: not where a world follow would put it.
    auto place = [](Follower::FollowType type) {
        World w;
        GameObject& t = w.CreateObject("T");
        GameObject& parent = w.CreateObject("Parent");
        parent.transform().SetPosition({0, 0, 10});
        parent.transform().SetRotation(Quaternion::Euler(0, 90, 0));
        GameObject& o = w.CreateObject("O", &parent.transform());
        auto& fol = o.AddComponent<Follower>();
        fol.Target = &t.transform();
        fol.Type = type;
        fol.FollowRotation = false;
        fol.InterpolatePosition = false;
        fol.Offset = {0, 0, 0.8f};
        w.Step(kFrame);
        t.transform().SetPosition({2, 0, 0});
        w.Step(kFrame);
        return o.transform().Position();
    };
    // The number 0 is cast on purpose: it pins the stored value to Local, which renumbering the
    // enum would break.
    Vector3 zero = place(static_cast<Follower::FollowType>(0));
    ExpectNear(zero, place(Follower::FollowType::Local));
    ExpectNear(place(Follower::FollowType::World), {2, 0, 0});
    // This keeps the comparison above meaningful, as it would also pass if both modes had behaved
    // like a world follow.
    EXPECT_GT(Vector3::Distance(zero, {2, 0, 0}), 1.0f);
}

TEST_F(FollowerTest, RotationIsBlendedByRateOrCopied) {
    f.FollowRotation = true;
    f.FollowPosition = false;
    Quaternion turned = Quaternion::Euler(0, 90, 0);
    target.transform().SetRotation(turned);
    // Rotation is set before the first step here, so the step that initializes also blends: 0.05 x
    // 10 = 0.5.
    world.Step(0.05f);  // weight 0.5
    EXPECT_NEAR(Quaternion::Angle(follower.transform().Rotation(),
                                  Quaternion::Lerp(Quaternion::Identity(), turned, 0.5f)),
                0.0f, 0.05f);
    f.InterpolateRotation = false;
    // A sixtieth of a second would blend by just 1/6, so reaching the full turn shows the copy
    // ignores step time.
    world.Step(kFrame);
    EXPECT_NEAR(Quaternion::Angle(follower.transform().Rotation(), turned), 0.0f, 0.05f);
}

TEST_F(FollowerTest, ThePhysicsStepModeStepsWithTheFixedStep) {
    f.UpdateMode = Follower::Modes::PhysicsStep;
    world.SetFixedDeltaTime(0.05f);
    world.Step(0.05f);  // the first physics step comes before initialization and does nothing
    target.transform().SetPosition({10, 0, 0});
    world.Step(0.01f);  // no fixed step is due: no follow in the frame itself
    ExpectNear(follower.transform().Position(), {0, 0, 0});
    // Together with the 0.01 s left over from the step before, this reaches the 0.05 s that makes
    // a fixed step due. The weight is 0.05 x 10 = 0.5, so 10 becomes 5.
    world.Step(0.04f);  // one fixed step of 0.05 s: half the way
    EXPECT_NEAR(follower.transform().Position().x, 5.0f, 1e-4f);
}
