#pragma once
// One source of objects for a spawner: a template and the pool made from it on first use.
#include "engine/Fields.h"
#include "engine/GameObject.h"

namespace ZPEngine::Scripts::Pooling {

class ObjectPool;

class PoolSettings {
public:
    engine::Ref<engine::GameObject> ObjectToPool;  // required
    int InitialSize = 1;  // pools take their size from LevelManager.InitialObjectCount instead
    bool PoolCanExpand = true;

    void Fields(engine::FieldVisitor& v) {
        v("ObjectToPool", ObjectToPool);
        v("InitialSize", InitialSize);
        v("PoolCanExpand", PoolCanExpand);
    }

    ObjectPool* Pool() const { return _pool; }
    void Init();
    // A copy from the pool, or nullptr when the pool is empty and may not grow.
    engine::GameObject* GetFromPool();

private:
    ObjectPool* _pool = nullptr;  // owned by the hub's pool table, which never shrinks
};

}  // namespace ZPEngine::Scripts::Pooling
