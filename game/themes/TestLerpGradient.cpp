/*
 * Recomputes a gradient blend every frame and hands it to one trail, while both trails are moved
 * along the same sine path. m_Gradient is the buffer between the blend and the trail, and either
 * trail may be left unset.
 */
#include "game/themes/TestLerpGradient.h"

#include <cmath>

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "game/themes/ThemeUtils.h"

namespace Quorrin::LevelDesign {

void TestLerpGradient::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("m_Test", m_Test);
    v("m_OtherTest", m_OtherTest);
    v("m_A", m_A);
    v("m_B", m_B);
    v("m_Method", m_Method);
    v("m_TransitionColor", m_TransitionColor);
    v("m_Lerp", m_Lerp);
    v("m_MovementAmplitude", m_MovementAmplitude);
    v("m_MovementFreq", m_MovementFreq);
}

void TestLerpGradient::OnFirstFrame() {
    // Taken before any blend has run: the second trail keeps the default gradient from then on.
    if (m_OtherTest) m_OtherTest->SetColorGradient(m_Gradient);
}

void TestLerpGradient::OnFrame() {
    if (m_Method == LerpMethods::TransitionColor)
        ThemeUtils::LerpGradientAdditive(m_Gradient, m_A, m_B, m_Lerp, m_TransitionColor);
    else
        ThemeUtils::LerpGradient(m_Gradient, m_A, m_B, m_Lerp);
    const float t = static_cast<float>(world().Time());
    // With a frequency of 2 and an amplitude of 3, time 0.785 gives sin(1.57) * 3, so x is about
    // 3.
    const engine::Vector3 swing =
        engine::Vector3(1, 0, 0) * (std::sin(t * m_MovementFreq) * m_MovementAmplitude);
    if (m_Test) {
        m_Test->SetColorGradient(m_Gradient);
        // This replaces the trail's position, so the swing centres on x = 0 and not on where the
        // trail was placed.
        m_Test->transform().SetPosition(swing);
    }
    if (m_OtherTest) m_OtherTest->transform().SetPosition(engine::Vector3(0, 1, 0) * 5.0f + swing);
}

MUNCH_REGISTER(TestLerpGradient);

}  // namespace Quorrin::LevelDesign

const std::vector<std::string>*
engine::EnumNames<Quorrin::LevelDesign::TestLerpGradient::LerpMethods>::Get() {
    static const std::vector<std::string> names{"Lerp", "TransitionColor"};
    return &names;
}
