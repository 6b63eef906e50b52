#pragma once
// Keeps deactivated copies of one template object and hands them out again.
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace ZPEngine::Scripts::Pooling {

class ObjectPool {
public:
    // Prepares `initialSize` inactive copies of `original`.
    ObjectPool(engine::GameObject& original, int initialSize);

    engine::GameObject* Get(engine::Vector3 position, engine::Quaternion rotation);
    engine::GameObject* Get(engine::Vector3 position) { return Get(position, engine::Quaternion::Identity()); }
    engine::GameObject* Get() { return Get(engine::Vector3::Zero(), engine::Quaternion::Identity()); }
    bool HasFreeInstance() const;
    void Free(engine::GameObject& obj);
    void FreeAll();

    // Last returned, first handed out.
    std::vector<engine::Ref<engine::GameObject>> FreeInstances;
    engine::Ref<engine::GameObject> ObjectToPool;
    // Every hand-out, in order; an object handed out twice is listed twice; never shrinks.
    std::vector<engine::Ref<engine::GameObject>> _instances;

private:
    engine::GameObject& MakeCopy();
};

}  // namespace ZPEngine::Scripts::Pooling
