/*
 * Pick-ups are placed on or moved into a runner, and the tests check what happens when the overlap
 * is noticed: deactivation or return to a pool, the effect, and the sound. The scene comes from
 * text, so components, templates and references are wired by name as in a real scene. Tests call
 * Load first and then step the world, since the overlaps are found while stepping. Sounds are
 * judged by the events that the audio source records.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Audio.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/ObjectPool.h"
#include "game/kit/runner/PickableObject.h"
#include "support/TempDir.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::StepFrames;
using ZPEngine::Scripts::Pooling::ObjectPool;

namespace {

// A runner (the character controller, never moving here), a crate without one, the sound manager
// and pick-up templates: a pooled coin with the effect, a plain gem and a coin with its own sound.
struct PickableObjectTest : ::testing::Test {
    // Declared before the world so that the folder exists first and is removed last.
    testsupport::TempDataFolder data;
    World world;
    // Null until Load has run, so the sound helpers need Load first. The world owns the source.
    AudioSource* sfx = nullptr;

    // The argument is pasted into the scene text as a JSON value, so it has to be a complete
    // object, not a bare clip name.
    void Load(const std::string& coinClip = R"({"name": "Coin"})") {
        // The crate has the same collider and kinematic body as the runner but no character
        // controller, so a difference in outcome comes down to that component. It stands 50 units
        // away to keep the two from touching the same pick-up.
        world.LoadSceneFromText(R"({"objects": [
            {"name": "Sound", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}},
                {"type": "SoundManager", "fields": {"Coin": {"Clip": )" +
                                    coinClip + R"(}, "SfxSource": "Sound"}}]},
            {"name": "Runner", "position": [0, 0, 0], "components": [
                {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"isKinematic": true}},
                {"type": "CharacterController", "fields": {"MovementDelay": 1000}}]},
            {"name": "Crate", "position": [50, 0, 0], "components": [
                {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"isKinematic": true}}]}],
          "templates": [
            {"name": "Coin", "components": [{"type": "SphereCollider", "fields": {"isTrigger": true}},
                {"type": "PickableObject", "fields": {"PickEffect": "$Sparkle"}}, {"type": "PoolableObject"}]},
            {"name": "Gem", "components": [{"type": "SphereCollider", "fields": {"isTrigger": true}},
                {"type": "PickableObject"}]},
            {"name": "Chime", "components": [{"type": "SphereCollider", "fields": {"isTrigger": true}},
                {"type": "PickableObject", "fields": {"PickSoundFx": {"name": "Chime"}}}]},
            {"name": "Sparkle"}]})",
                                "pick-ups");
        sfx = world.Find("Sound")->GetComponent<AudioSource>();
        StepFrames(world, 2);
    }
    GameObject& Place(const char* templateName, Vector3 at) {
        return world.Instantiate(*world.FindTemplate(templateName), at, Quaternion::Euler(0, 30, 0));
    }
    int OneShotsOf(const std::string& clip) const {
        int n = 0;
        // Matching the event kind as well as the clip leaves out other events that the source
        // records.
        for (const AudioEvent& e : sfx->Events())
            n += e.kind == AudioEventKind::OneShot && e.clip == clip ? 1 : 0;
        return n;
    }
    size_t Sparkles() const {
        size_t n = 0;
        // Searches root objects alone, so an effect attached to the pick-up would not be counted.
        for (GameObject* root : world.Roots()) n += root->name() == "Sparkle(Clone)" ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(PickableObjectTest, ARunnerTakesAPooledCoinWithEffectAndTheCoinSound) {
    Load();
    ObjectPool* coins = LevelManager::Instance()->GetOrAddPool(world.FindTemplate("Coin"));
    // Handed out 5 units from the runner, out of reach, so it is not taken before it knows its
    // pool.
    GameObject* coin = coins->Get({5, 0, 0});
    StepFrames(world, 2);  // the coin finds its pool before it is reached
    coin->transform().SetPosition({0.2f, 0, 0});
    // More frames than a single pick-up needs: the counts of 1 below also show that the overlap
    // does not trigger it twice.
    StepFrames(world, 3);
    EXPECT_FALSE(coin->activeSelf());
    // Stops the test on an empty list, where back() would be undefined.
    ASSERT_FALSE(coins->FreeInstances.empty());
    EXPECT_EQ(coins->FreeInstances.back().get(), coin);
    EXPECT_EQ(OneShotsOf("Coin"), 1);
    ASSERT_EQ(Sparkles(), 1u);
    for (GameObject* root : world.Roots())
        if (root->name() == "Sparkle(Clone)") {
            ExpectNear(root->transform().Position(), {0.2f, 0, 0});
            // The effect must not hang under the coin, because deactivating the coin would hide it
            // as well.
            EXPECT_EQ(root->transform().Parent(), nullptr);
        }
    ASSERT_FALSE(sfx->Events().empty());
    EXPECT_FLOAT_EQ(sfx->Events().back().volumeScale, 1.0f);
}

TEST_F(PickableObjectTest, SomethingWithoutTheCharacterControllerLeavesItInPlaceAndSilent) {
    Load();
    // Placed on the crate, so the overlap does happen and staying active is not just a result of
    // being out of reach.
    GameObject& gem = Place("Gem", {50, 0, 0});
    StepFrames(world, 5);
    EXPECT_TRUE(gem.activeSelf());
    EXPECT_EQ(OneShotsOf("Coin"), 0);
}

TEST_F(PickableObjectTest, APickUpThatIsNotPooledIsDeactivatedNotDestroyed) {
    Load();
    GameObject& gem = Place("Gem", {0, 0, 0});
    // The weak-style check through Ref comes before the gem is used again, because the plain
    // reference would dangle if the object had been destroyed.
    Ref<GameObject> ref(&gem);
    StepFrames(world, 5);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(gem.activeSelf());
    EXPECT_EQ(OneShotsOf("Coin"), 1);
}

TEST_F(PickableObjectTest, ItsOwnSoundPlaysInsteadOfTheCoin) {
    Load();
    Place("Chime", {0, 0, 0});
    StepFrames(world, 5);
    EXPECT_EQ(OneShotsOf("Chime"), 1);
    EXPECT_EQ(OneShotsOf("Coin"), 0);
}

TEST_F(PickableObjectTest, WithoutItsOwnSoundOrACoinClipItIsTakenSilently) {
    Load(R"({"name": ""})");
    GameObject& gem = Place("Gem", {0, 0, 0});
    StepFrames(world, 5);
    EXPECT_FALSE(gem.activeSelf());
    // Looks for one-shots of whatever clip, so a sound played under an unexpected name is caught
    // too.
    for (const AudioEvent& e : sfx->Events()) EXPECT_NE(e.kind, AudioEventKind::OneShot);
}

TEST_F(PickableObjectTest, WithoutASoundManagerItIsTakenSilentlyAndNoneIsMade) {
    // Builds its own scene without Load, so sfx stays null and the event helpers cannot be used.
    // The runner and the gem share the default position and overlap from the beginning.
    world.LoadSceneFromText(R"({"objects": [
        {"name": "Runner", "components": [{"type": "BoxCollider"},
            {"type": "Rigidbody", "fields": {"isKinematic": true}},
            {"type": "CharacterController", "fields": {"MovementDelay": 1000}}]},
        {"name": "Gem", "components": [{"type": "SphereCollider", "fields": {"isTrigger": true}},
            {"type": "PickableObject"}]}]})",
                            "silent");
    StepFrames(world, 5);
    EXPECT_FALSE(world.Find("Gem")->activeSelf());
    // Searching after the pick-up shows that taking the gem did not create a manager on demand.
    EXPECT_EQ(world.FindObjectOfType<ZPEngine::Scripts::Managers::SoundManager>(true), nullptr);
}
