#pragma once
// A pick-up: when a runner character touches its trigger it spawns an effect, plays a sound and
// leaves the scene, back to its pool when it came from one.
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace ZPEngine::Scripts::PickableObjects {

class PickableObject : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> PickEffect;  // may be empty
    engine::AudioClipRef PickSoundFx;            // empty: the sound manager's Coin sound

    void Fields(engine::FieldVisitor& v) override {
        v("PickEffect", PickEffect);
        v("PickSoundFx", PickSoundFx);
    }

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    virtual void TriggerEnter(engine::GameObject& collidingObject);
};

}  // namespace ZPEngine::Scripts::PickableObjects
