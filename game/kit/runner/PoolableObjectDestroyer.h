#pragma once
// Returns objects to their pools when they leave its trigger or stop touching it.
#include "engine/Component.h"

namespace ZPEngine::Scripts::Pooling {

class PoolableObjectDestroyer : public engine::Behaviour {
public:
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionExit(const engine::Collision& collision) override;
};

}  // namespace ZPEngine::Scripts::Pooling
