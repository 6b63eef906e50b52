#pragma once
// A pick-up that counts for the run: when the runner takes it, the RunTracker on the runner (if
// any) counts one coin. Everything else is the plain pick-up's.
#include "game/kit/runner/PickableObject.h"

namespace ZPEngine::Scripts::PickableObjects {

class RunPickup : public PickableObject {
protected:
    void TriggerEnter(engine::GameObject& collidingObject) override;
};

}  // namespace ZPEngine::Scripts::PickableObjects
