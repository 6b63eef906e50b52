// Layer names are the process's: worlds on several threads define and look them up at once, and
// every thread must see one number per name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Layers.h"

TEST(Layers, OneNumberPerNameWhileThreadsDefineAndReadAtOnce) {
    constexpr int kThreads = 6, kNames = 8;
    auto name = [](int i) { return "ThreadedLayer" + std::to_string(i); };
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kNames, -2));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (int i = 0; i < kNames; ++i) {
                    // Each thread walks the names from its own start, so defining races reading.
                    const int n = (i + t) % kNames;
                    const int looked = engine::Layers::NameToLayer(name(n));
                    const int defined = engine::Layers::Define(name(n));
                    if (looked >= 0) {
                        EXPECT_EQ(looked, defined);
                    }
                    EXPECT_EQ(engine::Layers::LayerToName(defined), name(n));
                    seen[t][n] = defined;
                }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(engine::Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::Layers::LayerToName(-1), "");
    EXPECT_EQ(engine::Layers::LayerToName(32), "");
}

// In a child process: the table is the process's, and a full one would stay full for the tests after.
TEST(Layers, TheThirtyThirdNameIsRefused) {
    EXPECT_EXIT(
        {
            for (int i = 0; engine::Layers::LayerToName(31).empty(); ++i)
                engine::Layers::Define("Filler" + std::to_string(i));
            bool refused = false;
            try {
                engine::Layers::Define("OneTooMany");
            } catch (const std::runtime_error&) {
                refused = true;
            }
            std::exit(refused && engine::Layers::NameToLayer("OneTooMany") == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
