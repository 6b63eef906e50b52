/*
 * Checks how the camera manager picks its camera and moves it as the player's scale changes. Each
 * test loads a scene built as JSON, sets the character's scale and steps frames, then compares the
 * camera's position and the number of live tweens. A change of scale starts one move and one
 * look-at, which last sixty frames counting the one that starts them, so the step counts decide
 * whether a glide is under way or over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HeartbeatRig.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "game/eating/CameraManager.h"
#include "game/eating/Player.h"

using engine::Vector3;
using rig::Comp;
using rig::json;
using rig::Obj;

namespace {

// The hub, an eater that does not eat (only its scale and camera target matter here), a main camera
// at (0, 2, -5) looking along +z and a spare camera the camera manager's field points at.
json CameraScene(float multiplier, bool tagged = true) {
    json camera = rig::At(Obj("Main Camera", {Comp("Camera")}), 0, 2, -5);
    // Without the tag the manager has no main camera to find and stays with the spare one its
    // field names.
    if (tagged) camera["tag"] = "MainCamera";
    json objects = json::array();
    objects.push_back(
        Obj("Managers", {Comp("DataManager"), Comp("LevelManager", {{"Player", "Character"}})}));
    objects.push_back(
        Obj("Character",
            {json{{"type", "Player"}, {"enabled", false}, {"fields", {{"CameraTarget", "Character/Head"}}}}},
            {rig::At(Obj("Head"), 0, 1, 0)}));
    objects.push_back(camera);
    objects.push_back(rig::At(Obj("Spare"), 10, 10, 10));
    objects.push_back(
        Obj("Rig", {Comp("CameraManager", {{"_cameraTransform", "Spare"}, {"_multiplier", multiplier}})}));
    return json{{"objects", objects}};
}

struct CameraRig : rig::Rig {
    CameraManager& manager() const { return Get<CameraManager>("Rig"); }
    engine::Transform& camera() const { return Find("Main Camera").transform(); }
    engine::Transform& player() const { return Find("Character").transform(); }
    // Scales all three axes alike; the manager remembers the x value it last acted on.
    void Scale(float s) { player().SetLocalScale({s, s, s}); }
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(CameraManager, MainCameraReplacesTheFieldAndItsStartIsTaken) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step();
    CameraManager& m = r.manager();
    EXPECT_EQ(m._cameraTransform.get(), &r.camera());
    ExpectNear(m._startPos, {0, 2, -5});
    // The field named the spare camera at (10, 10, 10), so these values can only come from the
    // tagged one.
    ExpectNear(m._startForward, {0, 0, 1});
}

TEST(CameraManager, WithoutATaggedCameraTheFieldsCameraIsKept) {
    CameraRig r;
    r.Load(CameraScene(2, false));
    r.Step();
    EXPECT_EQ(r.manager()._cameraTransform.get(), &r.Find("Spare").transform());
    ExpectNear(r.manager()._startPos, {10, 10, 10});
}

// The target is the start moved back along its forward by multiplier × (scale - 1). With
// multiplier 2, scale 1.5 gives z = -5 - 2 × 0.5 = -6, and scale 0.5 moves the camera forward to
// -4.
TEST(CameraManager, TargetBacksAwayAlongTheStartForwardByMultiplierPerUnitOfScale) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step();
    const CameraManager& m = r.manager();
    struct Case {
        float scale;
        Vector3 target;
    };
    for (const Case& c :
         {Case{1.0f, {0, 2, -5}}, Case{1.5f, {0, 2, -6}}, Case{3.0f, {0, 2, -9}}, Case{0.5f, {0, 2, -4}}}) {
        SCOPED_TRACE(c.scale);
        ExpectNear(m.TargetPosition(c.scale), c.target);
    }
}

TEST(CameraManager, FirstFrameRetargetsAtOnceAndAChangeOfScaleGlidesThereInOneSecond) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step();
    EXPECT_EQ(r.manager()._lastPlayerScaleX, 1.0f) << "the first frame always retargets";
    EXPECT_EQ(r.LiveTweens(), 2u) << "one move and one look-at";
    // Together with the frame that started the pair this makes sixty. At scale 1 the target is the
    // start itself, so the camera ends where it began.
    r.Step(59);
    ExpectNear(r.camera().Position(), {0, 2, -5});
    EXPECT_EQ(r.LiveTweens(), 0u);

    r.Scale(1.5f);
    r.Step(59);
    EXPECT_GT(r.camera().Position().z, -6.0f) << "still gliding";
    r.Step();
    ExpectNear(r.camera().Position(), {0, 2, -6});
    // Turned towards the camera target as seen from where the camera was when the turn began (one
    // frame into the glide); the untouched forward would give about 0.98 here.
    Vector3 head = r.Find("Character/Head").transform().Position();  // grows with the character
    Vector3 toTarget = (head - Vector3{0, 2, -5}).Normalized();
    EXPECT_GT(Vector3::Dot(r.camera().Forward(), toTarget), 0.9999f);
}

TEST(CameraManager, AFrameWithAnUnchangedScaleStartsNoTween) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step(60);
    ASSERT_EQ(r.LiveTweens(), 0u);
    // The manager compares values, so writing an equal scale does not count as a change.
    r.Scale(1.0f);  // written, but the same value
    r.Step();
    EXPECT_EQ(r.LiveTweens(), 0u);
    r.Scale(1.25f);
    r.Step();
    EXPECT_EQ(r.LiveTweens(), 2u);
    r.Step();
    EXPECT_EQ(r.LiveTweens(), 2u) << "no new pair while the scale stays";
}

TEST(CameraManager, LaterChangesStartFurtherPairsAndThePairStartedLastDecides) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step(60);
    // Scale 3 aims at z = -9, then scale 2 aims at -7. Both pairs run side by side for a while.
    r.Scale(3.0f);
    r.Step(10);
    r.Scale(2.0f);  // the first glide is still under way and is not killed
    r.Step();
    EXPECT_EQ(r.LiveTweens(), 4u);
    // The first pair has now had 10 + 1 + 49 = 60 frames and the second only 50, so ten more
    // finish it.
    r.Step(49);
    EXPECT_EQ(r.LiveTweens(), 2u) << "the first pair has ended";
    r.Step(10);
    EXPECT_EQ(r.LiveTweens(), 0u);
    ExpectNear(r.camera().Position(), r.manager().TargetPosition(2.0f), 1e-4f);
}

TEST(CameraManager, KillTweenStopsTheLastPairWhereItIs) {
    CameraRig r;
    r.Load(CameraScene(2));
    r.Step(60);
    r.Scale(2.0f);
    r.Step(10);
    Vector3 midway = r.camera().Position();
    r.manager().KillTween();
    // Long enough for the killed glide to have finished. The scale stays at 2, so no new pair
    // starts and the camera must not move.
    r.Step(60);
    ExpectNear(r.camera().Position(), midway);
}
