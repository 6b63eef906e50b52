#include <gtest/gtest.h>

#include "HeartbeatRig.h"
#include "engine/MeshDeformer.h"
#include "engine/Tween.h"
#include "game/eating/LipAnimation.h"
#include "game/eating/MergeableController.h"

using rig::Comp;
using rig::json;
using rig::Obj;

namespace {

// The hub and pace, the lips, a hidden bulge deformer resting at the top of its travel (a rest
// height of 0.2 or less would lock the factor at 1 or more in the first frame), and the lip
// animation: lips move in 0.3 s and the bulge travels in 0.4 s at pace 1.
json LipScene(float pace, float factor = 0) {
    json objects = json::array();
    objects.push_back(
        Obj("Managers", {Comp("DataManager"), Comp("LevelManager", {{"MergeableController", "Pace"}})}));
    objects.push_back(Obj("Pace", {Comp("MergeableController", {{"_speedMultiplier", pace}})}));
    objects.push_back(Obj(
        "Head", {},
        {Obj("Lips"),
         rig::Off(rig::At(Obj("Bulge", {Comp("MeshDeformer", {{"Factor", factor}})}), 0.1f, 0.9f, 0.3f))}));
    objects.push_back(Obj("Face", {Comp("LipAnimation", {{"_allLipJoints", "Head/Lips"},
                                                         {"_speed", 0.3},
                                                         {"_bulgeDeformer", "Head/Bulge"},
                                                         {"_bulgeSpeeed", 0.4}})}));
    return json{{"objects", objects}};
}

struct LipRig : rig::Rig {
    LipAnimation& lips() const { return Get<LipAnimation>("Face"); }
    float LipY() const { return Find("Head/Lips").transform().LocalPosition().y; }
    engine::GameObject& bulge() const { return Find("Head/Bulge"); }
    float BulgeY() const { return bulge().transform().LocalPosition().y; }
    float Factor() const { return bulge().GetComponent<engine::MeshDeformer>()->Factor; }
};

}  // namespace

TEST(LipAnimation, AtPaceTwoTheLipsGoDownAndUpInHalfTheTimeEach) {
    LipRig r;
    r.Load(LipScene(2));
    r.Step();
    r.lips().DownLipAnim();
    r.Step(8);
    EXPECT_LT(r.LipY(), 0.0f);
    EXPECT_GT(r.LipY(), LipAnimation::LipDownY);
    r.Step();  // 0.15 s
    EXPECT_EQ(r.LipY(), LipAnimation::LipDownY);
    r.Step(8);  // the up move starts the frame after the down move completes
    EXPECT_GT(r.LipY(), LipAnimation::LipDownY);
    EXPECT_LT(r.LipY(), 0.0f);
    r.Step();
    EXPECT_EQ(r.LipY(), 0.0f);
}

TEST(LipAnimation, AtPaceTwoTheBulgeStartsAQuarterSecondLaterAndTravelsInHalfItsTime) {
    LipRig r;
    r.Load(LipScene(2));
    r.Step();
    r.lips().DownLipAnim();
    r.Step(14);
    EXPECT_FALSE(r.bulge().activeSelf());
    r.Step();  // 0.25 s: shown at 0.9, the travel's first step already taken
    ASSERT_TRUE(r.bulge().activeSelf());
    EXPECT_LT(r.BulgeY(), LipAnimation::BulgeStartY);
    EXPECT_GT(r.BulgeY(), 0.8f);
    EXPECT_EQ(r.bulge().transform().LocalPosition().x, 0.1f) << "only the height is moved";
    EXPECT_EQ(r.bulge().transform().LocalPosition().z, 0.3f);
    r.Step(10);
    EXPECT_TRUE(r.bulge().activeSelf());
    r.Step();  // 0.2 s of travel
    EXPECT_FALSE(r.bulge().activeSelf());
    EXPECT_EQ(r.BulgeY(), LipAnimation::BulgeEndY);
}

TEST(LipAnimation, TheFactorFollowsTheBulgeHeightAndStaysAfterTheTravel) {
    LipRig r;
    r.Load(LipScene(1));
    r.Step();
    r.lips().SetBulge();
    r.Step(30);  // shown at 0.5 s
    r.Step(5);
    EXPECT_NEAR(r.Factor(), 1.2f - r.BulgeY(), 0.05f) << "read each frame before the tweens move it";
    EXPECT_GT(r.Factor(), 0.3f);
    EXPECT_LT(r.Factor(), 0.7f);
    r.Step(30);
    EXPECT_FALSE(r.bulge().activeSelf());
    EXPECT_FLOAT_EQ(r.Factor(), 0.7f);
    r.Step(30);
    EXPECT_FLOAT_EQ(r.Factor(), 0.7f);
}

TEST(LipAnimation, AFactorOfOneOrMoreIsNeverChanged) {
    LipRig r;
    r.Load(LipScene(1, 1.0f));
    r.Step();
    r.lips().SetBulge();
    r.Step(90);
    EXPECT_EQ(r.Factor(), 1.0f);
}

TEST(LipAnimation, ASecondBulgeWithinTheWaitRestartsTheTravelAndKillsTheFirst) {
    LipRig r;
    r.Load(LipScene(1));
    r.Step();
    r.lips().SetBulge();
    r.Step(12);  // 0.2 s later
    r.lips().SetBulge();
    r.Step(18);  // first travel starts (0.5 s)
    ASSERT_TRUE(r.bulge().activeSelf());
    r.Step(12);  // second starts (0.7 s) from the top again
    EXPECT_GT(r.BulgeY(), 0.85f);
    r.Step(12);  // 0.9 s: the first travel would have ended and hidden the bulge
    EXPECT_TRUE(r.bulge().activeSelf()) << "the first travel was killed without completing";
    EXPECT_GT(r.BulgeY(), LipAnimation::BulgeEndY);
    r.Step(12);  // 1.1 s: the second travel is over
    EXPECT_FALSE(r.bulge().activeSelf());
}

TEST(LipAnimation, ADownMoveStillUnderWayCompletesAndRaisesItsOwnUpMove) {
    LipRig r;
    r.Load(LipScene(1));
    r.Step();
    r.lips().DownLipAnim();
    r.Step(10);              // the first down move is a third of the way
    r.lips().DownLipAnim();  // kills only the previous up move (there is none yet)
    r.Step(18);              // both down moves have completed, each raising an up move (no bulge yet)
    EXPECT_EQ(r.LiveTweens(), 2u);
    r.Step(60);
    EXPECT_EQ(r.LipY(), 0.0f);
    EXPECT_EQ(r.LiveTweens(), 0u);
}

TEST(LipAnimation, ANewLipMoveKillsThePendingUpMove) {
    LipRig r;
    r.Load(LipScene(1));
    r.Step();
    r.lips().DownLipAnim();
    r.Step(18 + 5);  // the up move is under way
    ASSERT_TRUE(r.lips()._tween.IsActive());
    engine::Tween up = r.lips()._tween;
    r.lips().DownLipAnim();
    EXPECT_FALSE(up.IsActive());
    r.Step(18);
    EXPECT_EQ(r.LipY(), LipAnimation::LipDownY) << "no up move fights the new down move";
}

TEST(LipAnimation, TheUpMoveReadsThePaceWhenItStarts) {
    LipRig r;
    r.Load(LipScene(1));
    r.Step();
    r.lips().DownLipAnim();
    r.Step(17);
    r.Get<MergeableController>("Pace")._speedMultiplier = 2;
    r.Step();  // down completes at pace-1 length; the up move starts at pace 2
    r.Step(9);
    EXPECT_EQ(r.LipY(), 0.0f);
}
