/*
 * Pins down the two opposite rules for a single shared instance. With PersistentSingleton the
 * first one created keeps the role, duplicates remove their object, and the hierarchy survives
 * scene loads; with Singleton the newest one takes over and nothing is removed. Small component
 * types defined here are added directly or loaded from scene text, and Instance is then compared
 * with the expected object.
 */
#include <gtest/gtest.h>

#include "engine/Registry.h"
#include "engine/World.h"
#include "game/flow/PersistentSingleton.h"

using namespace engine;
using ZPEngine::Scripts::Tools::PersistentSingleton;
using ZPEngine::Scripts::Tools::Singleton;

namespace {

class Keeper : public PersistentSingleton<Keeper> {
public:
    int created = 0;
    void OnCreate() override {
        // The base step settles who holds the role, so an override has to call it.
        PersistentSingleton<Keeper>::OnCreate();
        ++created;  // continues after the base step, also on a duplicate
    }
};
MUNCH_REGISTER(Keeper);

class Newest : public Singleton<Newest> {};
MUNCH_REGISTER(Newest);

// Looks the keeper up from its own creation step.
class EarlyAsker : public Behaviour {
public:
    Keeper* seen = nullptr;
    // Runs while the scene is still being created, possibly before the keeper's own creation step.
    void OnCreate() override { seen = Keeper::Instance(); }
};
MUNCH_REGISTER(EarlyAsker);

}  // namespace

TEST(PersistentSingleton, FirstCreatedKeepsTheRoleAndTheDuplicateRemovesItsObject) {
    World world;
    GameObject& a = world.CreateObject("a");
    Keeper& first = a.AddComponent<Keeper>();
    GameObject& b = world.CreateObject("b");
    Keeper& second = b.AddComponent<Keeper>();
    // Taken before the step, because the plain references b and second must not be used once the
    // object is gone.
    Ref<GameObject> dup(b);
    EXPECT_EQ(Keeper::Instance(), &first);
    EXPECT_EQ(second.created, 1) << "the derived step runs on the duplicate too";
    world.Step(0.016f);
    EXPECT_FALSE(dup) << "the duplicate's whole object is removed at the end of the frame";
    EXPECT_EQ(Keeper::Instance(), &first);
    EXPECT_TRUE(a.SurvivesSceneLoad());
}

TEST(PersistentSingleton, WholeHierarchyAboveTheInstanceSurvives) {
    World world;
    GameObject& root = world.CreateObject("root");
    GameObject& mid = world.CreateObject("mid", &root.transform());
    GameObject& leaf = world.CreateObject("leaf", &mid.transform());
    leaf.AddComponent<Keeper>();
    // The component sits on the leaf alone, yet its parents are marked too: a child could not
    // outlive a destroyed root.
    EXPECT_TRUE(leaf.SurvivesSceneLoad());
    EXPECT_TRUE(mid.SurvivesSceneLoad());
    EXPECT_TRUE(root.SurvivesSceneLoad());
}

TEST(PersistentSingleton, LookupBeforeCreationRegistersWithoutMarkingToSurvive) {
    World world;
    // A scene's objects all exist before any creation step runs: a lookup from the first creation
    // step finds the second object's component.
    world.LoadSceneFromText(R"({"objects": [
        {"name": "asker", "components": [{"type": "EarlyAsker"}]},
        {"name": "keeper", "components": [{"type": "Keeper"}]}]})",
                            "scene");
    GameObject* keeper = world.Find("keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(world.Find("asker")->GetComponent<EarlyAsker>()->seen, keeper->GetComponent<Keeper>());
    EXPECT_EQ(Keeper::Instance(), keeper->GetComponent<Keeper>());
    // The lookup had already registered this keeper, so its own creation step found the role taken
    // by itself and skipped the marking.
    EXPECT_FALSE(keeper->SurvivesSceneLoad());
    world.Step(0.016f);
    EXPECT_TRUE(world.Find("keeper")) << "not removed as a duplicate";
}

TEST(PersistentSingleton, InstanceWithoutObjectMakesOneWithTheDefaultName) {
    World world;
    Keeper* k = Keeper::Instance();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->gameObject().name(), GameObject::DefaultName);
    // The creation step ran exactly once for the object made by the lookup.
    EXPECT_EQ(k->created, 1);
    EXPECT_EQ(Keeper::Instance(), k);
}

TEST(PersistentSingleton, DestroyedInstanceIsReplacedByTheNextLookup) {
    World world;
    Keeper& first = world.CreateObject("a").AddComponent<Keeper>();
    world.Destroy(first.gameObject());
    world.Step(0.016f);
    Keeper* next = Keeper::Instance();
    ASSERT_NE(next, nullptr);
    // The first keeper's object was called "a", so the default name proves that a new object was
    // made.
    EXPECT_EQ(next->gameObject().name(), GameObject::DefaultName);
}

TEST(Singleton, NewestInstanceWinsAndNothingIsRemoved) {
    World world;
    world.CreateObject("a").AddComponent<Newest>();
    Newest& second = world.CreateObject("b").AddComponent<Newest>();
    world.Step(0.016f);
    EXPECT_EQ(Newest::Instance(), &second);
    // The older object stays in the world; it has merely lost the role.
    EXPECT_NE(world.Find("a"), nullptr);
    EXPECT_FALSE(second.gameObject().SurvivesSceneLoad());
}
