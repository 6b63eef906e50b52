#pragma once
// Publishes a curvature strength to every shader each frame, for shaders that bend the world.
#include "engine/Component.h"

namespace ZPEngine::Scripts::Helpers {

class WorldCurver : public engine::Behaviour {
public:
    // An inspector offers -0.1 .. 0.1.
    float CurveStrength = 0.01f;

    void Fields(engine::FieldVisitor& v) override { v("CurveStrength", CurveStrength); }

    void OnEnabled() override;
    void OnFrame() override;

private:
    int _curveStrengthId = 0;
};

}  // namespace ZPEngine::Scripts::Helpers
