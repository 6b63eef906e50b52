#pragma once
// Marks an object as poolable: it finds its own pool and can return itself after a lifetime.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace ZPEngine::Scripts::Pooling {

class ObjectPool;

class PoolableObject : public engine::Behaviour {
public:
    float LifeTime = 0;
    engine::Vector3 Size;  // world size, measured on each activation; others only read it
    std::string PoolName;
    ObjectPool* _objectPool = nullptr;  // owned by the hub's pool table, which never shrinks

    void Fields(engine::FieldVisitor& v) override {
        v("LifeTime", LifeTime);
        v("PoolName", PoolName);
    }

    // Returns the object to its pool; the object itself is never destroyed.
    virtual void Destroy();
    void OnFirstFrame() override;
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace ZPEngine::Scripts::Pooling
