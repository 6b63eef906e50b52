#include <gtest/gtest.h>

#include <functional>

#include "game/eating/Ball.h"
#include "game/economy/FeedingFixture.h"

using feeding::FeedingWorld;

namespace {

struct Pace : ::testing::Test {
    void SetUp() override {
        feeding::Options o;
        o.withPlayer = false;  // no bites: nothing else empties the progress bar
        w.Load(o);
        w.Step();
    }
    MergeableController& pace() { return w.pace(); }
    FeedingWorld w;
};

engine::Color ColorOf(Mergeable& m) {
    return m._meshRenderer->material()->color();
}

}  // namespace

TEST_F(Pace, TapDoublesThePaceUntilOneSecondAfterTheLastTap) {
    EXPECT_EQ(pace().SpeedMultiplier(), 1.0f);
    EXPECT_EQ(pace().BehaviorTime(), 3.0f);
    for (int tap = 0; tap < 10; ++tap) {  // ten taps within half a second
        pace().Clicking();
        w.Step(3);
    }
    EXPECT_EQ(pace().SpeedMultiplier(), 2.0f) << "the factor applies once, not per tap";
    EXPECT_EQ(pace().BehaviorTime(), 1.5f);
    w.Step(57 - 3);  // 57 frames after the tenth tap
    EXPECT_TRUE(pace()._clicking);
    w.Step(3);  // one second after it
    EXPECT_FALSE(pace()._clicking);
    EXPECT_EQ(pace().SpeedMultiplier(), 1.0f);
}

TEST_F(Pace, SpeedUpgradeAddsToTheBase) {
    pace().SetSpeedMultiplier(0.5f);
    pace().SetSpeedMultiplier(0.5f);
    EXPECT_EQ(pace().SpeedMultiplier(), 2.0f);
    pace().Clicking();
    EXPECT_EQ(pace().SpeedMultiplier(), 4.0f);
}

TEST_F(Pace, ProgressBarFillsInOnePeriodAndFasterDuringABoost) {
    pace()._filledCount = 0;
    w.Seconds(1.5);
    EXPECT_NEAR(pace()._filledCount, 0.5f, 1e-4f);
    EXPECT_NEAR(w.Get<engine::Image>("Hud/Bar").fillAmount(), 0.5f, 1e-4f);
    pace().Clicking();
    w.Seconds(0.75);  // at pace 2 the rest of the period passes in a quarter of it
    EXPECT_NEAR(pace()._filledCount, 1.0f, 1e-4f);
    w.Seconds(0.2);
    EXPECT_GT(pace()._filledCount, 1.0f) << "the count goes on past full";
    EXPECT_EQ(w.Get<engine::Image>("Hud/Bar").fillAmount(), 1.0f);
}

TEST_F(Pace, NewBallsAppearRedAtTheControllersHeightAndDepth) {
    pace().transform().SetPosition({5, 0.7f, 2});
    pace().CreateNewMergeable(0);
    EXPECT_TRUE(pace().Mergeables.empty());
    pace().CreateNewMergeable(3);
    ASSERT_EQ(pace().Mergeables.size(), 3u);
    for (auto& ball : pace().Mergeables) {
        engine::Vector3 p = ball->transform().Position();
        EXPECT_GE(p.x, -1.5f);
        EXPECT_LE(p.x, 1.5f);
        EXPECT_EQ(p.y, 0.7f);
        EXPECT_EQ(p.z, 2.0f);
        EXPECT_EQ(ball->Tier(), 1);
        EXPECT_EQ(ColorOf(*ball), engine::Color(1, 0, 0, 1));
        EXPECT_EQ(ball->transform().Parent(), nullptr);
    }
    pace().Mergeables[0]->ChangeTier(4);
    EXPECT_EQ(ColorOf(*pace().Mergeables[1]), engine::Color(1, 0, 0, 1)) << "each ball has its own material";
}

TEST_F(Pace, TiersShowTheirColoursAndAnUnknownTierKeepsTheColour) {
    pace().CreateNewMergeable(1);
    Mergeable& ball = *pace().Mergeables[0];
    struct Case {
        int tier;
        engine::Color color;
    };
    for (Case c :
         {Case{2, {1, 1, 1, 1}}, Case{3, {1, 0.92156863f, 0.015686275f, 1}}, Case{4, {0, 0, 1, 1}},
          Case{5, {0, 1, 0, 1}}, Case{6, {0, 1, 0, 1}}, Case{0, {0, 1, 0, 1}}, Case{1, {1, 0, 0, 1}}}) {
        ball.ChangeTier(c.tier);
        EXPECT_EQ(ball.Tier(), c.tier);
        EXPECT_EQ(ColorOf(ball), c.color) << "tier " << c.tier;
    }
}

TEST_F(Pace, BallTurnsBeyondABoundInTheSameFrame) {
    pace().CreateNewMergeable(2);
    auto& ball = static_cast<Ball&>(*pace().Mergeables[0]);
    auto& other = static_cast<Ball&>(*pace().Mergeables[1]);
    ball.transform().SetPosition({1.6f, 0, 0});
    other.transform().SetPosition({1.5f, 0, 0});
    w.Step();
    EXPECT_EQ(ball._distance, -1.0f);
    EXPECT_LT(ball.transform().Position().x, 1.6f);
    EXPECT_EQ(other._distance, 1.0f) << "exactly on the bound keeps the direction";
    EXPECT_NEAR(other.transform().Position().x, 1.5f + 1.0f / 60.0f, 1e-5f);
    pace().Clicking();
    float before = ball.transform().Position().x;
    w.Step();
    EXPECT_NEAR(ball.transform().Position().x, before - 2.0f / 60.0f, 1e-5f)
        << "the speed follows the pace at once";
}

// A ball at the top of the scene and one below an object left where it was made must move by the
// same numbers to the last bit; a turned ball steps along its own x axis, and so does one below a
// turned, moved object.
TEST_F(Pace, BallsStepAlongTheirOwnAxisAtTheTopOrBelowAnotherObject) {
    pace().CreateNewMergeable(4);
    auto ball = [&](int i) -> Ball& {
        return static_cast<Ball&>(*pace().Mergeables[static_cast<size_t>(i)]);
    };
    engine::Transform& plain = w.world->CreateObject("plain holder").transform();
    engine::Transform& turned = w.world->CreateObject("turned holder").transform();
    turned.SetPosition({0, 1, 0});  // world x inside the bounds, where the ball keeps its way
    turned.SetEulerAngles({0, 90, 0});
    for (int i = 0; i < 4; ++i) ball(i).transform().SetPosition({0.25f, 0.5f, 0});
    ball(1).transform().SetParent(&plain);
    ball(2).transform().SetEulerAngles({0, 90, 0});
    ball(3).transform().SetParent(&turned, false);
    ball(3).transform().SetLocalPosition({0.25f, 0, 0});
    for (int i = 0; i < 4; ++i) ball(i)._distance = 1;
    const engine::Vector3 start2 = ball(2).transform().Position(), start3 = ball(3).transform().Position();

    w.Step(30);
    const engine::Vector3 top = ball(0).transform().Position(), below = ball(1).transform().Position();
    EXPECT_EQ(top.x, below.x);
    EXPECT_EQ(top.y, below.y);
    EXPECT_EQ(top.z, below.z);
    EXPECT_NEAR(top.x, 0.25f + 0.5f, 1e-5f) << "half a second at pace 1";
    struct Case {
        const char* what;
        engine::Vector3 start, end;
    };
    for (const Case& c : {Case{"turned", start2, ball(2).transform().Position()},
                          Case{"below a turned object", start3, ball(3).transform().Position()}}) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.end.x, c.start.x, 1e-5f);
        EXPECT_NEAR(c.end.y, c.start.y, 1e-5f);
        EXPECT_NEAR(c.end.z, c.start.z - 0.5f, 1e-5f) << "its x axis points along world -z";
    }
}

namespace {

// Does its one thing to the pace controller in the every-frame pass, between the balls made
// before it and those made after it.
class MidFrame : public engine::Behaviour {
public:
    std::function<void()> act;
    void OnFrame() override {
        if (act) act();
    }
};

}  // namespace

// Every ball reads the pace as it is when its own step runs: a tap, a purchase or the controller
// going away in the middle of a frame reaches the balls after it in that same frame.
TEST_F(Pace, ChangeInTheMiddleOfAFrameReachesTheBallsAfterIt) {
    struct Case {
        const char* what;
        std::function<void(FeedingWorld&)> act;
        float later;  // the later ball's step, in units of the earlier one's
    };
    const Case cases[] = {
        {"tap", [](FeedingWorld& w) { w.pace().Clicking(); }, 2.0f},
        {"purchase", [](FeedingWorld& w) { w.pace().SetSpeedMultiplier(2.0f); }, 3.0f},
        {"controller gone", [](FeedingWorld& w) { w.world->DestroyImmediate(w.pace().gameObject()); }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pace().CreateNewMergeable(1);
        auto& before = static_cast<Ball&>(*pace().Mergeables.back());
        auto& middle = w.world->CreateObject("middle").AddComponent<MidFrame>();
        pace().CreateNewMergeable(1);
        auto& after = static_cast<Ball&>(*pace().Mergeables.back());
        w.Step();  // all three started
        for (Ball* b : {&before, &after}) {
            b->transform().SetPosition({0, 0, 0});
            b->_distance = 1;
        }
        middle.act = [&] { c.act(w); };
        w.Step();
        const float first = before.transform().Position().x;
        EXPECT_NEAR(first, 1.0f / 60.0f, 1e-6f);
        EXPECT_NEAR(after.transform().Position().x, c.later * first, 1e-6f);
    }
}
