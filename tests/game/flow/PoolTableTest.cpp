/*
 * Exercises the pool table kept by LevelManager and the ObjectPool entries in it. A template goes
 * into GetOrAddPool, which derives a key from a name and finds or makes the pool under that key;
 * the pool then hands out copies through Get and takes them back through Free. The later tests
 * follow the wider effects of a return: an emptied holder can be removed, and starting or stopping
 * a game returns what was handed out. Object removal is deferred, so the holder test steps the
 * world before it looks.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/kit/motion/Die.h"
#include "game/kit/runner/ObjectPool.h"
#include "game/kit/runner/PoolableObject.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Pooling::ObjectPool;
using ZPEngine::Scripts::Pooling::PoolableObject;

namespace {

struct PoolTableTest : ::testing::Test {
    // Declared before the world, so it is destroyed after it and the data folder outlasts the
    // objects in the world.
    testsupport::TempDataFolder data;
    World world;
    LevelManager* hub = nullptr;
    void SetUp() override { hub = LevelManager::Instance(); }
    GameObject& Template(const std::string& name) {
        GameObject& t = world.CreateObject(name);
        t.SetActive(false);
        return t;
    }
};

}  // namespace

TEST(PoolNames, NormalisationRemovesCloneSpacesAndFirstCopySuffix) {
    struct Case {
        const char* raw;
        const char* key;
    };
    // Just the suffix "(1)" is dropped: "Coin (1)" shares the key "Coin", while "Coin (2)" loses
    // its space and keeps a key of its own. "Rock (1)(Clone)" shows that both suffixes go when
    // they are stacked.
    for (auto c : std::vector<Case>{{"Coin(Clone)", "Coin"},
                                    {"Coin (1)", "Coin"},
                                    {"Coin", "Coin"},
                                    {"Coin (2)", "Coin(2)"},
                                    {"Big Coin", "BigCoin"},
                                    {"Rock (1)(Clone)", "Rock"},
                                    {"", ""}})
        EXPECT_EQ(LevelManager::NormalisePoolName(c.raw), c.key) << c.raw;
}

TEST_F(PoolTableTest, NamesThatNormaliseAlikeShareThePoolOfTheFirstTemplate) {
    GameObject& first = Template("Rock (1)");
    GameObject& second = Template("Rock(Clone)");
    ObjectPool* a = hub->GetOrAddPool(&first);
    ObjectPool* b = hub->GetOrAddPool(&second);
    EXPECT_EQ(a, b);
    // The second template is ignored once the key exists, so this pool keeps copying "Rock (1)".
    EXPECT_EQ(a->ObjectToPool.get(), &first);
    ASSERT_EQ(hub->_pools.size(), 1u);
    EXPECT_EQ(hub->_pools[0].first, "Rock");
}

TEST_F(PoolTableTest, EmptyNameUsesPoolNameOfTheTemplateOrItsOwnName) {
    GameObject& plain = Template("Gem Stone");
    EXPECT_EQ(hub->GetOrAddPool(&plain, ""), hub->GetOrAddPool(&plain));
    EXPECT_EQ(hub->_pools.back().first, "GemStone");

    GameObject& named = Template("Whatever");
    // PoolName on the template's PoolableObject wins over the object's own name and is normalised
    // in the same way.
    named.AddComponent<PoolableObject>().PoolName = "Coin Pool";
    hub->GetOrAddPool(&named);
    EXPECT_EQ(hub->_pools.back().first, "CoinPool");
    GameObject& explicitName = Template("Other");
    EXPECT_EQ(hub->GetOrAddPool(&explicitName, "Coin Pool"), hub->_pools.back().second.get());
}

TEST_F(PoolTableTest, NewPoolWithoutTemplateIsRefusedWithOneError) {
    LogCapture log;
    EXPECT_EQ(hub->GetOrAddPool(nullptr, "Nothing"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(hub->_pools.empty());
}

TEST_F(PoolTableTest, PoolHandsOutPreparedCopyThenMakesNewOnesAndFreeAllReturnsThem) {
    GameObject& coin = Template("Coin");
    // Must be set before the pool is made, because the prepared copies are created along with it.
    hub->InitialObjectCount = 1;
    ObjectPool* pool = hub->GetOrAddPool(&coin);
    ASSERT_EQ(pool->FreeInstances.size(), 1u);
    GameObject* prepared = pool->FreeInstances[0].get();
    EXPECT_FALSE(prepared->activeSelf());
    EXPECT_EQ(prepared->name(), "Coin(Clone)");

    GameObject* a = pool->Get({1, 2, 3});
    EXPECT_EQ(a, prepared);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->transform().Position(), (Vector3{1, 2, 3}));
    // The one prepared copy is already out, so this call has to create a second object.
    GameObject* b = pool->Get();
    EXPECT_NE(b, a);
    EXPECT_FALSE(pool->HasFreeInstance());

    hub->FreePools();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(pool->FreeInstances.size(), 2u);
    EXPECT_EQ(pool->_instances.size(), 2u);
    pool->Free(*a);
    EXPECT_EQ(pool->FreeInstances.size(), 2u) << "freeing twice changes nothing";
    EXPECT_EQ(pool->Get(), b) << "last returned, first handed out";
    // b is reused here, yet the size goes from 2 to 3: it is not a count of distinct objects.
    EXPECT_EQ(pool->_instances.size(), 3u);
}

TEST_F(PoolTableTest, FreeingTheLastChildOfARootHolderWithDieRemovesTheHolder) {
    GameObject& coin = Template("Coin");
    ObjectPool* pool = hub->GetOrAddPool(&coin);
    struct Case {
        const char* holder;
        bool withDie;
        bool removed;
    };
    // Removal needs the exact, case-sensitive name and a Die component together; the second and
    // third cases each lack one of them.
    for (auto c : std::vector<Case>{{"SegmentRoot", true, true}, {"segmentroot", true, false}, {"SegmentRoot", false, false}}) {
        GameObject& holder = world.CreateObject(c.holder);
        if (c.withDie) holder.AddComponent<Die>();
        Ref<GameObject> holderRef(holder);
        GameObject* first = pool->Get();
        GameObject* second = pool->Get();
        first->transform().SetParent(&holder.transform());
        second->transform().SetParent(&holder.transform());
        pool->Free(*first);
        // Gives a removal requested too early the chance to happen, so the next check means
        // something.
        world.Step(0.016f);
        EXPECT_TRUE(holderRef) << c.holder << ": a member is still there";
        pool->Free(*second);
        // The freed object is detached from its holder; as a child it would be removed together
        // with it.
        EXPECT_EQ(second->transform().Parent(), nullptr);
        world.Step(0.016f);
        EXPECT_EQ(!holderRef, c.removed) << c.holder << " with Die " << c.withDie;
    }
}

TEST_F(PoolTableTest, StartAndStopOfAGameReturnEveryPooledObject) {
    GameObject& coin = Template("Coin");
    ObjectPool* pool = hub->GetOrAddPool(&coin);
    auto& gm = world.CreateObject("gm").AddComponent<ZPEngine::Scripts::Managers::GameManager>();
    GameObject* a = pool->Get();
    gm.StartGame();
    EXPECT_FALSE(a->activeSelf());
    // StartGame already returned the object, so a fresh one must be out for the StopGame check to
    // prove anything.
    a = pool->Get();
    gm.StopGame();
    EXPECT_FALSE(a->activeSelf());
}
