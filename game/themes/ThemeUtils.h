#pragma once
// Gradient arithmetic of the theme system: tint a gradient, flatten it to one colour keeping its
// alpha shape, blend two gradients (directly or through a transition colour), and turn gradients
// into a particle colour setting that respects the setting's mode.
//
// The target of a blend may be one of its inputs: every key is computed before the target is
// written. The scratch key arrays are shared by every call, so this is for the main thread only.
#include <vector>

#include "engine/Gradient.h"
#include "engine/Math.h"

namespace Quorrin::LevelDesign {

class ThemeUtils {
public:
    ThemeUtils() = delete;

    // Every colour key times _Color channel by channel (the key's own alpha too), every alpha key
    // times _Color.a. Times and blend mode stay.
    static void MultiplyGradient(engine::Gradient& _Gradient, engine::Color _Color);
    // Two colour keys of _Color at times 0 and 1; the alpha keys keep their number and times, each
    // scaled by _Color.a. The blend mode stays.
    static void SetGradientToColor(engine::Gradient& _Gradient, engine::Color _Color);
    // _T <= 0 or >= 1: an exact copy of _A or _B (mode included). Between: 8 colour and 8 alpha keys
    // at times i/7, each the blend of the two gradients evaluated there; mode of _A up to 0.5, then _B's.
    static void LerpGradient(engine::Gradient& _Target, const engine::Gradient& _A,
                             const engine::Gradient& _B, float _T);
    // Below 0.5: _A's keys faded towards _TransitionColor (s = 2 _T); exactly 0.5: two keys of the
    // transition colour; above: from the transition colour to _B's keys (s = 2 (_T - 0.5)).
    static void LerpGradientAdditive(engine::Gradient& _Target, const engine::Gradient& _A,
                                     const engine::Gradient& _B, float _T, engine::Color _TransitionColor);
    // Single colour or gradient mode: a gradient setting of _A. Two colours or two gradients: a
    // two-gradients setting of _A and _B. Random colour: _Target as it is.
    static engine::ParticleColor SetupMinMaxGradient(const engine::ParticleColor& _Target,
                                                     const engine::Gradient& _A, const engine::Gradient& _B);

    // Reused while the key counts fit (tint and flatten); the blends make fresh ones.
    static inline thread_local std::vector<engine::GradientColorKey> m_ColorKeysBuffer;
    static inline thread_local std::vector<engine::GradientAlphaKey> m_AlphaKeysBuffer;
};

}  // namespace Quorrin::LevelDesign
