/*
 * Covers the way of pooled objects: made from a template, handed out, measured, returned by hand,
 * by life time or by a destroyer, and handed out again. Pools come either from the level manager,
 * which keeps one per template, or are built directly in a test. A poolable object finds its pool
 * during its first frame, so tests that expect it to return itself step the world once after Get.
 * Identity checks on the returned pointers tell reuse from a new copy.
 */
#include <gtest/gtest.h>

#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/ObjectPool.h"
#include "game/kit/runner/PoolSettings.h"
#include "game/kit/runner/PoolableObject.h"
#include "game/kit/runner/PoolableObjectDestroyer.h"
#include "support/TempDir.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::ExpectNear;
using kittest::kFrame;
using kittest::StepFrames;
using ZPEngine::Scripts::Pooling::ObjectPool;
using ZPEngine::Scripts::Pooling::PoolableObject;
using ZPEngine::Scripts::Pooling::PoolableObjectDestroyer;
using ZPEngine::Scripts::Pooling::PoolSettings;

namespace {

struct PoolTest : ::testing::Test {
    testsupport::TempDataFolder data;
    World world;
    GameObject& Template(const std::string& name) {
        GameObject& t = world.CreateObject(name);
        // Switched off so that the copies, not the template itself, take part in the test.
        t.SetActive(false);
        return t;
    }
    // Objects of the world named like the template's copies.
    size_t CopiesNamed(const std::string& name) const {
        size_t n = 0;
        // The name must match exactly, suffix included: the template "Crate" is not counted among
        // "Crate(Clone)".
        for (GameObject* root : world.Roots()) n += root->name() == name ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(PoolTest, ASettingThatMayNotExpandHandsOutNothingOnceThePoolIsEmpty) {
    // Set before the first hand-out, because that is when the pool is created and filled.
    LevelManager::Instance()->InitialObjectCount = 1;
    PoolSettings settings;
    settings.ObjectToPool = &Template("Crate");
    settings.PoolCanExpand = false;
    GameObject* one = settings.GetFromPool();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(settings.Pool(), nullptr);
    EXPECT_EQ(settings.GetFromPool(), nullptr);
    EXPECT_EQ(CopiesNamed("Crate(Clone)"), 1u) << "no copy is made";
    // The pool held a single copy, so after its return the next request must give back the same
    // pointer.
    settings.Pool()->Free(*one);
    EXPECT_EQ(settings.GetFromPool(), one);

    PoolSettings open;
    open.ObjectToPool = settings.ObjectToPool;
    open.Init();
    EXPECT_EQ(open.Pool(), settings.Pool()) << "the same template shares the hub's pool";
    // The shared pool is empty again here, as its one copy is out. Getting an object anyway shows
    // that permission to expand belongs to the setting, not to the pool.
    EXPECT_NE(open.GetFromPool(), nullptr);
}

TEST_F(PoolTest, SizeIsMeasuredOnEachActivationFromTheColliderElseTheRenderer) {
    GameObject& boxed = Template("Boxed");
    boxed.AddComponent<BoxCollider>().size = {1, 2, 3};
    boxed.AddComponent<MeshFilter>().mesh = MeshRef(std::string("Cube"));
    boxed.AddComponent<MeshRenderer>();
    boxed.AddComponent<PoolableObject>();
    // Doubling the scale gives the collider 2 x (1, 2, 3) = (2, 4, 6), whereas the cube mesh would
    // give (2, 2, 2), so the result tells which of them was measured.
    boxed.transform().SetLocalScale({2, 2, 2});
    GameObject& drawn = Template("Drawn");
    drawn.AddComponent<MeshFilter>().mesh = MeshRef(std::string("Cube"));
    drawn.AddComponent<MeshRenderer>();
    drawn.AddComponent<PoolableObject>();
    GameObject& bare = Template("Bare");
    bare.AddComponent<PoolableObject>();

    // Starting with no copies makes the first Get create one. These pools are local and go away
    // before the fixture's world does.
    ObjectPool boxes(boxed, 0), cubes(drawn, 0), bares(bare, 0);
    GameObject* b = boxes.Get();
    ExpectNear(b->GetComponent<PoolableObject>()->Size, {2, 4, 6});
    ExpectNear(cubes.Get()->GetComponent<PoolableObject>()->Size, {1, 1, 1});
    // Nothing to measure: the copy keeps the size it had.
    GameObject* plain = bares.Get();
    // A value that no measurement would produce: if it is still there after the next activation,
    // nothing has reset it.
    plain->GetComponent<PoolableObject>()->Size = {7, 7, 7};
    bares.Free(*plain);
    EXPECT_EQ(bares.Get(), plain);
    ExpectNear(plain->GetComponent<PoolableObject>()->Size, {7, 7, 7});

    // Rescaled while out, measured again at the next hand-out, before it is placed.
    b->transform().SetLocalScale({1, 1, 1});
    boxes.Free(*b);
    // The scale was 1 when the object was freed and is 3 now, so a size of 3 x (1, 2, 3) = (3, 6,
    // 9) can come only from measuring at the hand-out.
    b->transform().SetLocalScale({3, 3, 3});
    EXPECT_EQ(boxes.Get(), b);
    ExpectNear(b->GetComponent<PoolableObject>()->Size, {3, 6, 9});
}

namespace {
struct LifeTimeTest : PoolTest {
    // Fills the pool member and uses up one frame, which callers must include when they count
    // towards the life time.
    GameObject* SpawnWithLifeTime(float seconds) {
        GameObject& t = Template("Spark");
        t.AddComponent<PoolableObject>().LifeTime = seconds;
        pool = LevelManager::Instance()->GetOrAddPool(&t);
        GameObject* spark = pool->Get();
        world.Step(kFrame);  // its first frame finds the pool
        return spark;
    }
    ObjectPool* pool = nullptr;
};
}  // namespace

TEST_F(LifeTimeTest, APoolableObjectGoesBackAfterItsLifeTimeAndADeactivationCancelsThat) {
    GameObject* spark = SpawnWithLifeTime(0.5f);
    EXPECT_EQ(spark->GetComponent<PoolableObject>()->_objectPool, pool);
    // With the frame spent in the helper this makes 29, or 0.483 s, just under the half second.
    // Two more reach 31 frames, 0.517 s.
    StepFrames(world, 28);
    EXPECT_TRUE(spark->activeSelf());
    StepFrames(world, 2);
    EXPECT_FALSE(spark->activeSelf());
    ASSERT_FALSE(pool->FreeInstances.empty());
    EXPECT_EQ(pool->FreeInstances.back().get(), spark);

    // Out again, then deactivated by something else: the old return must not fire later.
    EXPECT_EQ(pool->Get(), spark);
    StepFrames(world, 10);
    spark->SetActive(false);
    spark->SetActive(true);  // a fresh activation: a fresh half second
    // By now 35 frames, 0.583 s, have passed since the hand-out, so the first timer would have
    // fired. The restarted one stands at 25 frames, 0.417 s, and runs out within the next six.
    StepFrames(world, 25);
    EXPECT_TRUE(spark->activeSelf());
    StepFrames(world, 6);
    EXPECT_FALSE(spark->activeSelf());
}

TEST_F(PoolTest, DestroyBeforeThePoolIsFoundDoesNothing) {
    GameObject& t = Template("Loose");
    auto& p = t.AddComponent<PoolableObject>();
    t.SetActive(true);
    // No step has run, so the object has not looked up its pool, and the call must leave it
    // active.
    p.Destroy();
    EXPECT_TRUE(t.activeSelf());
}

TEST_F(PoolTest, TheDestroyerReturnsWhatLeavesItsTriggerOrStopsTouchingIt) {
    GameObject& rock = Template("Rock");
    rock.AddComponent<BoxCollider>();
    rock.AddComponent<PoolableObject>();
    GameObject& solid = Template("Slab");
    solid.AddComponent<BoxCollider>();
    solid.AddComponent<Rigidbody>().isKinematic = true;
    solid.AddComponent<PoolableObject>();
    GameObject& other = Template("Cloud");
    other.AddComponent<BoxCollider>();

    GameObject& destroyer = world.CreateObject("Destroyer");
    auto& zone = destroyer.AddComponent<BoxCollider>();
    zone.isTrigger = true;
    // The zone and the wall reach 1 unit either side of their centres along z, so the shift of 5
    // further down takes the objects clear of them.
    zone.size = {10, 10, 2};
    GameObject& wall = world.CreateObject("Wall");
    wall.AddComponent<BoxCollider>().size = {10, 10, 2};
    // Far from the trigger zone, so the slab deals with the solid wall alone.
    wall.transform().SetPosition({0, 0, 100});
    destroyer.AddComponent<PoolableObjectDestroyer>();
    wall.AddComponent<PoolableObjectDestroyer>();

    ObjectPool* rocks = LevelManager::Instance()->GetOrAddPool(&rock);
    ObjectPool* slabs = LevelManager::Instance()->GetOrAddPool(&solid);
    GameObject* r = rocks->Get({0, 0, 0});
    GameObject* s = slabs->Get({0, 0, 100});
    GameObject& cloud = world.Instantiate(other);
    // The copy comes straight from the world and not from a pool, so the test has to activate it
    // itself.
    cloud.SetActive(true);
    StepFrames(world, 3);  // pools are found, contacts start in the fixed steps
    // The rock must still be out at this point, otherwise the later check could pass for a reason
    // other than leaving the trigger.
    ASSERT_TRUE(r->activeSelf());
    for (GameObject* o : {r, s, &cloud})
        o->transform().SetPosition(o->transform().Position() + Vector3{0, 0, 5});
    StepFrames(world, 3);
    EXPECT_FALSE(r->activeSelf()) << "left the trigger";
    EXPECT_FALSE(s->activeSelf()) << "stopped touching the solid";
    EXPECT_TRUE(cloud.activeSelf()) << "not poolable";
    ASSERT_FALSE(rocks->FreeInstances.empty());
    ASSERT_FALSE(slabs->FreeInstances.empty());
    // Being inactive is not enough: the object must also be back in the free list of its own pool.
    EXPECT_EQ(rocks->FreeInstances.back().get(), r);
    EXPECT_EQ(slabs->FreeInstances.back().get(), s);
}
