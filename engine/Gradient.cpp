#include "engine/Gradient.h"

#include <cmath>

namespace engine {

const std::vector<std::string>* EnumNames<GradientMode>::Get() {
    static const std::vector<std::string> names{"Blend", "Fixed"};
    return &names;
}

const std::vector<std::string>* EnumNames<ParticleColorMode>::Get() {
    static const std::vector<std::string> names{"Color", "Gradient", "TwoColors", "TwoGradients",
                                                "RandomColor"};
    return &names;
}

Gradient::Gradient()
    : colorKeys_{{Color::White(), 0.0f}, {Color::White(), 1.0f}}, alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

Gradient::Gradient(const std::vector<GradientColorKey>& colorKeys,
                   const std::vector<GradientAlphaKey>& alphaKeys, GradientMode mode)
    : colorKeys_(colorKeys), alphaKeys_(alphaKeys), mode_(mode) {}

namespace {

// One channel set of a gradient at time t. `Value` is Color for colour keys and float for alpha keys.
// The search is linear and order-free: gradients have a handful of keys.
template <class Key, class Value, class Get, class Mix>
Value EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value none, Get get, Mix mix) {
    if (keys.empty()) return none;
    if (std::isnan(t)) t = 0.0f;
    if (mode == GradientMode::Fixed) {
        // The first key (smallest time, earliest in the list on ties) whose time is greater than t;
        // past the last key, the last one (the latest in the list on ties).
        const Key* next = nullptr;
        const Key* last = &keys.front();
        for (const Key& k : keys) {
            if (k.time > t && (!next || k.time < next->time)) next = &k;
            if (k.time >= last->time) last = &k;
        }
        return get(next ? *next : *last);
    }
    // Blend: the neighbours around t. Among keys of equal time the lower neighbour is the latest in
    // the list and the upper one the earliest, so two keys at one time make a hard step.
    const Key* lo = nullptr;
    const Key* hi = nullptr;
    for (const Key& k : keys) {
        if (k.time <= t && (!lo || k.time >= lo->time)) lo = &k;
        if (k.time >= t && (!hi || k.time < hi->time)) hi = &k;
    }
    if (!lo) return get(*hi);  // before the first key
    if (!hi) return get(*lo);  // after the last key
    if (hi->time <= lo->time) return get(*lo);
    return mix(get(*lo), get(*hi), (t - lo->time) / (hi->time - lo->time));
}

}  // namespace

Color Gradient::Evaluate(float time) const {
    Color rgb = EvaluateKeys(
        colorKeys_, time, mode_, Color::White(), [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float f) { return Color::Lerp(a, b, f); });
    float alpha = EvaluateKeys(
        alphaKeys_, time, mode_, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float f) { return Mathf::Lerp(a, b, f); });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

Color ParticleColor::Evaluate(float time, float random) const {
    switch (mode) {
        case ParticleColorMode::Color:
            return colorMax;
        case ParticleColorMode::Gradient:
            return gradientMax.Evaluate(time);
        case ParticleColorMode::TwoColors:
            return Color::Lerp(colorMin, colorMax, random);
        case ParticleColorMode::TwoGradients:
            return Color::Lerp(gradientMin.Evaluate(time), gradientMax.Evaluate(time), random);
        case ParticleColorMode::RandomColor:
            return gradientMax.Evaluate(random);
    }
    return colorMax;
}

}  // namespace engine
