/*
 * Checks how a gradient turns a time into a colour, and how ParticleColor and a line renderer's
 * scene fields build on that. Colour keys and alpha keys are separate lists that are looked up
 * independently, so alpha can change while the colour stands still. Expected colours go through
 * ExpectColor, which allows for float rounding. The later tests cover copying, values picked by
 * time or by chance, and loading from JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Gradient.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

namespace {

void ExpectColor(Color actual, Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

}  // namespace

TEST(GradientTest, NewGradientIsOpaqueWhiteWithTwoKeysOfEachKind) {
    Gradient g;
    ASSERT_EQ(g.colorKeys().size(), 2u);
    ASSERT_EQ(g.alphaKeys().size(), 2u);
    EXPECT_EQ(g.colorKeys()[0], GradientColorKey(Color::White(), 0));
    EXPECT_EQ(g.colorKeys()[1], GradientColorKey(Color::White(), 1));
    EXPECT_EQ(g.alphaKeys()[1], GradientAlphaKey(1, 1));
    EXPECT_EQ(g.mode(), GradientMode::Blend);
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 5.0f}) ExpectColor(g.Evaluate(t), Color::White(), "default");
}

TEST(GradientTest, BlendIsLinearBetweenNeighboursAndClampedOutsideTheKeys) {
    // Colour from red at 0.2 to blue at 0.8; alpha from 1 at 0 to 0 at 1, with a dip to 0.2 at 0.5.
    Gradient g({{kRed, 0.2f}, {kBlue, 0.8f}}, {{1, 0}, {0.2f, 0.5f}, {0, 1}});
    // At 0.65 the colour is (0.65 - 0.2) / 0.6 = 0.75 of the way to blue, while alpha is 0.3 of
    // the way from 0.2 at 0.5 to 0 at 1, which gives 0.14. At 0.1 alpha is a fifth of the way from
    // 1 to 0.2, so 0.84.
    struct Case {
        float t;
        Color expected;
    } cases[] = {
        {-3.0f, {1, 0, 0, 1}},     // before every key: the first keys
        {0.1f, {1, 0, 0, 0.84f}},  // colour clamped to its first key, alpha still blending
        {0.2f, {1, 0, 0, 0.68f}},  // exactly on a colour key
        {0.5f, {0.5f, 0, 0.5f, 0.2f}}, {0.65f, {0.25f, 0, 0.75f, 0.14f}},
        {0.8f, {0, 0, 1, 0.08f}},      {0.9f, {0, 0, 1, 0.04f}},
        {7.0f, {0, 0, 1, 0}},  // after every key: the last keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.expected, "blend");
    }
}

TEST(GradientTest, FixedModeTakesTheFirstKeyWhoseTimeIsGreater) {
    Gradient g({{kRed, 0.25f}, {kGreen, 0.5f}, {kBlue, 1.0f}}, {{0.1f, 0.5f}, {0.9f, 1.0f}},
               GradientMode::Fixed);
    // The two lists change at different times. At 0.3 the first later colour key is green at 0.5
    // and the first later alpha key is 0.1, also at 0.5; at 0.5 both move on, to blue and 0.9.
    struct Case {
        float t;
        Color expected;
    } cases[] = {
        {-1.0f, {1, 0, 0, 0.1f}}, {0.0f, {1, 0, 0, 0.1f}}, {0.2499f, {1, 0, 0, 0.1f}},
        {0.25f, {0, 1, 0, 0.1f}},  // on a key's time: the next key
        {0.3f, {0, 1, 0, 0.1f}},  {0.5f, {0, 0, 1, 0.9f}}, {0.99f, {0, 0, 1, 0.9f}},
        {1.0f, {0, 0, 1, 0.9f}},  // on the last key: nothing greater, the last key
        {3.0f, {0, 0, 1, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.expected, "fixed");
    }
}

TEST(GradientTest, KeyOrderInTheListDoesNotMatterAndEqualTimesMakeAHardStep) {
    Gradient sorted({{kRed, 0}, {kGreen, 0.5f}, {kBlue, 1}}, {{1, 0}, {0, 1}});
    Gradient shuffled({{kBlue, 1}, {kRed, 0}, {kGreen, 0.5f}}, {{0, 1}, {1, 0}});
    for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f})
        ExpectColor(shuffled.Evaluate(t), sorted.Evaluate(t), "order");

    // Two keys share the time 0.5. Just below it both neighbours are red and just above it both
    // are blue, so nothing blends.
    Gradient step({{kRed, 0}, {kRed, 0.5f}, {kBlue, 0.5f}, {kBlue, 1}}, {{1, 0}});
    ExpectColor(step.Evaluate(0.499f), kRed, "just before the step");
    ExpectColor(step.Evaluate(0.501f), kBlue, "just after the step");
}

TEST(GradientTest, DegenerateInputsGiveDefinedColours) {
    Gradient empty({}, {});
    ExpectColor(empty.Evaluate(0.5f), Color::White(), "no keys: white, opaque");
    Gradient single({{kGreen, 0.7f}}, {{0.25f, 0.1f}});
    ExpectColor(single.Evaluate(0.0f), {0, 1, 0, 0.25f}, "one key before");
    ExpectColor(single.Evaluate(1.0f), {0, 1, 0, 0.25f}, "one key after");
    Gradient g({{kRed, 0}, {kBlue, 1}}, {{1, 0}, {0, 1}});
    // Comparisons with NaN are false, so a key search needs a rule for it: here it gives the key
    // at time 0, red with alpha 1.
    ExpectColor(g.Evaluate(std::numeric_limits<float>::quiet_NaN()), kRed, "NaN reads as time 0");
}

TEST(GradientTest, KeysAreCopiedInAndGradientsAreValues) {
    std::vector<GradientColorKey> colors{{kRed, 0}, {kBlue, 1}};
    std::vector<GradientAlphaKey> alphas{{1, 0}, {1, 1}};
    Gradient g;
    g.SetKeys(colors, alphas);
    colors[0].color = kGreen;  // the caller's arrays stay the caller's
    alphas.clear();
    ExpectColor(g.Evaluate(0), kRed, "after the caller changed its array");
    EXPECT_EQ(g.alphaKeys().size(), 2u);

    Gradient copy = g;  // what a renderer keeps when it is given a gradient
    g.SetColorKeys({{kGreen, 0}});
    g.SetMode(GradientMode::Fixed);
    ExpectColor(copy.Evaluate(0), kRed, "copy unchanged");
    EXPECT_EQ(copy.mode(), GradientMode::Blend);

    // Setting a gradient's keys from its own views is safe.
    copy.SetKeys(copy.colorKeys(), copy.alphaKeys());
    EXPECT_EQ(copy.colorKeys().size(), 2u);
}

// Evaluate takes a time first and a chance second; the mode decides which of them counts.
TEST(ParticleColorTest, EachModeEvaluatesItsOwnValues) {
    Gradient redToBlue({{kRed, 0}, {kBlue, 1}}, {{1, 0}, {1, 1}});
    Gradient greenOnly({{kGreen, 0}}, {{0.5f, 0}});

    ParticleColor single(kGreen);
    EXPECT_EQ(single.mode, ParticleColorMode::Color);
    ExpectColor(single.Evaluate(0.9f, 0.3f), kGreen, "single colour ignores time and chance");

    ParticleColor gradient(redToBlue);
    EXPECT_EQ(gradient.mode, ParticleColorMode::Gradient);
    ExpectColor(gradient.Evaluate(0.5f, 0.9f), {0.5f, 0, 0.5f, 1}, "gradient follows time");

    ParticleColor two(kRed, kBlue);
    EXPECT_EQ(two.mode, ParticleColorMode::TwoColors);
    ExpectColor(two.Evaluate(0.9f, 0.25f), {0.75f, 0, 0.25f, 1}, "two colours follow chance");

    ParticleColor twoGradients(greenOnly, redToBlue);
    EXPECT_EQ(twoGradients.mode, ParticleColorMode::TwoGradients);
    // At time 1 the first gradient gives green with alpha 0.5 and the second blue with alpha 1.
    // Chance 0.5 takes the middle of each channel, so alpha is 0.75.
    ExpectColor(twoGradients.Evaluate(1.0f, 0.5f), {0, 0.5f, 0.5f, 0.75f},
                "between both gradients at the time");

    ParticleColor random = gradient;
    // Changing the mode on a copy keeps the gradient and alters only what picks the point: chance
    // 1 gives the blue end although the time is 0.
    random.mode = ParticleColorMode::RandomColor;
    ExpectColor(random.Evaluate(0.0f, 1.0f), kBlue, "random colour picks a point of the gradient by chance");

    EXPECT_EQ(gradient.gradient(), redToBlue);
    EXPECT_EQ(two.color(), kBlue);
}

TEST(GradientTest, SceneFilesWriteGradientsByFieldNames) {
    World world;
    world.LoadSceneFromText(
        R"({"objects": [{"name": "Line", "components": [{"type": "LineRenderer", "fields": {
        "colorGradient": {"mode": "Fixed",
                          "colorKeys": [{"color": "#FF0000", "time": 0.5}, {"color": [0, 0, 1], "time": 1}],
                          "alphaKeys": [{"alpha": 0.5, "time": 0}]}}}]}]})",
        "gradient scene");
    auto* line = world.Find("Line")->GetComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->colorGradient().mode(), GradientMode::Fixed);
    // At 0.2 the first later colour key is red at 0.5, and at 0.7 it is blue at 1. No alpha key
    // lies after time 0, so the single one gives 0.5 at both.
    ExpectColor(line->colorGradient().Evaluate(0.2f), {1, 0, 0, 0.5f}, "first band");
    ExpectColor(line->colorGradient().Evaluate(0.7f), {0, 0, 1, 0.5f}, "second band");
}
