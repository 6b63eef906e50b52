// The example a newcomer copies: its scene loads, its hoppers hop at their designed pace and height,
// and its operations work when called by name as a scene button would.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "examples/hopper/Hopper.h"

using namespace engine;

namespace {

TEST(HopperExample, HopsAtTheDesignedPaceAndHeight) {
    World world;
    world.LoadScene(std::string(MUNCH_EXAMPLES_DIR) + "/hopper/Hopper.json");
    auto* slow = world.Find("Slow")->GetComponent<examples::Hopper>();
    auto* quick = world.Find("Quick")->GetComponent<examples::Hopper>();
    ASSERT_TRUE(slow && quick);

    float slowPeak = 0, quickPeak = 0;
    for (int frame = 0; frame < 150; ++frame) {  // two and a half seconds at 60 frames a second
        world.Step(1.0f / 60.0f);
        slowPeak = std::max(slowPeak, slow->transform().Position().y);
        quickPeak = std::max(quickPeak, quick->transform().Position().y);
    }
    // Hopping starts in the first frame (at 1/60 s) and each hop ends in the first frame at or after
    // its period: the one-second hopper lands twice, the quarter-second one nine times.
    EXPECT_EQ(slow->hops, 2);
    EXPECT_EQ(quick->hops, 9);
    EXPECT_NEAR(slowPeak, 0.5f, 0.01f);
    EXPECT_NEAR(quickPeak, 2.0f, 0.05f);
}

TEST(HopperExample, StopByNameLandsItWhereItStarted) {
    World world;
    world.LoadScene(std::string(MUNCH_EXAMPLES_DIR) + "/hopper/Hopper.json");
    auto* quick = world.Find("Quick")->GetComponent<examples::Hopper>();
    for (int frame = 0; frame < 7; ++frame) world.Step(1.0f / 60.0f);
    ASSERT_GT(quick->transform().Position().y, 0.5f);

    const Operation* stop = TypeRegistry::Get().FindOperation(*quick, "Stop");
    ASSERT_NE(stop, nullptr);
    stop->call(*quick, {});
    int hops = quick->hops;
    for (int frame = 0; frame < 60; ++frame) world.Step(1.0f / 60.0f);
    EXPECT_EQ(quick->hops, hops);
    EXPECT_FLOAT_EQ(quick->transform().Position().y, 0.0f);
}

}  // namespace
