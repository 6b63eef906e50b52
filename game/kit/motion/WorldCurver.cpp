#include "game/kit/motion/WorldCurver.h"

#include "engine/Registry.h"
#include "engine/Render.h"

namespace ZPEngine::Scripts::Helpers {

void WorldCurver::OnEnabled() {
    _curveStrengthId = engine::Shader::PropertyToID("_CurveStrength");
}

// Republished every frame, so a change of the setting shows in the next frame.
void WorldCurver::OnFrame() {
    engine::Shader::SetGlobalFloat(_curveStrengthId, CurveStrength);
}

MUNCH_REGISTER(WorldCurver);

}  // namespace ZPEngine::Scripts::Helpers
