/*
 * Checks tweens by stepping a small world at a fixed frame length and comparing transforms,
 * handles and completion counts after a known number of frames. A tween is created through a
 * function taking the target, shaped by chained setters on its handle, and then advanced by the
 * world's step, so nothing moves until the world is stepped or the tween is completed by hand.
 * Many expectations depend on the order inside one frame: frame callbacks, the tween pass in
 * starting order with completion callbacks, then late callbacks. The later tests cover handles
 * that outlive their tween or world, routines waiting on tweens, and the easing curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The default curve worked out independently of the engine: a quarter of the way in time gives 1 -
// 0.75 * 0.75 = 0.4375 of the distance.
float OutQuad(float t) {
    return 1.0f - (1.0f - t) * (1.0f - t);
}

// Starts a tween from inside the frame loop, at a chosen frame and phase.
class Starter : public Behaviour {
public:
    // Compared for equality with the world's frame count, so the start function runs in that one
    // frame only.
    uint64_t frameToStart = 0;
    // Chooses which of the two callbacks starts the tween: the one before the frame's tween pass
    // or the one after it.
    bool inLate = false;
    std::function<void()> start;
    void OnFrame() override {
        if (!inLate && world().FrameCount() == frameToStart) start();
    }
    void OnLateFrame() override {
        if (inLate && world().FrameCount() == frameToStart) start();
    }
};
MUNCH_REGISTER(Starter);

// Routines that wait on tweens.
class TweenWaiter : public Behaviour {
public:
    std::vector<uint64_t> resumedIn;
    // The handle is taken by value, so the coroutine holds its own copy while suspended; a
    // reference to a temporary handle would dangle after the first wait.
    Routine Wait(Tween t) {
        co_await t.WaitForCompletion();
        resumedIn.push_back(world().FrameCount());
    }
};
MUNCH_REGISTER(TweenWaiter);

// A designer field of the easing kind, as motion helpers declare it.
class EasedThing : public Behaviour {
public:
    Ease Curve = Ease::Linear;
    LoopType Loop = LoopType::Restart;
    void Fields(FieldVisitor& v) override {
        // The strings given here are the keys under which a scene file sets the two fields.
        v("Curve", Curve);
        v("Loop", Loop);
    }
};
MUNCH_REGISTER(EasedThing);

// The members depend on each other in this order: the world, an object in it, and that object's
// transform. The test framework builds a new fixture for each test, so counts and tweens do not
// carry over.
struct TweenTest : ::testing::Test {
    World world;
    GameObject& object = world.CreateObject("o");
    Transform& t = object.transform();
    int completions = 0;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    // The returned callback points at this fixture, so it may be called only while the fixture
    // lives.
    std::function<void()> Count() {
        return [this] { ++completions; };
    }
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

// ---------------------------------------------------------------- timing and the default curve

TEST_F(TweenTest, OneSecondMoveFollowsQuadraticEaseOutAndLandsExactlyInFrameSixty) {
    Tween tween = Tweens::MoveX(t, 10.0f, 1.0f).OnComplete(Count());
    // After 15 frames 10 * 0.4375 = 4.375 is due, and after 30 frames 10 * 0.75 = 7.5.
    Frames(15);
    EXPECT_NEAR(t.Position().x, 10.0f * OutQuad(0.25f), 1e-4f);
    Frames(15);
    EXPECT_NEAR(t.Position().x, 7.5f, 1e-4f);
    // In frame 59 the curve is a 3600th of the distance short of its end, so the value must still
    // be below 10 and the tween still running.
    Frames(29);
    EXPECT_LT(t.Position().x, 10.0f);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(t.Position().x, 10.0f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completions, 1);
    // Further frames must neither move the object nor call back a second time.
    Frames(30);
    EXPECT_EQ(t.Position().x, 10.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EndValueIsExactEvenWhenTheBlendWouldRoundOtherwise) {
    t.SetLocalPosition({0.1f, 0.0f, 0.0f});
    // The axes differ in size by many orders, and adding a rounded difference to the start need
    // not give the end back. Exact equality holds only if the last step writes the end value
    // itself.
    Tweens::MoveLocal(t, Vector3{0.3f, -0.7f, 1e7f}, 0.05f);
    Frames(3);  // 0.05 s at 60 frames per second
    EXPECT_EQ(t.LocalPosition(), (Vector3{0.3f, -0.7f, 1e7f}));
}

TEST_F(TweenTest, UnsetEaseIsTheDefaultAndOtherCurvesApply) {
    GameObject& other = world.CreateObject("b");
    GameObject& third = world.CreateObject("c");
    // At half time the three curves are well apart: 0.75 for the default, 0.5 for linear and 0.125
    // for cubic, so a mix-up cannot pass.
    Tweens::MoveX(t, 1.0f, 1.0f).SetEase(Ease::Unset);
    Tweens::MoveX(other.transform(), 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::MoveX(third.transform(), 1.0f, 1.0f).SetEase(Ease::InCubic);
    Frames(30);
    EXPECT_NEAR(t.Position().x, 0.75f, 1e-4f);
    EXPECT_NEAR(other.transform().Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(third.transform().Position().x, 0.125f, 1e-4f);
}

TEST_F(TweenTest, StartedInAFramesCallbacksItRunsInThatFramesPass) {
    auto& s = object.AddComponent<Starter>();
    s.frameToStart = 3;
    // Six units in six frames make one unit per frame, so the position directly counts the passes
    // the tween has taken part in.
    s.start = [&] { Tweens::MoveX(t, 6.0f, 6.0f * kFrame).SetEase(Ease::Linear); };
    Frames(3);
    EXPECT_NEAR(t.Position().x, 1.0f, 1e-4f);  // one frame's worth already in frame 3
}

TEST_F(TweenTest, StartedInLateCallbacksItFirstRunsInTheNextFrame) {
    auto& s = object.AddComponent<Starter>();
    s.frameToStart = 3;
    s.inLate = true;
    s.start = [&] { Tweens::MoveX(t, 6.0f, 6.0f * kFrame).SetEase(Ease::Linear); };
    Frames(3);
    // The tween pass of frame 3 was over before the late callback ran, so the first unit appears
    // only in frame 4.
    EXPECT_EQ(t.Position().x, 0.0f);
    Frames(1);
    EXPECT_NEAR(t.Position().x, 1.0f, 1e-4f);
}

TEST_F(TweenTest, TweenStartedByACompletionCallbackRunsFromTheNextPassAndStartsAtTheFirstEnd) {
    // The lips' down-then-up move.
    Tween up;
    // The handle is captured by reference and filled when the first move ends. The second tween
    // takes -0.02 as its start, so three of its six frames later it stands at -0.01.
    Tweens::MoveLocalY(t, -0.02f, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
        up = Tweens::MoveLocalY(t, 0.0f, 0.1f).SetEase(Ease::Linear);
    });
    Frames(6);
    EXPECT_EQ(t.LocalPosition().y, -0.02f);
    ASSERT_TRUE(up.IsActive());
    Frames(3);
    EXPECT_NEAR(t.LocalPosition().y, -0.01f, 1e-6f);
    Frames(3);
    EXPECT_EQ(t.LocalPosition().y, 0.0f);
    EXPECT_FALSE(up.IsActive());
}

TEST_F(TweenTest, ZeroDurationLandsOnTheFirstStep) {
    Tweens::Scale(t, Vector3{2, 2, 2}, 0.0f).OnComplete(Count());
    // Even a tween without length changes nothing when it is created; the value and the callback
    // both wait for the first step.
    EXPECT_EQ(t.LocalScale(), Vector3::One());
    Frames(1);
    EXPECT_EQ(t.LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EndlessLoopOfZeroLengthDoesNotHang) {
    // An endless tween that uses up no time could be replayed without end inside one step. That
    // the frames return at all is half of this check.
    Tween tween = Tweens::MoveX(t, 1.0f, 0.0f).SetLoops(-1, LoopType::Yoyo);
    Frames(3);
    EXPECT_TRUE(tween.IsActive());
}

// ---------------------------------------------------------------- start value

TEST_F(TweenTest, StartValueIsTakenAtTheFirstStepNotAtCreation) {
    // A pop-up is placed by its creator after its tween was made.
    Tween tween = Tweens::MoveY(t, 5.0f, 1.0f);
    // Moved after the tween was made but before any step, so the start must be 1 and not 0. Half
    // the time then gives 1 + 4 * 0.75 = 4.
    t.SetPosition({0.0f, 1.0f, 0.0f});
    Frames(30);
    EXPECT_NEAR(t.Position().y, 1.0f + 4.0f * 0.75f, 1e-4f);
}

TEST_F(TweenTest, ScaleTweenStartedDuringAnotherStartsWhereTheObjectIsThenAndTheLaterOneWins) {
    // Tweens on one target run in the order they were started, each overwriting the one before. In
    // the fourth pass the first writes about 1.667, and the second starts from that value and ends
    // the pass at about 2.111.
    Tweens::Scale(t, Vector3{2, 2, 2}, 6 * kFrame).SetEase(Ease::Linear);
    Frames(3);  // scale 1.5
    Tweens::Scale(t, Vector3{3, 3, 3}, 3 * kFrame).SetEase(Ease::Linear);
    Frames(1);
    // The first tween wrote 1 + 4/6 in this pass; the second took that as its start.
    float s4 = 1.0f + 4.0f / 6.0f;
    EXPECT_NEAR(t.LocalScale().x, s4 + (3.0f - s4) / 3.0f, 1e-4f);
    // Now about 2.556. Had the start been read again from what the first tween just wrote, the
    // result would differ.
    Frames(1);
    EXPECT_NEAR(t.LocalScale().x, s4 + (3.0f - s4) * 2.0f / 3.0f, 1e-4f);  // start kept, not re-read
    Frames(1);
    EXPECT_EQ(t.LocalScale(), (Vector3{3, 3, 3}));  // both end in this pass; the later one writes last
}

// ---------------------------------------------------------------- kinds

struct KindCase {
    // Also becomes the end of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    // May prepare the transform before creating its tween, as the rotation case does; the easing
    // is set by the test afterwards.
    std::function<Tween(Transform&)> start;
    std::function<void(const Transform&)> checkHalf;  // linear, after half the time
    std::function<void(const Transform&)> checkEnd;
};

// Printed by name, so test listings stay short and stable.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class TweenKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(TweenKinds, HalfwayAndEnd) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    // The moved and scaled parent makes world and local values differ, so a kind that writes into
    // the wrong space is caught: local (1, 2, 3) is 10 + 2 * 1 = 12, then 4 and 6.
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("child", &parent.transform());
    Transform& t = child.transform();
    t.SetLocalPosition({1, 2, 3});  // world (12, 4, 6)
    // Linear easing makes the value at half time the plain midpoint of start and end.
    Tween tween = GetParam().start(t).SetEase(Ease::Linear);
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    GetParam().checkHalf(t);
    for (int i = 0; i < 30; ++i) world.Step(kFrame);
    GetParam().checkEnd(t);
    EXPECT_FALSE(tween.IsActive());
}

INSTANTIATE_TEST_SUITE_P(
    Tween, TweenKinds,
    ::testing::Values(
        KindCase{"Move",
                 [](Transform& tr) {
                     return Tweens::Move(tr, {0, 0, 0}, 1.0f);
                 },
                 [](const Transform& tr) {
                     // Halfway from (12, 4, 6) to the origin. World positions are compared with a
                     // tolerance because they pass through the parent's scale and offset on the
                     // way in and out.
                     ExpectNear(tr.Position(), {6, 2, 3});
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {0, 0, 0});
                 }},
        KindCase{"MoveX", [](Transform& tr) { return Tweens::MoveX(tr, 20.0f, 1.0f); },
                 [](const Transform& tr) {
                     // Only x moves, from 12 to 20 with 16 in the middle; y and z keep the values
                     // that come from the parent.
                     ExpectNear(tr.Position(), {16, 4, 6});
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {20, 4, 6});
                 }},
        KindCase{"MoveY", [](Transform& tr) { return Tweens::MoveY(tr, 0.0f, 1.0f); },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {12, 2, 6});
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {12, 0, 6});
                 }},
        KindCase{"MoveZ", [](Transform& tr) { return Tweens::MoveZ(tr, 0.0f, 1.0f); },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {12, 4, 3});
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Position(), {12, 4, 0});
                 }},
        KindCase{"MoveLocal",
                 [](Transform& tr) {
                     return Tweens::MoveLocal(tr, {3, 0, 3}, 1.0f);
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.LocalPosition(), {2, 1, 3});
                 },
                 [](const Transform& tr) {
                     // Local values are written without passing through the parent, so the end can
                     // be demanded exactly.
                     EXPECT_EQ(tr.LocalPosition(), (Vector3{3, 0, 3}));
                 }},
        KindCase{"MoveLocalX", [](Transform& tr) { return Tweens::MoveLocalX(tr, 0.0f, 1.0f); },
                 [](const Transform& tr) {
                     ExpectNear(tr.LocalPosition(), {0.5f, 2, 3});
                 },
                 [](const Transform& tr) {
                     EXPECT_EQ(tr.LocalPosition(), (Vector3{0, 2, 3}));
                 }},
        KindCase{"MoveLocalY", [](Transform& tr) { return Tweens::MoveLocalY(tr, 0.0f, 1.0f); },
                 [](const Transform& tr) {
                     ExpectNear(tr.LocalPosition(), {1, 1, 3});
                 },
                 [](const Transform& tr) {
                     EXPECT_EQ(tr.LocalPosition(), (Vector3{1, 0, 3}));
                 }},
        KindCase{"MoveLocalZ", [](Transform& tr) { return Tweens::MoveLocalZ(tr, 5.0f, 1.0f); },
                 [](const Transform& tr) {
                     ExpectNear(tr.LocalPosition(), {1, 2, 4});
                 },
                 [](const Transform& tr) {
                     EXPECT_EQ(tr.LocalPosition(), (Vector3{1, 2, 5}));
                 }},
        KindCase{"Scale",
                 [](Transform& tr) {
                     return Tweens::Scale(tr, {3, 1, 0}, 1.0f);
                 },
                 [](const Transform& tr) {
                     // Starting from a scale of 1, the axes go up to 3, stay at 1 and go down to
                     // 0, which gives 2, 1 and 0.5 at half time.
                     ExpectNear(tr.LocalScale(), {2, 1, 0.5f});
                 },
                 [](const Transform& tr) {
                     EXPECT_EQ(tr.LocalScale(), (Vector3{3, 1, 0}));
                 }},
        KindCase{"RotateTheShortWay",
                 [](Transform& tr) {
                     // From 10 to 350 degrees is 20 degrees backwards or 340 forwards. The short
                     // way passes 0 at half time; the long way would be at 180.
                     tr.SetRotation(Quaternion::Euler(0, 10, 0));
                     return Tweens::Rotate(tr, Quaternion::Euler(0, 350, 0), 1.0f);
                 },
                 [](const Transform& tr) {
                     EXPECT_LT(Quaternion::Angle(tr.Rotation(), Quaternion::Identity()), 0.01f);
                 },
                 [](const Transform& tr) {
                     EXPECT_LT(Quaternion::Angle(tr.Rotation(), Quaternion::Euler(0, -10, 0)), 0.01f);
                 }},
        KindCase{"RotateLocal",
                 [](Transform& tr) { return Tweens::RotateLocal(tr, Quaternion::Euler(90, 0, 0), 1.0f); },
                 [](const Transform& tr) {
                     EXPECT_LT(Quaternion::Angle(tr.LocalRotation(), Quaternion::Euler(45, 0, 0)), 0.01f);
                 },
                 [](const Transform& tr) {
                     EXPECT_LT(Quaternion::Angle(tr.LocalRotation(), Quaternion::Euler(90, 0, 0)), 0.01f);
                 }},
        KindCase{"LookAt",
                 [](Transform& tr) {
                     // The point lies 10 units along x from the child at (12, 4, 6). The view
                     // turns from z to x, so halfway it points along the diagonal between them.
                     return Tweens::LookAt(tr, {22, 4, 6}, 1.0f);
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Forward(), Vector3{1, 0, 1}.Normalized());
                     ExpectNear(tr.Up(), Vector3::Up());
                 },
                 [](const Transform& tr) {
                     ExpectNear(tr.Forward(), {1, 0, 0});
                     ExpectNear(tr.Up(), Vector3::Up());
                 }}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

TEST_F(TweenTest, SingleAxisMoveLeavesTheOtherAxesToWhateverElseMovesThem) {
    Tweens::MoveX(t, 6.0f, 6 * kFrame).SetEase(Ease::Linear);
    for (int i = 1; i <= 6; ++i) {
        // Stands for another mover that writes y and z before each pass while keeping x. The tween
        // must write only its own axis: storing all three from its start would end at (6, 0, 0).
        t.SetPosition({t.Position().x, static_cast<float>(i), -static_cast<float>(i)});
        Frames(1);
    }
    EXPECT_EQ(t.Position(), (Vector3{6, 6, -6}));
}

TEST_F(TweenTest, LookAtFromThePointItselfKeepsTheRotation) {
    t.SetRotation(Quaternion::Euler(0, 30, 0));
    // The direction to the point has no length here, so there is nothing to turn towards and the
    // rotation must stay at 30 degrees.
    Tweens::LookAt(t, t.Position(), 0.1f);
    Frames(10);
    EXPECT_LT(Quaternion::Angle(t.Rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
}

TEST_F(TweenTest, OvershootingCurvesGoPastTheEndAndComeBack) {
    Tweens::MoveX(t, 1.0f, 1.0f).SetEase(Ease::OutBack);
    float highest = 0;
    // The highest point is sampled over the 59 frames before the last, since the last frame lands
    // on exactly 1 and would hide the overshoot.
    for (int i = 0; i < 59; ++i) {
        Frames(1);
        highest = std::max(highest, t.Position().x);
    }
    EXPECT_GT(highest, 1.05f);
    Frames(1);
    EXPECT_EQ(t.Position().x, 1.0f);
}

// ---------------------------------------------------------------- loops

TEST_F(TweenTest, RestartLoopsReplayFromTheStartAndCompleteOnceAtTheEnd) {
    Tween tween =
        Tweens::MoveX(t, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3, LoopType::Restart).OnComplete(Count());
    // One and a half plays of 60 frames each. A single stretched play would also be at 0.5 here,
    // but the completion count and the exact end at frame 180 pin down the length.
    Frames(90);  // half-way through the second play
    EXPECT_NEAR(t.Position().x, 0.5f, 1e-4f);
    Frames(89);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(t.Position().x, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, YoyoPlaysTheForwardMoveBackwardsInTimeAndEndsAtTheStartAfterAnEvenCount) {
    t.SetPosition({2, 0, 0});
    // The second play retraces the first in time, so the default curve, which slows down towards
    // 12, speeds up on leaving it.
    Tweens::MoveX(t, 12.0f, 1.0f).SetLoops(2, LoopType::Yoyo).OnComplete(Count());
    std::vector<float> xs;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        xs.push_back(t.Position().x);
    }
    EXPECT_NEAR(xs[59], 12.0f, 1e-4f);
    // Index 59 is frame 60, the turning point. Frames equally far before and after it must hold
    // the same value, for example indices 44 and 74 for k = 15.
    for (int k : {1, 15, 30, 45})
        EXPECT_NEAR(xs[static_cast<size_t>(59 + k)], xs[static_cast<size_t>(59 - k)], 1e-3f) << k;
    EXPECT_EQ(xs[119], 2.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, YoyoWithAnOddCountEndsAtTheEndValue) {
    // Three plays of 30 frames go up, down and up again, so the last one ends at 4.
    Tweens::MoveLocalY(t, 4.0f, 0.5f).SetLoops(3, LoopType::Yoyo).OnComplete(Count());
    Frames(90);
    EXPECT_EQ(t.LocalPosition().y, 4.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EndlessYoyoKeepsGoingAndNeverCompletes) {
    // The looper: local x to 200 in 2 s, back in 2 s, for ever.
    Tween tween = Tweens::MoveLocalX(t, 200.0f, 2.0f).SetLoops(-1, LoopType::Yoyo).OnComplete(Count());
    Frames(30);
    float atHalfSecond = t.LocalPosition().x;
    // This brings the total to 120 frames or 2 seconds, the far end; another 120 bring it back to
    // 0.
    Frames(90);
    EXPECT_NEAR(t.LocalPosition().x, 200.0f, 1e-3f);
    Frames(120);
    EXPECT_NEAR(t.LocalPosition().x, 0.0f, 1e-3f);
    // A round trip takes 240 frames, so 2400 frames are ten of them, and 30 more reach the same
    // phase as the first sample. The wider tolerance leaves room for rounding over the many steps.
    Frames(60 * 40);  // 10 more round trips
    Frames(30);
    EXPECT_NEAR(t.LocalPosition().x, atHalfSecond, 0.05f);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, ZeroLoopCountPlaysOnce) {
    // A count of 0 is treated as one play; it neither skips the tween nor makes it endless.
    Tweens::MoveX(t, 1.0f, 0.5f).SetLoops(0).OnComplete(Count());
    Frames(30);
    EXPECT_EQ(t.Position().x, 1.0f);
    EXPECT_EQ(completions, 1);
}

// ---------------------------------------------------------------- kill

TEST_F(TweenTest, KillWithoutCompletingLeavesTheValueAndSkipsTheCallback) {
    Tween tween = Tweens::MoveX(t, 10.0f, 1.0f).OnComplete(Count());
    Frames(30);
    tween.Kill();
    EXPECT_FALSE(tween.IsActive());
    // Enough frames for the tween to have finished had it still been running, so the unchanged 7.5
    // shows that it no longer writes.
    Frames(60);
    EXPECT_NEAR(t.Position().x, 7.5f, 1e-4f);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillWithCompletingJumpsToTheEndAndCallsBackOnce) {
    Tween tween = Tweens::MoveX(t, 10.0f, 1.0f).OnComplete(Count());
    Frames(10);
    // Completing takes effect inside the call: the end value and the callback are there without
    // another frame. The second call finds nothing left to complete.
    tween.Kill(true);
    EXPECT_EQ(t.Position().x, 10.0f);
    EXPECT_EQ(completions, 1);
    tween.Kill(true);
    Frames(60);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillWithCompletingBeforeTheFirstStepUsesTheValueOfThatMoment) {
    t.SetPosition({3, 0, 0});
    Tween tween = Tweens::MoveX(t, 10.0f, 1.0f).SetLoops(2, LoopType::Yoyo).OnComplete(Count());
    t.SetPosition({4, 0, 0});
    // No step has run, so the start is read now, as 4 and not the 3 of the time of creation. Two
    // plays there and back then end at 4.
    tween.Kill(true);  // an even yo-yo ends where it started
    EXPECT_EQ(t.Position().x, 4.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillWithCompletingAnEndlessLoopEndsAtTheEndValue) {
    Tween tween = Tweens::MoveX(t, 10.0f, 1.0f).SetLoops(-1, LoopType::Yoyo).OnComplete(Count());
    Frames(90);
    // At frame 90 the tween is on its way back. A loop without a last play has no final side, so
    // the end value of the forward move is used.
    tween.Kill(true);
    EXPECT_EQ(t.Position().x, 10.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillAllStopsOnlyTheTweensOfThatTransform) {
    GameObject& other = world.CreateObject("other");
    // The child checks that the call goes by the exact transform and does not reach down the
    // hierarchy.
    GameObject& child = world.CreateObject("child", &t);
    Tweens::MoveX(t, 10.0f, 1.0f).OnComplete(Count());
    Tweens::Scale(t, Vector3{2, 2, 2}, 1.0f).OnComplete(Count());
    Tween others = Tweens::MoveX(other.transform(), 10.0f, 1.0f);
    Tween childs = Tweens::MoveLocalX(child.transform(), 10.0f, 1.0f);
    Frames(6);
    // The return value is the number of tweens ended. With true each one lands on its end and
    // calls back; the later call without the argument finds none left.
    EXPECT_EQ(Tweens::KillAll(t, true), 2);
    EXPECT_EQ(t.Position().x, 10.0f);
    EXPECT_EQ(t.LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(others.IsActive());
    EXPECT_TRUE(childs.IsActive());
    EXPECT_EQ(Tweens::KillAll(t), 0);
    EXPECT_EQ(Tweens::KillAll(other.transform()), 1);
    EXPECT_FALSE(others.IsActive());
}

TEST_F(TweenTest, CallbackMayKillTweensLaterInTheSamePass) {
    GameObject& other = world.CreateObject("other");
    Tween second;
    // The second handle is captured by reference because it is only assigned on the next line,
    // after the first tween exists.
    Tweens::MoveX(t, 1.0f, 0.1f).OnComplete([&] { second.Kill(); });
    second = Tweens::MoveX(other.transform(), 1.0f, 1.0f);
    // The first tween lasts six frames, so after five the next pass is the one in which its
    // callback runs, before the second tween's turn.
    Frames(5);
    float x = other.transform().Position().x;
    Frames(1);  // the first completes and kills the second before the second's step
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(other.transform().Position().x, x);
    Frames(10);
    EXPECT_EQ(other.transform().Position().x, x);
    EXPECT_EQ(Tweens::Of(world).ActiveCount(), 0u);
}

// A tween ending in the middle of a row while its callback reaches the others: the pass closes the
// row up behind the ended one, so every handle must still reach its own tween, and one started by
// the callback must still write after those started before it.
struct MidPassCase {
    const char* name;
    // Receives the row of handles, their targets and the world, so a case can act on a neighbour
    // by handle, by transform or by object.
    std::function<void(std::vector<Tween>&, std::vector<Transform*>&, World&)> inCallback;
    // Leaves out B, the tween whose end runs the callback, as it is finished in each case.
    std::vector<bool> activeAfter;  // A, C, D
    friend void PrintTo(const MidPassCase& c, std::ostream* os) { *os << c.name; }
};

class TweenMidPass : public ::testing::TestWithParam<MidPassCase> {};

// Four tweens run side by side and the second ends in the third pass. At that moment the first has
// had its turn and the last two have not, which is what makes the callback's position in the row
// matter.
TEST_P(TweenMidPass, HandlesKeepReachingTheirOwnTweens) {
    const MidPassCase& c = GetParam();
    World world;
    std::vector<Transform*> targets;
    for (const char* name : {"a", "b", "c", "d"}) targets.push_back(&world.CreateObject(name).transform());
    const std::vector<float> ends{10.0f, 20.0f, 30.0f, 40.0f};
    std::vector<Tween> row;
    for (size_t i = 0; i < targets.size(); ++i)
        row.push_back(Tweens::MoveX(*targets[i], ends[i], i == 1 ? 3 * kFrame : 2.0f).SetEase(Ease::Linear));
    // Attached once the row is full. The row is captured by reference, so a case that starts
    // another tween can append its handle for the checks below.
    row[1].OnComplete([&] { c.inCallback(row, targets, world); });
    for (int i = 0; i < 3; ++i) world.Step(kFrame);  // the short one ends in the third pass
    ASSERT_FALSE(row[1].IsActive());
    const std::vector<size_t> others{0, 2, 3};
    // The index k counts positions in the expected list, while the inner lookup turns it into the
    // place in the row: 0, 1, 2 become 0, 2, 3.
    for (size_t k = 0; k < others.size(); ++k) EXPECT_EQ(row[others[k]].IsActive(), c.activeAfter[k]) << k;

    // Each handle still steers its own tween: completing one lands only its target on its end.
    for (size_t k : others) {
        if (!row[k].IsActive()) continue;
        float before = targets[k]->Position().x;
        // A handle pointing at a neighbour's place would move the wrong object here, and the
        // differing ends of 10, 30 and 40 would show it.
        row[k].Kill(true);
        EXPECT_EQ(targets[k]->Position().x, ends[k]) << k;
        // Shows that the target was still on its way, so it was this call that brought it to the
        // end.
        EXPECT_NE(before, ends[k]);
    }
    world.Step(kFrame);
    // Only the case that starts another tween makes the row longer than four. That tween is still
    // on its way and is the one left; in the other cases nothing remains.
    EXPECT_EQ(Tweens::Of(world).ActiveCount(), row.size() > 4 && row[4].IsActive() ? 1u : 0u);
}

// The expected flags stand for A, C and D. The cases act on a tween before the ended one, on one
// after it, or append to the row, so each side of the gap is disturbed in turn.
INSTANTIATE_TEST_SUITE_P(
    Tweens, TweenMidPass,
    ::testing::Values(
        MidPassCase{"Nothing", [](auto&, auto&, auto&) {}, {true, true, true}},
        MidPassCase{"KillsOneAlreadySteppedThisPass",
                    [](auto& row, auto&, auto&) { row[0].Kill(); },
                    {false, true, true}},
        MidPassCase{
            "KillsOneNotYetStepped", [](auto& row, auto&, auto&) { row[2].Kill(); }, {true, false, true}},
        MidPassCase{"CompletesOneNotYetStepped",
                    [](auto& row, auto&, auto&) { row[2].Kill(true); },
                    {true, false, true}},
        MidPassCase{"KillsAllOfAnEarlierTarget",
                    [](auto&, auto& targets, auto&) { Tweens::KillAll(*targets[0]); },
                    {false, true, true}},
        MidPassCase{"DestroysALaterTarget",
                    [](auto&, auto& targets, World& world) { world.Destroy(targets[2]->gameObject()); },
                    {true, false, true}},
        MidPassCase{
            "StartsAnother",
            [](auto& row, auto& targets, auto&) { row.push_back(Tweens::MoveX(*targets[0], -5.0f, 1.0f)); },
            {true, true, true}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TweenTest, TweenStartedMidPassOnABusyTargetWritesAfterTheOlderOnesOnceTheRowClosesUp) {
    GameObject& brief = world.CreateObject("brief");
    Tween later;
    Tweens::MoveX(t, 100.0f, 2.0f).SetEase(Ease::Linear);
    // Lasts a single frame, so it ends in the first pass while standing between the two long
    // tweens.
    Tweens::MoveX(brief.transform(), 1.0f, kFrame).OnComplete([&] {
        later = Tweens::MoveX(t, -100.0f, 2.0f).SetEase(Ease::Linear);
    });
    Tweens::MoveX(t, 50.0f, 2.0f).SetEase(Ease::Linear);
    Frames(1);  // the brief one ends and leaves a gap; the later one waits for the next pass
    ASSERT_TRUE(later.IsActive());
    // Half of the newest tween's two seconds: from near 0 it should be about -50. If an older
    // tween wrote last, the value would be positive.
    Frames(60);
    // Three tweens on t: the one started last writes last, heading for -100 while the others rise.
    EXPECT_LT(t.Position().x, -40.0f);
    later.Kill();
    // With 1 + 60 frames behind them, this brings the older two to 120 frames, their full two
    // seconds. Both land in this pass, and the one heading for 50 overwrites the 100.
    Frames(59);
    // Both older ones end in the same pass; the one started after the other writes last.
    EXPECT_EQ(t.Position().x, 50.0f);
    EXPECT_EQ(Tweens::Of(world).ActiveCount(), 0u);
}

TEST(TweenStream, HandlesOfAStreamOfShortTweensStayTrueWhileTheRowClosesUpAgainAndAgain) {
    // Like pop-ups: one started each frame, each living a few frames, so old ones end at the front.
    World world;
    constexpr int kLife = 7, kFrames = 200;
    std::vector<Transform*> targets;
    std::vector<Tween> handles;
    // Holds -1 for a tween whose callback has not run, so the last loop can tell a missing
    // completion from any frame number.
    std::vector<int> completedAt(kFrames, -1);
    for (int frame = 0; frame < kFrames; ++frame) {
        Transform& target = world.CreateObject("pop").transform();
        targets.push_back(&target);
        handles.push_back(Tweens::MoveY(target, static_cast<float>(frame), kLife * kFrame)
                              .OnComplete([&completedAt, &world, frame] {
                                  completedAt[static_cast<size_t>(frame)] =
                                      static_cast<int>(world.FrameCount());
                              }));
        world.Step(kFrame);
        for (int k = 0; k <= frame; ++k) {
            // A tween already takes a step in the frame it is started, so its seventh is in frame
            // k + 6. The one from frame 0 is active after frame 5 and done after frame 6.
            bool live = frame - k < kLife - 1;
            ASSERT_EQ(handles[static_cast<size_t>(k)].IsActive(), live)
                << "tween " << k << " in frame " << frame;
        }
    }
    for (int k = 0; k < kFrames; ++k) {
        Tween& h = handles[static_cast<size_t>(k)];
        // The last six tweens are still running when the frames stop. Completing them by hand must
        // also reach the right targets, each of which has its own frame number as its end.
        if (h.IsActive()) h.Kill(true);
        EXPECT_EQ(targets[static_cast<size_t>(k)]->Position().y, static_cast<float>(k)) << k;
        EXPECT_NE(completedAt[static_cast<size_t>(k)], -1) << k;
    }
    EXPECT_EQ(Tweens::Of(world).ActiveCount(), 0u);
}

// ---------------------------------------------------------------- handles and lifetimes

TEST_F(TweenTest, EmptyHandleIsInactiveAndIgnoresEverything) {
    // A handle that was never given a tween. Completing it and chaining setters on it must do
    // nothing, and the callback passed in must not run.
    Tween none;
    EXPECT_FALSE(none.IsActive());
    none.Kill(true);
    none.SetEase(Ease::OutBounce).SetLoops(-1).OnComplete(Count());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, OldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    Tween old = Tweens::MoveX(t, 1.0f, 0.0f);
    Frames(2);  // done and its slot freed
    Tween fresh = Tweens::MoveX(t, 5.0f, 1.0f);
    old.Kill(true);
    // Would make the newer tween endless if the old handle reached it. The newer one finishing on
    // 5 after 60 frames shows that neither call got through.
    old.SetLoops(-1);
    EXPECT_TRUE(fresh.IsActive());
    Frames(60);
    EXPECT_EQ(t.Position().x, 5.0f);
    EXPECT_FALSE(fresh.IsActive());
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensQuietly) {
    GameObject& popup = world.CreateObject("popup");
    Tween tween = Tweens::MoveY(popup.transform(), 3.0f, 1.0f).OnComplete(Count());
    Frames(10);
    // Destroying the target ends the tween without completing it, so the callback is dropped, and
    // completing it later through the old handle must not bring it back.
    world.Destroy(popup);
    Frames(1);
    EXPECT_FALSE(tween.IsActive());
    tween.Kill(true);
    Frames(60);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Tweens::Of(world).ActiveCount(), 0u);
}

TEST_F(TweenTest, CompletionMayDestroyTheTargetItself) {
    GameObject& popup = world.CreateObject("popup");
    // The callback removes the object whose tween is just finishing, so the pass must be able to
    // carry on without that target.
    Tweens::MoveY(popup.transform(), 3.0f, 1.0f).OnComplete([&] { world.Destroy(popup); });
    Frames(60);
    EXPECT_EQ(world.Find("popup"), nullptr);
}

TEST_F(TweenTest, CallbackWithAnOwnerIsDroppedOnceTheOwnerIsGone) {
    GameObject& owner = world.CreateObject("owner");
    // An owner governs only the callback, not the movement: after the owner is destroyed x still
    // reaches 1. The second callback belongs to the live target, which accounts for the single
    // completion.
    Tweens::MoveX(t, 1.0f, 0.5f).OnComplete(owner, Count());
    Tweens::MoveY(t, 1.0f, 0.5f).OnComplete(t, Count());
    world.Destroy(owner);
    Frames(30);
    EXPECT_EQ(t.Position(), (Vector3{1, 1, 0}));
    EXPECT_EQ(completions, 1);
}

TEST(TweenWorlds, EachWorldStepsOnlyItsOwnTweensAndHandlesOutliveTheWorld) {
    // Declared outside the block so that it outlives both worlds. Asking it and killing it
    // afterwards must not touch the world it came from.
    Tween survivor;
    {
        World a;
        World b;
        Transform& ta = a.CreateObject("a").transform();
        Transform& tb = b.CreateObject("b").transform();
        survivor = Tweens::MoveX(ta, 1.0f, 1.0f);
        Tween other = Tweens::MoveX(tb, 1.0f, 1.0f);
        EXPECT_NE(&Tweens::Of(a), &Tweens::Of(b));
        for (int i = 0; i < 30; ++i) a.Step(kFrame);
        EXPECT_GT(ta.Position().x, 0.0f);
        // Only the first world was stepped, so the tween in the second must be active but unmoved.
        // Tweens held in one common list would have advanced here.
        EXPECT_EQ(tb.Position().x, 0.0f);
        EXPECT_TRUE(other.IsActive());
    }
    EXPECT_FALSE(survivor.IsActive());
    survivor.Kill(true);
    World fresh;
    EXPECT_EQ(Tweens::Of(fresh).ActiveCount(), 0u);
}

// ---------------------------------------------------------------- waiting from a routine

TEST_F(TweenTest, RoutineWaitingForATweenResumesInTheFrameAfterItCompletes) {
    auto& w = object.AddComponent<TweenWaiter>();
    // The tween completes in frame 60, but the routine is resumed only in the next one, so the
    // record is still empty after 60 frames and then holds exactly 61.
    w.StartRoutine(w.Wait(Tweens::MoveX(t, 1.0f, 1.0f)));
    Frames(60);
    EXPECT_TRUE(w.resumedIn.empty());
    Frames(1);
    EXPECT_EQ(w.resumedIn, (std::vector<uint64_t>{61}));
}

TEST_F(TweenTest, RoutineWaitingForAKilledTweenDoesNotHang) {
    auto& w = object.AddComponent<TweenWaiter>();
    Tween tween = Tweens::MoveX(t, 1.0f, 1.0f);
    w.StartRoutine(w.Wait(tween));
    Frames(5);
    // Killing skips completion, yet the wait must end as well: it waits for the tween to be over,
    // not for its end value to be reached.
    tween.Kill();
    Frames(1);
    EXPECT_EQ(w.resumedIn.size(), 1u);
}

// ---------------------------------------------------------------- curves

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    const auto& names = *EnumNames<Ease>::Get();
    // The loop turns each index into a curve, which needs the enumerators to run from 0 without
    // gaps and the last one to be InOutBounce. A curve added after it fails here first.
    ASSERT_EQ(names.size(), static_cast<size_t>(Ease::InOutBounce) + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        Ease e = static_cast<Ease>(i);
        // The start must be exactly 0, while the end is allowed a small rounding error.
        EXPECT_EQ(Eased(e, 0.0f), 0.0f) << names[i];
        EXPECT_NEAR(Eased(e, 1.0f), 1.0f, 1e-6f) << names[i];
        // Times outside 0 to 1 must be clamped, so -1 and 2 give the values at the two ends and
        // not a continuation of the curve.
        EXPECT_EQ(Eased(e, -1.0f), Eased(e, 0.0f)) << names[i];
        EXPECT_EQ(Eased(e, 2.0f), Eased(e, 1.0f)) << names[i];
    }
}

TEST(Easing, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Most values follow by hand from the curve at that time. InOutQuad, for example, is 2 * 0.25
    // * 0.25 = 0.125 at a quarter and mirrors to 1 - 0.125 = 0.875 at three quarters. The bounce
    // and elastic ends are paired with their In forms where the mirror is easy to check.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::Unset, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 1.0f - 1.0f / 32.0f},
        {Ease::InExpo, 0.5f, 1.0f / 32.0f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 1.0f - 0.765625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::OutBack, 0.5f, 1.0f + 2.70158f * -0.125f + 1.70158f * 0.25f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Eased(c.ease, c.t), c.expected, 1e-5f)
            << (*EnumNames<Ease>::Get())[static_cast<size_t>(c.ease)];
}

TEST(Easing, DesignersNameTheCurveAndTheLoopKindInScenes) {
    World world;
    // The scene names the curve and the loop kind by their enumerator names. The second object
    // gives no loop kind and names the unset curve, which must be accepted like any other and
    // replace the field's own default of linear.
    world.LoadSceneFromText(R"({ "objects": [ { "name": "a", "components": [
        { "type": "EasedThing", "fields": { "Curve": "OutBack", "Loop": "Yoyo" } } ] },
        { "name": "b", "components": [ { "type": "EasedThing", "fields": { "Curve": "Unset" } } ] } ] })",
                            "eased.json");
    std::vector<EasedThing*> things = world.FindObjectsOfType<EasedThing>();
    ASSERT_EQ(things.size(), 2u);
    // Relies on the search returning the components in the order of the scene's objects, since the
    // two are told apart only by index.
    EXPECT_EQ(things[0]->Curve, Ease::OutBack);
    EXPECT_EQ(things[0]->Loop, LoopType::Yoyo);
    EXPECT_EQ(things[1]->Curve, Ease::Unset);
}
