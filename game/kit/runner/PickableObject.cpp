/*
 * The trigger callback hands the other object to the virtual TriggerEnter, where a derived pick-up
 * can add its own step. Objects without a CharacterController change nothing; for a runner the
 * effect and sound come first and the pick-up leaves last.
 */
#include "game/kit/runner/PickableObject.h"

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/kit/runner/CharacterController.h"
#include "game/kit/runner/PoolableObject.h"

using ZPEngine::Scripts::Managers::SoundManager;

namespace ZPEngine::Scripts::PickableObjects {

void PickableObject::OnTriggerEnter(engine::Collider& other) {
    TriggerEnter(other.gameObject());
}

void PickableObject::TriggerEnter(engine::GameObject& collidingObject) {
    if (!collidingObject.GetComponent<Characters::CharacterController>()) return;
    if (PickEffect) world().Instantiate(*PickEffect, transform().Position(), transform().Rotation());
    // Looked up, not made: a scene without a sound manager takes its pick-ups silently.
    SoundManager* sound =
        SoundManager::HasInstance() ? SoundManager::Instance() : world().FindObjectOfType<SoundManager>();
    if (sound) {
        // The pick-up's own clip wins; Coin is the fallback and is skipped when it has no clip.
        if (PickSoundFx)
            sound->PlaySound(PickSoundFx);
        else if (sound->Coin.Clip)
            sound->PlaySound(sound->Coin, false, true, 1.0f);
    }
    // A poolable object must go back through its pool to be handed out again; one without that
    // component is just switched off.
    if (auto* poolable = GetComponent<Pooling::PoolableObject>())
        poolable->Destroy();
    else
        gameObject().SetActive(false);
}

MUNCH_REGISTER(PickableObject);

}  // namespace ZPEngine::Scripts::PickableObjects
