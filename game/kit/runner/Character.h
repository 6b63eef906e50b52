#pragma once
// Base of the selectable characters: name, price, colour and the unlock state kept in the save
// record, with hooks for contacts that kinds of character override.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace ZPEngine::Scripts::Characters {

class Character : public engine::Behaviour {
public:
    int CharacterSequenceNumber = 0;
    std::string CharacterName;  // upper-cased at creation
    int Price = 0;              // 0: free
    engine::Color CharColor;

    void Fields(engine::FieldVisitor& v) override {
        v("CharacterSequenceNumber", CharacterSequenceNumber);
        v("CharacterName", CharacterName);
        v("Price", Price);
        v("CharColor", CharColor);
    }

    void OnCreate() override;

    bool IsUnlocked() const;
    // Unlocks when affordable (the price is not taken from the money); true when unlocked afterwards.
    bool Unlock();
    virtual void Disable();
    virtual void Die();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    virtual void CollisionEnter(engine::GameObject&) {}
    virtual void CollisionExit(engine::GameObject&) {}
    virtual void TriggerEnter(engine::GameObject&) {}
    virtual void TriggerExit(engine::GameObject&) {}
};

}  // namespace ZPEngine::Scripts::Characters
