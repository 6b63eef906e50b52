/*
 * Tests the engine's animation parts: triggers, clips with timed events, blend shape weights and
 * the bulge deformer. The animator tests work by recording: setting a trigger starts the matching
 * clip, stepping the world moves clip time, and due events call operations on Lips by name, which
 * append the operation and frame number to a shared list. Comparing that list checks what fired,
 * in which order and on which frame. The remaining tests read values straight from the components,
 * including after cloning and after loading a scene from text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/MeshDeformer.h"
#include "engine/Registry.h"
#include "engine/SkinnedMesh.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Binary-exact frame time, so clip times land on event times exactly when a test wants them to.
constexpr float kFrame = 1.0f / 64.0f;

// Shared by the tests in this program, so it must be emptied before use. The fixture does that in
// SetUp; a plain TEST has to do it itself.
std::vector<std::string> g_calls;

class Lips : public Behaviour {
public:
    void Down() { g_calls.push_back("down@" + std::to_string(world().FrameCount())); }
    void Up() { g_calls.push_back("up@" + std::to_string(world().FrameCount())); }
    // Sets a trigger on its own animator while that animator is still firing events, which is the
    // re-entrant case.
    void Retrigger() {
        g_calls.push_back("retrigger@" + std::to_string(world().FrameCount()));
        if (auto* animator = GetComponent<Animator>()) animator->SetTrigger("RightHand");
    }
};
MUNCH_REGISTER(Lips, ops.Add("Down", &Lips::Down); ops.Add("Up", &Lips::Up);
               ops.Add("Retrigger", &Lips::Retrigger));

// Adds no operations of its own, so whatever an event calls on it must come from the registration
// of Lips.
class FancyLips : public Lips {};
MUNCH_REGISTER_DERIVED(FancyLips, Lips);

AnimationEvent Event(float time, GameObject& target, std::string component, std::string operation) {
    AnimationEvent e;
    e.Time = time;
    e.Target = &target;
    e.Component = std::move(component);
    e.Operation = std::move(operation);
    return e;
}

struct AnimatorTest : ::testing::Test {
    // The world must stay the first member: the references below are initialised from it, in
    // order, and point to things it holds.
    World world;
    GameObject& character = world.CreateObject("Character");
    Animator& animator = character.AddComponent<Animator>();
    Lips& lips = character.AddComponent<Lips>();

    void SetUp() override { g_calls.clear(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    // A one-second clip with events at 0.25 s (Down) and at its end (Up).
    void HandClip(const std::string& trigger = "RightHand") {
        AnimationClip clip;
        clip.Trigger = trigger;
        clip.Length = 1.0f;
        // The later event is listed first, so the expected order holds only if firing follows
        // event time and not list order.
        clip.Events = {Event(1.0f, character, "Lips", "Up"), Event(0.25f, character, "Lips", "Down")};
        animator.Clips().push_back(clip);
    }
};

}  // namespace

// ---------------------------------------------------------------- triggers

TEST_F(AnimatorTest, TriggerStaysSetUntilConsumedOrReset) {
    animator.SetTrigger("RightHand");
    animator.SetTrigger("LeftHand");
    Frames(3);
    EXPECT_TRUE(animator.IsTriggerSet("RightHand"));
    // Consuming clears the trigger, so the second call gets false. Three frames passed before
    // this, so time alone does not clear it.
    EXPECT_TRUE(animator.ConsumeTrigger("RightHand"));
    EXPECT_FALSE(animator.ConsumeTrigger("RightHand"));
    EXPECT_FALSE(animator.IsTriggerSet("RightHand"));
    animator.ResetTrigger("LeftHand");
    EXPECT_FALSE(animator.ConsumeTrigger("LeftHand"));
    EXPECT_FALSE(animator.ConsumeTrigger("NeverSet"));
}

TEST_F(AnimatorTest, TriggersSetThisFrameListsOnlyTheCurrentFramesCalls) {
    Frames(1);
    animator.SetTrigger("RightHand");
    animator.SetTrigger("RightHand");
    // Repeated calls within a frame are listed separately; they are not merged as the set state
    // is.
    EXPECT_EQ(animator.TriggersSetThisFrame(), (std::vector<std::string>{"RightHand", "RightHand"}));
    Frames(1);
    EXPECT_TRUE(animator.TriggersSetThisFrame().empty());
    animator.SetTrigger("LeftHand");
    EXPECT_EQ(animator.TriggersSetThisFrame(), (std::vector<std::string>{"LeftHand"}));
}

TEST_F(AnimatorTest, SpeedIsADesignerFieldThatDefaultsToOne) {
    EXPECT_EQ(animator.Speed(), 1.0f);
    animator.SetSpeed(2.5f);
    GameObject& copy = world.Instantiate(character);
    auto* copied = copy.GetComponent<Animator>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Speed(), 2.5f);
}

// ---------------------------------------------------------------- clips and events

TEST_F(AnimatorTest, ClipEventsFireOnceEachInTimeOrderAsTheClipPlays) {
    HandClip();
    animator.SetTrigger("RightHand");  // before frame 1
    EXPECT_TRUE(g_calls.empty());      // never from inside SetTrigger
    ASSERT_NE(animator.PlayingClip(), nullptr);
    // An event fires once clip time is strictly past its time. 16 frames of 1/64 s give exactly
    // 0.25, so Down waits for frame 17. Up sits at the clip's very end, which time cannot pass, so
    // reaching the end on frame 64 has to fire it.
    Frames(16);  // clip time 0.25: not beyond the event yet
    EXPECT_TRUE(g_calls.empty());
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@17"}));
    Frames(47);  // clip time 1.0: the end fires what is left
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@17", "up@64"}));
    EXPECT_EQ(animator.PlayingClip(), nullptr);
    Frames(64);
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(AnimatorTest, PlaybackSpeedScalesClipTimeAndZeroHoldsIt) {
    HandClip();
    animator.SetSpeed(2.0f);
    animator.SetTrigger("RightHand");
    // At speed 2 a frame adds 1/32 s. Eight frames reach 0.25 exactly, so Down comes on frame 9,
    // and the clip ends on frame 32.
    Frames(32);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@9", "up@32"}));

    g_calls.clear();
    animator.SetSpeed(0.0f);
    animator.SetTrigger("RightHand");
    Frames(100);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(animator.ClipTime(), 0.0f);
    animator.SetSpeed(1.0f);
    // Clip time was held at 0 for the 100 frames, so Down again needs 17 frames.
    Frames(17);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(AnimatorTest, TriggerAgainRestartsTheClipAndItsEvents) {
    HandClip();
    animator.SetTrigger("RightHand");
    Frames(32);  // half-way: Down fired
    animator.SetTrigger("RightHand");
    Frames(64);
    // The restart after frame 32 sets clip time back to 0, which gives Down at 32 + 17 = 49 and Up
    // at 32 + 64 = 96. The first play was cut off half-way, so its Up is missing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@17", "down@49", "up@96"}));
}

TEST_F(AnimatorTest, AnotherTriggersClipReplacesThePlayingOneAndDropsItsEvents) {
    HandClip("RightHand");
    AnimationClip left;
    left.Trigger = "LeftHand";
    left.Length = 0.5f;
    left.Events = {Event(0.1f, character, "Lips", "Up")};
    animator.Clips().push_back(left);
    animator.SetTrigger("RightHand");
    Frames(8);
    animator.SetTrigger("LeftHand");
    Frames(64);
    // The left clip starts after frame 8. Six frames give 0.094 s and seven give 0.109 s, so its
    // event at 0.1 s fires on frame 8 + 7 = 15. The right clip had reached 0.125 s, and neither of
    // its events follows.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"up@15"}));
}

TEST_F(AnimatorTest, TriggerWithoutAClipOnlyRecords) {
    HandClip("RightHand");
    animator.SetTrigger("Wave");
    Frames(64);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(animator.PlayingClip(), nullptr);
    EXPECT_TRUE(animator.IsTriggerSet("Wave"));
}

TEST_F(AnimatorTest, EventThatRestartsItsOwnClipEndsTheOldPlay) {
    AnimationClip clip;
    clip.Trigger = "RightHand";
    clip.Length = 0.5f;
    clip.Events = {Event(0.1f, character, "Lips", "Retrigger"), Event(0.1f, character, "Lips", "Down")};
    animator.Clips().push_back(clip);
    animator.SetTrigger("RightHand");
    Frames(8);
    // The second event at the same time belongs to the play the first one ended.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"retrigger@7"}));
    // The new play begins at clip time 0 on frame 7 and takes seven more frames to pass 0.1 s,
    // hence frame 14. The restart does not fire the event again within the same frame.
    Frames(7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"retrigger@7", "retrigger@14"}));
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsClip) {
    HandClip();
    animator.SetTrigger("RightHand");
    animator.SetEnabled(false);
    Frames(64);
    EXPECT_TRUE(g_calls.empty());
    animator.SetEnabled(true);
    // The full 17 frames are needed, so the 64 disabled frames added nothing to clip time.
    Frames(17);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(AnimatorTest, EventReachesARegisteredBaseTypeAndOtherObjects) {
    GameObject& face = world.CreateObject("Face");
    face.AddComponent<FancyLips>();
    AnimationClip clip;
    clip.Trigger = "RightHand";
    clip.Length = 0.25f;
    // The first event finds the FancyLips component by its base type's name, and the second calls
    // an inherited operation by the derived name. Both have time 0, so they fire on the first
    // step, in list order.
    clip.Events = {Event(0.0f, face, "Lips", "Down"), Event(0.0f, face, "FancyLips", "Up")};
    animator.Clips().push_back(clip);
    animator.SetTrigger("RightHand");
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@1", "up@1"}));
}

TEST_F(AnimatorTest, BrokenEventsWriteOneErrorEachAndTheRestStillFire) {
    GameObject& gone = world.CreateObject("Gone");
    AnimationClip clip;
    clip.Trigger = "RightHand";
    clip.Length = 0.5f;
    clip.Events = {Event(0.0f, gone, "Lips", "Down"), Event(0.0f, character, "Mouth", "Down"),
                   Event(0.0f, character, "Lips", "Chew"), Event(0.0f, character, "Lips", "Up")};
    animator.Clips().push_back(clip);
    // Destroyed after the clip was built, so the event is left with a target that no longer
    // exists. The capture starts later and counts just what playing the clip reports.
    world.DestroyImmediate(gone);
    LogCapture log;
    animator.SetTrigger("RightHand");
    Frames(1);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains("no target"));
    EXPECT_TRUE(log.Contains("Mouth"));
    EXPECT_TRUE(log.Contains("Chew"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"up@1"}));
}

TEST(AnimatorScene, ClipsLoadFromSceneFilesAndCloneWithTheirTargetsRepointed) {
    g_calls.clear();
    World world;
    world.LoadSceneFromText(R"({ "templates": [ { "name": "Character", "components": [
        { "type": "Lips" },
        { "type": "Animator", "fields": { "Speed": 2, "Clips": [
            { "Trigger": "RightHand", "Length": 0.5, "Events": [
                { "Time": 0.125, "Target": "$Character", "Component": "Lips", "Operation": "Down" } ] } ] } } ] } ] })",
                            "animator.json");
    GameObject* original = world.FindTemplate("Character");
    ASSERT_NE(original, nullptr);
    GameObject& copy = world.Instantiate(*original);
    Animator* animator = copy.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->Clips().size(), 1u);
    ASSERT_EQ(animator->Clips()[0].Events.size(), 1u);
    // The scene text names the template as the target. The clone's event must point at the clone,
    // or playing it would call the template's component.
    EXPECT_EQ(animator->Clips()[0].Events[0].Target.get(), &copy);
    animator->SetTrigger("RightHand");
    for (int i = 0; i < 5; ++i) world.Step(kFrame);  // 0.125 s of clip after 4 frames at speed 2
    // Four frames reach exactly 0.125 s, which is not yet past the event, so it fires on frame 5.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down@5"}));
}

// ---------------------------------------------------------------- skinned mesh blend shapes

TEST(SkinnedMesh, WeightsByIndexStartAtZeroAndAreKept) {
    World world;
    auto& mesh = world.CreateObject("Body").AddComponent<SkinnedMeshRenderer>();
    mesh.SetBlendShapeCount(2);
    EXPECT_EQ(mesh.GetBlendShapeWeight(1), 0.0f);
    mesh.SetBlendShapeWeight(1, 106.0f);  // no clamping: growth may pass 100
    EXPECT_EQ(mesh.GetBlendShapeWeight(1), 106.0f);
    EXPECT_EQ(mesh.GetBlendShapeWeight(0), 0.0f);
    GameObject& copy = world.Instantiate(mesh.gameObject());
    auto* copied = copy.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetBlendShapeWeight(1), 106.0f);
}

TEST(SkinnedMesh, IndexOutsideTheShapesIsReportedAndIgnored) {
    World world;
    auto& mesh = world.CreateObject("Body").AddComponent<SkinnedMeshRenderer>();
    mesh.SetBlendShapeCount(1);
    LogCapture log;
    mesh.SetBlendShapeWeight(1, 5.0f);
    EXPECT_EQ(mesh.GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(mesh.GetBlendShapeWeight(-1), 0.0f);
    // One refused write and two refused reads: reads outside the range are reported too, and
    // return 0.
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains("Body"));
    mesh.SetBlendShapeCount(2);
    EXPECT_EQ(mesh.GetBlendShapeWeight(1), 0.0f);  // the refused write left nothing behind
}

TEST(SkinnedMesh, SceneSetsMeshCountAndWeights) {
    World world;
    world.LoadSceneFromText(
        R"({ "objects": [ { "name": "Body", "components": [ { "type": "SkinnedMeshRenderer",
        "fields": { "Mesh": {"name": "character"}, "BlendShapeCount": 3, "BlendShapeWeights": [0, 1] } } ] } ] })",
        "mesh.json");
    auto meshes = world.FindObjectsOfType<SkinnedMeshRenderer>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->MeshName(), "character");
    EXPECT_EQ(meshes[0]->BlendShapeCount(), 3);
    EXPECT_EQ(meshes[0]->GetBlendShapeWeight(1), 1.0f);
    // The scene gives two weights for three shapes; the one left out reads as 0.
    EXPECT_EQ(meshes[0]->GetBlendShapeWeight(2), 0.0f);
}

// ---------------------------------------------------------------- bulge deformer

TEST(Bulge, SwellsInsideTheSphereSmoothlyAndLeavesTheRestAlone) {
    const Vector3 c{1, 2, 3};
    struct Case {
        Vector3 vertex;
        float radius, factor;
        Vector3 expected;
    };
    // A vertex's offset from the centre is scaled by 1 + factor * (1 - s^2)^2, where s is its
    // distance divided by the radius. In the first case s = 0.5, so the falloff is 0.75^2 = 0.5625
    // and the offset 0.5 becomes 0.5 * 1.28125, giving x = 1.640625. The rest are the edges:
    // centre, rim, outside, zero radius and zero factor.
    const Case cases[] = {
        {{1.5f, 2, 3}, 1, 0.5f, {1 + 0.5f * (1 + 0.5f * 0.5625f), 2, 3}},   // s^2 = 0.25, falloff 0.5625
        {{1, 2.5f, 3}, 1, -0.5f, {1, 2 + 0.5f * (1 - 0.5f * 0.5625f), 3}},  // negative factor pinches
        {{1, 2, 3}, 1, 0.7f, {1, 2, 3}},                                    // the centre stays
        {{2, 2, 3}, 1, 0.7f, {2, 2, 3}},                                    // on the sphere: unchanged
        {{3, 2, 3}, 1, 0.7f, {3, 2, 3}},                                    // outside
        {{1.5f, 2, 3}, 0, 0.7f, {1.5f, 2, 3}},                              // no radius
        {{1.5f, 2, 3}, 1, 0, {1.5f, 2, 3}},                                 // no factor
    };
    for (const Case& k : cases) {
        Vector3 got = BulgeVertex(k.vertex, c, k.radius, k.factor);
        EXPECT_NEAR(got.x, k.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, k.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, k.expected.z, 1e-5f);
    }
    // Continuous at the rim: just inside barely moves.
    Vector3 rim = BulgeVertex({1.999f, 2, 3}, c, 1, 1.0f);
    // Here s = 0.999, so the falloff is about 0.000004 and the vertex moves far less than the
    // tolerance.
    EXPECT_NEAR(rim.x, 1.999f, 1e-4f);
}

TEST(Bulge, DeformerUsesItsObjectsPlaceAndItsFieldsCloneAndLoad) {
    World world;
    world.LoadSceneFromText(R"({ "objects": [ { "name": "Neck", "position": [0, 0.9, 0], "components": [
        { "type": "MeshDeformer", "fields": { "Factor": 0.3, "Center": [0, 0.1, 0], "Radius": 0.5 } } ] } ] })",
                            "bulge.json");
    auto deformers = world.FindObjectsOfType<MeshDeformer>();
    ASSERT_EQ(deformers.size(), 1u);
    MeshDeformer& d = *deformers[0];
    // The centre is an offset from the object: 0.9 + 0.1 = 1.0.
    EXPECT_NEAR(d.WorldCenter().y, 1.0f, 1e-6f);
    Vector3 v{0.25f, 1.0f, 0.0f};
    Vector3 expected = BulgeVertex(v, {0, 1.0f, 0}, 0.5f, 0.3f);
    // The point lies 0.25 from the centre with radius 0.5, so the falloff is 0.5625 again and x
    // becomes 0.25 * (1 + 0.3 * 0.5625), about 0.292.
    Vector3 got = d.DeformWorldPoint(v);
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    // Matching BulgeVertex would also hold if both left the point alone, so this shows that it
    // really moved outwards.
    EXPECT_GT(got.x, 0.25f);
    d.Factor = 0.7f;  // game code writes the factor every frame
    GameObject& copy = world.Instantiate(d.gameObject());
    auto* copied = copy.GetComponent<MeshDeformer>();
    ASSERT_NE(copied, nullptr);
    // The clone must carry the value written at run time, not the 0.3 loaded from the scene.
    EXPECT_FLOAT_EQ(copied->Factor, 0.7f);
    EXPECT_FLOAT_EQ(copied->Radius, 0.5f);
}
