#pragma once
// Test tool: blends two gradients every frame with one of the two theme blends and shows the result
// on a trail swinging left and right; a second trail, 5 units higher, swings in step.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Gradient.h"
#include "engine/Render.h"

namespace Quorrin::LevelDesign {

class TestLerpGradient : public engine::Behaviour {
public:
    enum class LerpMethods { Lerp = 0, TransitionColor = 1 };

    engine::Ref<engine::TrailRenderer> m_Test;
    engine::Ref<engine::TrailRenderer> m_OtherTest;
    engine::Gradient m_A;
    engine::Gradient m_B;
    LerpMethods m_Method = LerpMethods::Lerp;
    engine::Color m_TransitionColor = engine::Color::White();
    float m_Lerp = 0;               // 0 shows m_A, 1 m_B
    float m_MovementAmplitude = 0;  // world units
    float m_MovementFreq = 0;       // radians per second
    // The blend result (not a designer field).
    engine::Gradient m_Gradient;

    void OnFirstFrame() override;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Quorrin::LevelDesign

template <>
struct engine::EnumNames<Quorrin::LevelDesign::TestLerpGradient::LerpMethods> {
    static const std::vector<std::string>* Get();
};
