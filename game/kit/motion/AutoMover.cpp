#include "game/kit/motion/AutoMover.h"

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace ZPEngine::Scripts::Helpers {

void AutoMover::Move() {
    float dt = world().DeltaTime();
    _movement = Direction * (Speed / 10.0f) * dt;
    transform().Translate(_movement, ToEngine(MovementSpace));
    // The new speed applies from the next frame.
    Speed += Acceleration * dt;
}

MUNCH_REGISTER(AutoMover, ops.Add("Move", &AutoMover::Move));

}  // namespace ZPEngine::Scripts::Helpers
