#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/SkinnedMesh.h"
#include "game/economy/FeedingFixture.h"

using feeding::FeedingWorld;

namespace {

// The bites seen while stepping: the frame and the hand of each trigger.
struct Bites {
    std::vector<std::pair<uint64_t, std::string>> seen;
    void Step(FeedingWorld& w, int frames = 1) {
        auto& animator = w.Get<engine::Animator>("Character");
        for (int i = 0; i < frames; ++i) {
            w.Step();
            for (const std::string& t : animator.TriggersSetThisFrame())
                seen.emplace_back(w.world->FrameCount(), t);
        }
    }
    std::vector<uint64_t> Frames() const {
        std::vector<uint64_t> out;
        for (auto& [frame, hand] : seen) out.push_back(frame);
        return out;
    }
};

float BlendShape(const FeedingWorld& w) {
    return w.Get<engine::SkinnedMeshRenderer>("Character").GetBlendShapeWeight(Player::GrowthShape);
}

}  // namespace

// The cycle starts in the first frame (game time 1/60 s); each wait of 3 s ends in the first frame
// at or after its end, 180 frames later at pace 1.
TEST(EatingCycle, FirstBiteAfterOnePeriodThenAlternatingHands) {
    FeedingWorld w;
    w.Load();
    Bites b;
    b.Step(w, 541);
    ASSERT_EQ(b.seen.size(), 3u);
    EXPECT_EQ(b.seen[0], std::make_pair(uint64_t{181}, std::string("RightHand")));
    EXPECT_EQ(b.seen[1], std::make_pair(uint64_t{361}, std::string("LeftHand")));
    EXPECT_EQ(b.seen[2], std::make_pair(uint64_t{541}, std::string("RightHand")));
    EXPECT_EQ(w.ledger().PlayerWeight, 3.0f) << "income 1, food multiplier 1";
}

TEST(EatingCycle, ATapShortensOnlyAPeriodThatStartsWhileTheBoostIsOn) {
    struct Case {
        int tapFrame;
        std::vector<uint64_t> bites;
    };
    for (const Case& c : {
             // Boost over (at 2.5 s) before the next period starts: nothing changes.
             Case{90, {181, 361}},
             // Boost on when the second period starts (3.02 s): that one lasts 1.5 s, the next 3 s again.
             Case{150, {181, 271, 451}},
         }) {
        SCOPED_TRACE(c.tapFrame);
        FeedingWorld w;
        w.Load();
        Bites b;
        b.Step(w, c.tapFrame);
        w.pace().Clicking();
        b.Step(w, static_cast<int>(c.bites.back()) - c.tapFrame);
        EXPECT_EQ(b.Frames(), c.bites);
    }
}

TEST(EatingCycle, AfterASaleTheNextBiteIsAFullPeriodLaterWithTheRightHand) {
    FeedingWorld w;
    w.Load();
    Bites b;
    b.Step(w, 200);  // one bite (right); the left is due at frame 361
    w.ledger().Sell();
    b.Step(w, 200);
    ASSERT_EQ(b.seen.size(), 2u);
    EXPECT_EQ(b.seen[1], std::make_pair(uint64_t{380}, std::string("RightHand")));
}

TEST(EatingCycle, EachBiteGrowsScaleAndBlendShapeUntilTheShapePassesAHundred) {
    FeedingWorld w;
    w.Load();
    w.Step();
    EXPECT_EQ(w.player()._blendShapeValue, 1.0f);
    Bites b;
    std::vector<float> shapes;
    for (int bite = 0; bite < 16; ++bite) {
        b.Step(w, 180);
        shapes.push_back(BlendShape(w));
    }
    std::vector<float> expected;
    for (int i = 1; i <= 15; ++i) expected.push_back(1.0f + 7.0f * static_cast<float>(i));
    expected.push_back(106.0f);  // tested before the addition: stays one step above 100
    EXPECT_EQ(shapes, expected);
    w.Step(3);  // the last growth tween
    EXPECT_NEAR(w.Find("Character").transform().LocalScale().x, 1.0f + 16 * 0.1f, 1e-4f);
}

TEST(EatingCycle, GrowthTweenTakesAFewFramesAndTheNextBiteStartsFromTheScaleThen) {
    FeedingWorld w;
    w.Load();
    engine::Transform& body = w.Find("Character").transform();
    w.Step(181);  // the bite: the 0.05 s tween takes its first step in this frame
    EXPECT_GT(body.LocalScale().x, 1.0f);
    EXPECT_LT(body.LocalScale().x, 1.1f);
    w.Step(2);
    EXPECT_FLOAT_EQ(body.LocalScale().x, 1.1f);
    EXPECT_FLOAT_EQ(body.LocalScale().z, 1.1f);
    body.SetLocalScale({2, 2, 2});  // as if something else had moved it
    w.Step(180);
    EXPECT_FLOAT_EQ(body.LocalScale().y, 2.1f);
}

TEST(EatingCycle, ShrinkAfterASaleDecaysAtRateFiveAndEndsAtScaleOneAndShapeZero) {
    FeedingWorld w;
    w.Load();
    w.Step();
    engine::Transform& body = w.Find("Character").transform();
    body.SetLocalScale({3, 3, 3});
    w.player()._blendShapeValue = 106;
    w.player().ResetPlayerWeight(12345.0f);  // the argument is not used
    w.Step(12);
    EXPECT_GT(body.LocalScale().x, 1.0f);
    w.Step();  // the 13th frame takes it below 1
    EXPECT_LT(body.LocalScale().x, 1.0f);
    EXPECT_GT(BlendShape(w), 0.0f);
    EXPECT_TRUE(w.player().isReset);
    w.Step();  // the 14th snaps it back
    EXPECT_EQ(body.LocalScale(), engine::Vector3::One());
    EXPECT_EQ(BlendShape(w), 0.0f);
    EXPECT_FALSE(w.player().isReset);
    w.Step(10);
    EXPECT_EQ(body.LocalScale(), engine::Vector3::One()) << "the shrink is over";
}

TEST(EatingCycle, ShrinkAtExactlyScaleOneEndsInTheVeryNextFrame) {
    FeedingWorld w;
    w.Load();
    w.Step();
    w.player()._blendShapeValue = 40;
    w.player().ResetPlayerWeight(0);
    w.Step();
    EXPECT_FALSE(w.player().isReset);
    EXPECT_EQ(BlendShape(w), 0.0f);
}

TEST(EatingCycle, FoodShowsInTheBitingHandForAMomentAtThePace) {
    FeedingWorld w;
    w.Load();
    w.pace()._speedMultiplier = 2;  // period 1.5 s; food after 0.25 s, for 0.5 s
    w.Step(91);                     // the bite, right hand
    engine::GameObject& apple = w.Find("Character/Right/A");
    EXPECT_FALSE(apple.activeSelf());
    w.Step(14);
    EXPECT_FALSE(apple.activeSelf());
    w.Step();  // 0.25 s after the bite
    EXPECT_TRUE(apple.activeSelf());
    EXPECT_FALSE(w.Find("Character/Left/A").activeSelf());
    w.Step(29);
    EXPECT_TRUE(apple.activeSelf());
    w.Step();  // 0.5 s later
    EXPECT_FALSE(apple.activeSelf());
}

TEST(EatingCycle, ChangingTheActiveFoodEmptiesBothHandsAndTheNextBiteHoldsTheNewOne) {
    FeedingWorld w;
    w.Load();
    w.Step(181 + 30);  // the apple is in the right hand
    ASSERT_TRUE(w.Find("Character/Right/A").activeSelf());
    w.player().SetActivatedFoodIndex(1);
    EXPECT_FALSE(w.Find("Character/Right/A").activeSelf());
    w.Step(60);  // the running food routine hides index 1, which is already hidden
    EXPECT_FALSE(w.Find("Character/Right/B").activeSelf());
    w.Step(180 - 60 - 30 + 30);  // the next bite (left) shows the new food
    EXPECT_TRUE(w.Find("Character/Left/B").activeSelf());
    EXPECT_FALSE(w.Find("Character/Left/A").activeSelf());
}

TEST(EatingCycle, KillBehaviourStopsEatingButNotAShrink) {
    FeedingWorld w;
    w.Load();
    w.Step();
    w.Find("Character").transform().SetLocalScale({2, 2, 2});
    w.player().ResetPlayerWeight(0);
    w.player().KillBehaviour();
    EXPECT_TRUE(w.player()._isRightHand);
    Bites b;
    b.Step(w, 600);
    EXPECT_TRUE(b.seen.empty());
    EXPECT_EQ(w.Find("Character").transform().LocalScale(), engine::Vector3::One());
    w.player().StartBehaviour();
    b.Step(w, 180);
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].second, "RightHand");
}
