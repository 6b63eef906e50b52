/*
 * Both exit callbacks do the same: they look for a PoolableObject on whatever has left and let it
 * return itself to its pool, while objects without one are left alone.
 */
#include "game/kit/runner/PoolableObjectDestroyer.h"

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "game/kit/runner/PoolableObject.h"

namespace ZPEngine::Scripts::Pooling {

void PoolableObjectDestroyer::OnTriggerExit(engine::Collider& other) {
    if (auto* poolable = other.gameObject().GetComponent<PoolableObject>()) poolable->Destroy();
}

void PoolableObjectDestroyer::OnCollisionExit(const engine::Collision& collision) {
    if (auto* poolable = collision.gameObject().GetComponent<PoolableObject>()) poolable->Destroy();
}

MUNCH_REGISTER(PoolableObjectDestroyer);

}  // namespace ZPEngine::Scripts::Pooling
