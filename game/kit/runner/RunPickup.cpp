#include "game/kit/runner/RunPickup.h"

#include "engine/Registry.h"
#include "game/kit/runner/CharacterController.h"
#include "game/kit/runner/RunTracker.h"

namespace ZPEngine::Scripts::PickableObjects {

void RunPickup::TriggerEnter(engine::GameObject& collidingObject) {
    // The same test the pick-up makes, asked first: taking it sends this object back to its pool.
    const bool taken = collidingObject.GetComponent<Characters::CharacterController>() != nullptr;
    PickableObject::TriggerEnter(collidingObject);
    if (!taken) return;
    if (auto* tracker = collidingObject.GetComponent<Characters::RunTracker>();
        tracker && tracker->isActiveAndEnabled())
        tracker->CoinTaken();
}

MUNCH_REGISTER_DERIVED(RunPickup, PickableObject);

}  // namespace ZPEngine::Scripts::PickableObjects
