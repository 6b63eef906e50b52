#include "game/kit/runner/PoolableObject.h"

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Render.h"
#include "game/flow/LevelManager.h"
#include "game/kit/runner/ObjectPool.h"

namespace ZPEngine::Scripts::Pooling {

void PoolableObject::Destroy() {
    if (_objectPool) _objectPool->Free(gameObject());
}

void PoolableObject::OnFirstFrame() {
    // The lookup makes a hub when the scene has none, so there always is one to ask.
    if (LevelManager* hub = LevelManager::Instance())
        _objectPool = hub->GetOrAddPool(&gameObject(), PoolName);
}

void PoolableObject::OnEnabled() {
    // Measured where the object is at activation: a pool hands a copy out before it is placed.
    if (auto* collider = GetComponent<engine::Collider>())
        Size = collider->bounds().extents * 2.0f;
    else if (auto* renderer = GetComponent<engine::Renderer>())
        Size = renderer->bounds().extents * 2.0f;
    if (LifeTime > 0) Invoke("Destroy", LifeTime);
}

void PoolableObject::OnDisabled() {
    CancelInvoke();
}

MUNCH_REGISTER(PoolableObject, ops.Add("Destroy", &PoolableObject::Destroy));

}  // namespace ZPEngine::Scripts::Pooling
