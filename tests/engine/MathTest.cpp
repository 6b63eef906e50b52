/*
 * Pins down the conventions of rotations, transforms and random ranges with results that can be
 * worked out by hand. Directions are compared one coordinate at a time within a tolerance, and
 * rotations by the angle between them, because a quaternion and its negative are the same turn.
 * The random tests set a start value first, since the static Random calls share one sequence that
 * carries on from test to test.
 */
#include <gtest/gtest.h>

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/World.h"

using namespace engine;

namespace {
// Sines and cosines in float seldom give exactly 0 or 1, hence the tolerance.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Rotation, EulerTurnsAboutZThenXThenY) {
    // Left-handed, y up: +90 about y turns forward (+z) to right (+x); +90 about x turns forward down.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
    // z first, then x, then y.
    Quaternion composed =
        Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 0, 90);
    Quaternion direct = Quaternion::Euler(90, 90, 90);
    // Three perpendicular directions settle a rotation completely, so agreement on these means
    // agreement on every vector.
    for (Vector3 v : {Vector3::Right(), Vector3::Up(), Vector3::Forward()})
        ExpectNear(direct * v, composed * v);
}

TEST(Rotation, EulerAnglesRoundTrip) {
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{300, 45, 200}, Vector3{0, 0, 0}}) {
        Quaternion q = Quaternion::Euler(e);
        // Several sets of angles can describe one turn, so the angles read back are not compared
        // with the ones put in; both are turned into rotations first.
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.01f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(Rotation, LookRotationFacesTargetWithUpNearWorldUp) {
    Quaternion q = Quaternion::LookRotation({1, 0, 1});
    ExpectNear(q * Vector3::Forward(), Vector3{1, 0, 1}.Normalized());
    EXPECT_NEAR((q * Vector3::Up()).y, 1.0f, 1e-5f);
    // Looking along the world's up axis leaves no heading to derive the sideways direction from,
    // so only the forward direction is checked.
    Quaternion down = Quaternion::LookRotation(Vector3::Down());
    ExpectNear(down * Vector3::Forward(), Vector3::Down());
}

TEST(Rotation, TurnAboutNoAxisIsNoTurn) {
    // A zero axis cannot be normalized, and dividing by its length would spread NaN; the result
    // must be the identity instead.
    Quaternion q = Quaternion::AngleAxis(90.0f, Vector3::Zero());
    ExpectNear(q * Vector3{1, 2, 3}, Vector3{1, 2, 3});
}

TEST(Rotation, LerpAndSlerpClampAndTakeTheShortWay) {
    // The two are 20 degrees apart through 0, so halfway is no turn at all; the long way round
    // would give 180. Below, 2 counts as 1 and -1 as 0.
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Identity()), 0.0f, 0.01f);
    EXPECT_LT(Quaternion::Angle(Quaternion::Lerp(a, b, 2.0f), b), 0.01f);
    EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, -1.0f), a), 0.01f);
}

TEST(TransformMath, WorldAndLocalUnderRotatedScaledParent) {
    World world;
    GameObject& parent = world.CreateObject("p");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("c", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});
    // The parent's turn takes the child's local z to world x and its scale doubles it: 10 + 2 * 1
    // = 12.
    ExpectNear(child.transform().Position(), {12, 0, 0});
    child.transform().SetPosition({10, 4, 0});
    // World (10, 4, 0) less the parent's position is (0, 4, 0). The turn about y leaves that alone
    // and the scale halves it to 2.
    ExpectNear(child.transform().LocalPosition(), {0, 2, 0});
    // Re-parenting keeps the world placement by default.
    child.transform().SetParent(nullptr);
    ExpectNear(child.transform().Position(), {10, 4, 0});
    ExpectNear(child.transform().LocalScale(), {2, 2, 2});
    // Moving in self space follows the rotated axes.
    child.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    child.transform().Translate({0, 0, 1});
    // One unit along the turned z axis is one along x, 10 + 1. The child's own scale of 2 does not
    // stretch the move.
    ExpectNear(child.transform().Position(), {11, 4, 0});
}

TEST(RandomRanges, IntegerExcludesTopFloatIncludesBothEndsAndStartValueRepeats) {
    Random::InitState(42);
    bool sawTop = false, sawBottom = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(20, 23);
        EXPECT_GE(v, 20);
        EXPECT_LT(v, 23);
        sawBottom |= v == 20;
        sawTop |= v == 22;
    }
    EXPECT_TRUE(sawBottom && sawTop);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 2), 5);
    for (int i = 0; i < 2000; ++i) {
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
    Random::InitState(7);
    int a = Random::Range(0, 1000000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

// A tool's own generator draws what the world's would from the same start value, and drawing from
// it leaves the world's sequence where it was.
TEST(RandomRanges, AGeneratorOfOnesOwnMatchesTheWorldsAndLeavesItAlone) {
    Random::InitState(7);
    const uint32_t first = Random::NextUInt();
    const uint32_t second = Random::NextUInt();
    Random::InitState(7);
    EXPECT_EQ(Random::NextUInt(), first);
    Random::Generator own{7};
    EXPECT_EQ(own.NextUInt(), first);
    EXPECT_EQ(own.NextUInt(), second);
    for (int i = 0; i < 100; ++i) own.Range(0, 10);
    // The shared sequence has been drawn from once since its restart, so its second value is next,
    // despite the 102 draws from the separate generator.
    EXPECT_EQ(Random::NextUInt(), second);
}
