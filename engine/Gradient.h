#pragma once
// Colour gradients and the particle colour setting.
//
// A gradient has colour keys (colour + time 0..1) and alpha keys (alpha + time), evaluated
// separately: the colour keys give r, g and b, the alpha keys give a. Times outside the keys are
// clamped to the first and last key. In Blend mode the value is linear between the two neighbouring
// keys; in Fixed mode it is the value of the first key whose time is greater than the time asked (so
// at exactly a key's time the next key's value shows; past the last key, the last key's), and colours
// step without blending. Keys need not be sorted; ties between equal times keep list order.
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"

namespace engine {

struct GradientColorKey {
    Color color = Color::White();  // the key's own alpha is kept but not evaluated
    float time = 0;

    constexpr GradientColorKey() = default;
    constexpr GradientColorKey(Color color_, float time_) : color(color_), time(time_) {}
    constexpr bool operator==(const GradientColorKey&) const = default;
    void Fields(FieldVisitor& v) {
        v("color", color);
        v("time", time);
    }
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;

    constexpr GradientAlphaKey() = default;
    constexpr GradientAlphaKey(float alpha_, float time_) : alpha(alpha_), time(time_) {}
    constexpr bool operator==(const GradientAlphaKey&) const = default;
    void Fields(FieldVisitor& v) {
        v("alpha", alpha);
        v("time", time);
    }
};

enum class GradientMode { Blend = 0, Fixed = 1 };

template <>
struct EnumNames<GradientMode> {
    static const std::vector<std::string>* Get();
};

class Gradient {
public:
    // Opaque white from end to end: white colour keys and alpha 1 at times 0 and 1, Blend mode.
    Gradient();
    Gradient(const std::vector<GradientColorKey>& colorKeys, const std::vector<GradientAlphaKey>& alphaKeys,
             GradientMode mode = GradientMode::Blend);

    // Read-only views of the keys; they stay valid until the keys are next set.
    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
    // Setting copies the given keys: the caller's arrays stay the caller's.
    void SetColorKeys(const std::vector<GradientColorKey>& keys) { colorKeys_ = keys; }
    void SetAlphaKeys(const std::vector<GradientAlphaKey>& keys) { alphaKeys_ = keys; }
    void SetKeys(const std::vector<GradientColorKey>& colorKeys,
                 const std::vector<GradientAlphaKey>& alphaKeys) {
        colorKeys_ = colorKeys;
        alphaKeys_ = alphaKeys;
    }
    GradientMode mode() const { return mode_; }
    void SetMode(GradientMode mode) { mode_ = mode; }

    // Without colour keys r, g, b are 1; without alpha keys a is 1.
    Color Evaluate(float time) const;

    bool operator==(const Gradient&) const = default;

    void Fields(FieldVisitor& v) {
        v("colorKeys", colorKeys_);
        v("alphaKeys", alphaKeys_);
        v("mode", mode_);
    }

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
    GradientMode mode_ = GradientMode::Blend;
};

// How a particle colour property is given: one colour, a gradient, a random pick between two colours
// or between two gradients, or a random point of a gradient.
enum class ParticleColorMode { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3, RandomColor = 4 };

template <>
struct EnumNames<ParticleColorMode> {
    static const std::vector<std::string>* Get();
};

struct ParticleColor {
    ParticleColorMode mode = ParticleColorMode::Color;
    Color colorMin = Color::White();
    Color colorMax = Color::White();  // the colour of the single-colour mode
    Gradient gradientMin;
    Gradient gradientMax;  // the gradient of the gradient and random-colour modes

    ParticleColor() = default;
    ParticleColor(Color color) : colorMax(color) {}
    ParticleColor(const Gradient& gradient) : mode(ParticleColorMode::Gradient), gradientMax(gradient) {}
    ParticleColor(Color min, Color max) : mode(ParticleColorMode::TwoColors), colorMin(min), colorMax(max) {}
    ParticleColor(const Gradient& min, const Gradient& max)
        : mode(ParticleColorMode::TwoGradients), gradientMin(min), gradientMax(max) {}

    Color color() const { return colorMax; }
    const Gradient& gradient() const { return gradientMax; }

    // The colour of one particle: `time` is where it is on the gradients (its life, its speed),
    // `random` its own random value in 0..1 for the two-value and random modes.
    Color Evaluate(float time, float random) const;

    bool operator==(const ParticleColor&) const = default;

    void Fields(FieldVisitor& v) {
        v("mode", mode);
        v("colorMin", colorMin);
        v("colorMax", colorMax);
        v("gradientMin", gradientMin);
        v("gradientMax", gradientMax);
    }
};

}  // namespace engine
