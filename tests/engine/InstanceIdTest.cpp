// Instance ids are unique in the process, whichever worlds and threads make the objects.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/World.h"

TEST(InstanceId, UniqueAcrossWorldsOnManyThreadsAndRisingWithinOne) {
    constexpr int kThreads = 4, kObjects = 5000;  // more objects than a thread's block of ids
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            engine::World world;
            world.MakeCurrent();
            for (int i = 0; i < kObjects; ++i) {
                engine::GameObject& o = world.CreateObject();
                ids[t].push_back(o.InstanceId());
                if (i % 3 == 0) world.DestroyImmediate(o);  // a destroyed object's id is not reused
            }
        });
    for (std::thread& t : threads) t.join();
    std::set<uint64_t> all;
    for (const auto& list : ids) {
        for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1], list[i]) << "in creation order";
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kObjects));
    EXPECT_EQ(all.count(0), 0u);
}
