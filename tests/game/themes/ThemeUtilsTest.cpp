/*
 * Pins down how gradients are blended, tinted and flattened, and how a particle colour takes them
 * over. The two sample gradients differ in mode, key times and key counts (three colour and two
 * alpha keys against two and three), so a result shows which input its keys and mode came from.
 * The blending helpers write into a target that may also be an input, the tinting helpers change
 * the gradient passed in, and the particle setup returns a new value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/themes/ThemeUtils.h"

using namespace engine;
using Quorrin::LevelDesign::ThemeUtils;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Red to blue in Blend mode with a fade in alpha; three colour keys.
Gradient RedToBlue() {
    // Keys are written value first, then time: alpha falls from 1 at time 0 to 0.25 at time 1.
    return Gradient({{kRed, 0}, {{0.5f, 0, 0.5f, 1}, 0.4f}, {kBlue, 1}}, {{1, 0}, {0.25f, 1}},
                    GradientMode::Blend);
}
// Two green keys at odd times in Fixed mode.
Gradient GreenSteps() {
    // No colour key sits at 0 or 1, so a result that moved or resampled the keys would not match.
    return Gradient({{{0, 1, 0, 1}, 0.2f}, {{0, 0.5f, 0, 1}, 0.9f}}, {{0.5f, 0.3f}, {1, 0.6f}, {0, 1}},
                    GradientMode::Fixed);
}

// Compares channel by channel with a small tolerance, because interpolated values carry rounding
// error.
void ExpectColorNear(Color a, Color b, const char* what) {
    EXPECT_NEAR(a.r, b.r, 1e-6f) << what;
    EXPECT_NEAR(a.g, b.g, 1e-6f) << what;
    EXPECT_NEAR(a.b, b.b, 1e-6f) << what;
    EXPECT_NEAR(a.a, b.a, 1e-6f) << what;
}

}  // namespace

// Positions outside 0 to 1 count as the nearer end: -3 gives A and 7 gives B. The input's own keys
// are kept there, not resampled to eight.
TEST(GradientLerp, TheEndsAreExactCopiesModeIncluded) {
    Gradient target;
    ThemeUtils::LerpGradient(target, RedToBlue(), GreenSteps(), 0);
    EXPECT_EQ(target, RedToBlue());
    ThemeUtils::LerpGradient(target, RedToBlue(), GreenSteps(), -3);
    EXPECT_EQ(target, RedToBlue());
    ThemeUtils::LerpGradient(target, RedToBlue(), GreenSteps(), 1);
    EXPECT_EQ(target, GreenSteps());
    ThemeUtils::LerpGradient(target, RedToBlue(), GreenSteps(), 7);
    EXPECT_EQ(target, GreenSteps());
}

TEST(GradientLerp, BetweenTheEndsEightKeysAtSevenths) {
    // Both inputs are constant over time, so one expected value serves for the eight keys: at 0.25
    // red is 0.75, blue is 0.25 and alpha is 1 * 0.75 + 0 * 0.25 = 0.75. The colour keys carry
    // that alpha too, although kRed and kBlue are both opaque.
    Gradient a({{kRed, 0}, {kRed, 1}}, {{1, 0}, {1, 1}});
    Gradient b({{kBlue, 0}, {kBlue, 1}}, {{0, 0}, {0, 1}}, GradientMode::Fixed);
    Gradient target;
    ThemeUtils::LerpGradient(target, a, b, 0.25f);
    ASSERT_EQ(target.colorKeys().size(), 8u);
    ASSERT_EQ(target.alphaKeys().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        float time = static_cast<float>(i) / 7.0f;
        EXPECT_EQ(target.colorKeys()[i].time, time);
        EXPECT_EQ(target.alphaKeys()[i].time, time);
        ExpectColorNear(target.colorKeys()[i].color, {0.75f, 0, 0.25f, 0.75f}, "colour key");
        EXPECT_FLOAT_EQ(target.alphaKeys()[i].alpha, 0.75f);
    }
    EXPECT_EQ(target.mode(), GradientMode::Blend);
    ThemeUtils::LerpGradient(target, a, b, 0.5f);
    EXPECT_EQ(target.mode(), GradientMode::Blend) << "0.5 still takes A's mode";
    // The literal lands on a float just above 0.5, which is enough to switch to B's mode.
    ThemeUtils::LerpGradient(target, a, b, 0.5000001f);
    EXPECT_EQ(target.mode(), GradientMode::Fixed);
}

TEST(GradientLerp, TheTargetMayBeOneOfTheInputs) {
    Gradient a = RedToBlue();
    Gradient b = GreenSteps();
    Gradient expected;
    ThemeUtils::LerpGradient(expected, a, b, 0.3f);
    ThemeUtils::LerpGradient(a, a, b, 0.3f);
    EXPECT_EQ(a, expected);
    // The aliased call above overwrote a. At 0.7 the additive blend works from B's keys, so using
    // b as the target covers the input that is read while being written.
    a = RedToBlue();
    ThemeUtils::LerpGradientAdditive(expected, a, b, 0.7f, kRed);
    ThemeUtils::LerpGradientAdditive(b, a, b, 0.7f, kRed);
    EXPECT_EQ(b, expected);
}

TEST(GradientLerpAdditive, HalvesFadeThroughTheTransitionColour) {
    const Color white = Color::White();
    const Gradient a = RedToBlue(), b = GreenSteps();
    Gradient target;

    // At 0.25 the fade from A to the transition colour is half done, so a channel becomes the mean
    // of its own value and white's 1.
    ThemeUtils::LerpGradientAdditive(target, a, b, 0.25f, white);
    ASSERT_EQ(target.colorKeys().size(), a.colorKeys().size());
    ASSERT_EQ(target.alphaKeys().size(), a.alphaKeys().size());
    for (size_t i = 0; i < a.colorKeys().size(); ++i) {
        EXPECT_EQ(target.colorKeys()[i].time, a.colorKeys()[i].time);
        Color k = a.colorKeys()[i].color;
        ExpectColorNear(target.colorKeys()[i].color,
                        {(k.r + 1) / 2, (k.g + 1) / 2, (k.b + 1) / 2, (k.a + 1) / 2}, "first half");
    }
    EXPECT_FLOAT_EQ(target.alphaKeys()[1].alpha, (0.25f + 1) / 2);
    EXPECT_EQ(target.mode(), a.mode());

    ThemeUtils::LerpGradientAdditive(target, a, b, 0.75f, white);
    ASSERT_EQ(target.colorKeys().size(), b.colorKeys().size());
    ASSERT_EQ(target.alphaKeys().size(), b.alphaKeys().size());
    for (size_t i = 0; i < b.colorKeys().size(); ++i) {
        EXPECT_EQ(target.colorKeys()[i].time, b.colorKeys()[i].time);
        Color k = b.colorKeys()[i].color;
        ExpectColorNear(target.colorKeys()[i].color,
                        {(k.r + 1) / 2, (k.g + 1) / 2, (k.b + 1) / 2, (k.a + 1) / 2}, "second half");
    }
    for (size_t i = 0; i < b.alphaKeys().size(); ++i) {
        EXPECT_EQ(target.alphaKeys()[i].time, b.alphaKeys()[i].time);
        EXPECT_FLOAT_EQ(target.alphaKeys()[i].alpha, (b.alphaKeys()[i].alpha + 1) / 2);
    }
    EXPECT_EQ(target.mode(), GradientMode::Fixed);

    const Color half{0.2f, 0.4f, 0.6f, 0.5f};
    // Exactly halfway, neither input's keys remain: the result is flat, and its alpha keys take
    // the transition colour's own alpha, 0.5.
    ThemeUtils::LerpGradientAdditive(target, a, b, 0.5f, half);
    EXPECT_EQ(target, Gradient({{half, 0}, {half, 1}}, {{0.5f, 0}, {0.5f, 1}}, GradientMode::Blend));
    ThemeUtils::LerpGradientAdditive(target, a, b, 0, half);
    EXPECT_EQ(target, a);
    ThemeUtils::LerpGradientAdditive(target, a, b, 1, half);
    EXPECT_EQ(target, b);
}

TEST(GradientTint, MultiplyScalesEveryKeyAndWhiteChangesNothing) {
    Gradient g = RedToBlue();
    ThemeUtils::MultiplyGradient(g, Color::White());
    EXPECT_EQ(g, RedToBlue());
    // Colour keys are scaled in all four channels, alpha keys by the tint's alpha: 0.25 * 0.5 =
    // 0.125. Factors of 0.5 and 1 lose no precision here, so exact comparison holds.
    ThemeUtils::MultiplyGradient(g, {0.5f, 1, 0.5f, 0.5f});
    ASSERT_EQ(g.colorKeys().size(), 3u);
    EXPECT_EQ(g.colorKeys()[0], GradientColorKey({0.5f, 0, 0, 0.5f}, 0));
    EXPECT_EQ(g.colorKeys()[1], GradientColorKey({0.25f, 0, 0.25f, 0.5f}, 0.4f));
    EXPECT_EQ(g.alphaKeys()[1], GradientAlphaKey(0.125f, 1));
    EXPECT_EQ(g.mode(), GradientMode::Blend);
    Gradient steps = GreenSteps();
    ThemeUtils::MultiplyGradient(steps, Color::White());
    EXPECT_EQ(steps, GreenSteps()) << "other key counts: the buffers are resized";
}

TEST(GradientTint, SetToColourKeepsTheAlphaShapeScaledByTheColoursAlpha) {
    Gradient g = GreenSteps();
    const Color c{1, 0.5f, 0, 0.5f};
    // The alpha keys keep their times while their values are halved: 0.5 becomes 0.25, 1 becomes
    // 0.5 and 0 stays 0.
    ThemeUtils::SetGradientToColor(g, c);
    EXPECT_EQ(g.colorKeys(), (std::vector<GradientColorKey>{{c, 0}, {c, 1}}));
    EXPECT_EQ(g.alphaKeys(), (std::vector<GradientAlphaKey>{{0.25f, 0.3f}, {0.5f, 0.6f}, {0, 1}}));
    EXPECT_EQ(g.mode(), GradientMode::Fixed);
}

TEST(ParticleColourSetup, TheModeOfTheTargetDecidesTheResult) {
    const Gradient a = RedToBlue(), b = GreenSteps();
    struct Case {
        ParticleColor target;
        ParticleColor expected;
    };
    // Holds the same gradient as the second case below and differs in mode, which shows that the
    // mode decides and not the contents.
    ParticleColor random(b);
    random.mode = ParticleColorMode::RandomColor;
    // A target with one colour or one gradient takes a, one with two takes both a and b, and
    // RandomColor comes back unchanged.
    const Case cases[] = {
        {ParticleColor(kRed), ParticleColor(a)},
        {ParticleColor(b), ParticleColor(a)},
        {ParticleColor(kRed, kBlue), ParticleColor(a, b)},
        {ParticleColor(b, b), ParticleColor(a, b)},
        {random, random},
    };
    for (const Case& c : cases) {
        ParticleColor result = ThemeUtils::SetupMinMaxGradient(c.target, a, b);
        EXPECT_EQ(result, c.expected) << static_cast<int>(c.target.mode);
    }
    EXPECT_EQ(ThemeUtils::SetupMinMaxGradient(ParticleColor(kRed, kBlue), a, b).mode,
              ParticleColorMode::TwoGradients);
}
