/*
 * Tints, flattens and blends gradients. The methods that change a gradient build the new keys in
 * the shared buffers and pass them to SetKeys as the last step, which lets the target double as an
 * input. Blends return early with a plain copy at either end of the weight range, so the key
 * arithmetic runs only strictly between 0 and 1, or for NaN. SetupMinMaxGradient does not use the
 * buffers.
 */
#include "game/themes/ThemeUtils.h"

namespace Quorrin::LevelDesign {

using engine::Color;
using engine::Gradient;
using engine::GradientAlphaKey;
using engine::GradientColorKey;

namespace {

// Clamped to 0 .. 1 with comparisons only, so a NaN weight stays NaN as the arithmetic gives it.
float Clamp01(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

Color Blend(Color a, Color b, float t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a)};
}

// Each key of `g` at its own time, moved by `s` from its own colour toward `c` or, `fromC`, from `c`
// toward its own.
void BlendKeys(const Gradient& g, Color c, float s, bool fromC, std::vector<GradientColorKey>& colors,
               std::vector<GradientAlphaKey>& alphas) {
    // Key counts follow g, so the result has as many keys as the gradient being faded.
    colors = std::vector<GradientColorKey>(g.colorKeys().size());
    alphas = std::vector<GradientAlphaKey>(g.alphaKeys().size());
    for (size_t i = 0; i < colors.size(); ++i) {
        const GradientColorKey& k = g.colorKeys()[i];
        colors[i] = GradientColorKey(fromC ? Blend(c, k.color, s) : Blend(k.color, c, s), k.time);
    }
    for (size_t i = 0; i < alphas.size(); ++i) {
        const GradientAlphaKey& k = g.alphaKeys()[i];
        // Swapping the ends instead of the weight lets s rise in both directions. With key alpha
        // 1, c.a 0 and s 0.25, fading toward c gives 0.75 and fading from c gives 0.25.
        const float from = fromC ? c.a : k.alpha, to = fromC ? k.alpha : c.a;
        alphas[i] = GradientAlphaKey(from + s * (to - from), k.time);
    }
}

void CopyInto(Gradient& target, const Gradient& source) {
    // Without this, SetKeys would be given the target's own key arrays as its source.
    if (&target == &source) return;
    target.SetKeys(source.colorKeys(), source.alphaKeys());
    target.SetMode(source.mode());
}

}  // namespace

void ThemeUtils::MultiplyGradient(Gradient& _Gradient, Color _Color) {
    // assign() keeps the arrays' storage when the lengths fit.
    m_ColorKeysBuffer.assign(_Gradient.colorKeys().begin(), _Gradient.colorKeys().end());
    m_AlphaKeysBuffer.assign(_Gradient.alphaKeys().begin(), _Gradient.alphaKeys().end());
    for (GradientColorKey& key : m_ColorKeysBuffer) key.color = key.color * _Color;
    // Alpha keys scale separately from colour keys: an alpha key of 0.5 with _Color.a 0.5 becomes
    // 0.25.
    for (GradientAlphaKey& key : m_AlphaKeysBuffer) key.alpha *= _Color.a;
    _Gradient.SetKeys(m_ColorKeysBuffer, m_AlphaKeysBuffer);
}

void ThemeUtils::SetGradientToColor(Gradient& _Gradient, Color _Color) {
    // Old contents may remain after the resize; both entries are overwritten below.
    m_ColorKeysBuffer.resize(2);
    // The alpha keys are copied out first because SetKeys replaces both key sets together.
    m_AlphaKeysBuffer.assign(_Gradient.alphaKeys().begin(), _Gradient.alphaKeys().end());
    for (GradientAlphaKey& key : m_AlphaKeysBuffer) key.alpha *= _Color.a;
    m_ColorKeysBuffer[0] = GradientColorKey(_Color, 0.0f);
    m_ColorKeysBuffer[1] = GradientColorKey(_Color, 1.0f);
    _Gradient.SetKeys(m_ColorKeysBuffer, m_AlphaKeysBuffer);
}

void ThemeUtils::LerpGradient(Gradient& _Target, const Gradient& _A, const Gradient& _B, float _T) {
    if (_T <= 0.0f) {
        CopyInto(_Target, _A);
        return;
    }
    if (_T >= 1.0f) {
        CopyInto(_Target, _B);
        return;
    }
    // Inputs may have different key counts and times, so both are sampled at eight common times.
    // Original keys that fall between samples are not kept exactly.
    m_ColorKeysBuffer = std::vector<GradientColorKey>(8);
    m_AlphaKeysBuffer = std::vector<GradientAlphaKey>(8);
    float t = Clamp01(_T);
    for (int i = 0; i < 8; ++i) {
        // Dividing by 7 rather than 8 puts the first sample at 0 and the last at exactly 1.
        float time = static_cast<float>(i) / 7.0f;
        Color ca = _A.Evaluate(time);
        Color cb = _B.Evaluate(time);
        m_ColorKeysBuffer[static_cast<size_t>(i)] = GradientColorKey(Blend(ca, cb, t), time);
        m_AlphaKeysBuffer[static_cast<size_t>(i)] = GradientAlphaKey(ca.a + t * (cb.a - ca.a), time);
    }
    // Both gradients have been sampled by now, so writing to a target that is also _A or _B cannot
    // disturb the blend.
    _Target.SetMode(_T <= 0.5f ? _A.mode() : _B.mode());
    _Target.SetKeys(m_ColorKeysBuffer, m_AlphaKeysBuffer);
}

void ThemeUtils::LerpGradientAdditive(Gradient& _Target, const Gradient& _A, const Gradient& _B, float _T,
                                      Color _TransitionColor) {
    if (_T <= 0.0f) {
        CopyInto(_Target, _A);
        return;
    }
    if (_T >= 1.0f) {
        CopyInto(_Target, _B);
        return;
    }
    const Color c = _TransitionColor;
    if (_T < 0.5f) {
        // At _T 0.25 the weight is 0.5, so a red of 1 in _A with a transition red of 0 gives 0.5.
        // The weight nears 1 as _T nears 0.5, where the other half takes over from the same
        // colour.
        BlendKeys(_A, c, Clamp01(2.0f * _T), false, m_ColorKeysBuffer, m_AlphaKeysBuffer);
    } else if (_T > 0.5f) {
        // The weight restarts at 0 here: _T 0.75 gives 0.5, halfway from the transition colour to
        // _B's keys.
        BlendKeys(_B, c, Clamp01(2.0f * (_T - 0.5f)), true, m_ColorKeysBuffer, m_AlphaKeysBuffer);
    } else {
        // Exactly 0.5 (a NaN weight lands here too and gives the transition colour).
        m_ColorKeysBuffer = {GradientColorKey(c, 0.0f), GradientColorKey(c, 1.0f)};
        m_AlphaKeysBuffer = {GradientAlphaKey(c.a, 0.0f), GradientAlphaKey(c.a, 1.0f)};
    }
    _Target.SetMode(_T <= 0.5f ? _A.mode() : _B.mode());
    _Target.SetKeys(m_ColorKeysBuffer, m_AlphaKeysBuffer);
}

engine::ParticleColor ThemeUtils::SetupMinMaxGradient(const engine::ParticleColor& _Target,
                                                      const Gradient& _A, const Gradient& _B) {
    using engine::ParticleColorMode;
    // Only the mode of _Target matters in the handled cases; its old colours are dropped. Plain
    // colour modes are turned into gradient settings too, so they can show _A and _B.
    switch (_Target.mode) {
        case ParticleColorMode::Color:
        case ParticleColorMode::Gradient:
            return engine::ParticleColor(_A);
        case ParticleColorMode::TwoColors:
        case ParticleColorMode::TwoGradients:
            return engine::ParticleColor(_A, _B);
        default:
            return _Target;
    }
}

}  // namespace Quorrin::LevelDesign
