#include "game/kit/runner/ObjectPool.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/kit/motion/Die.h"

namespace ZPEngine::Scripts::Pooling {

ObjectPool::ObjectPool(engine::GameObject& original, int initialSize) : ObjectToPool(original) {
    for (int i = 0; i < initialSize; ++i) {
        engine::GameObject& copy = MakeCopy();
        copy.SetActive(false);
        FreeInstances.emplace_back(copy);
    }
}

engine::GameObject& ObjectPool::MakeCopy() { return engine::World::Current().Instantiate(*ObjectToPool); }

bool ObjectPool::HasFreeInstance() const {
    return std::any_of(FreeInstances.begin(), FreeInstances.end(), [](auto& r) { return static_cast<bool>(r); });
}

engine::GameObject* ObjectPool::Get(engine::Vector3 position, engine::Quaternion rotation) {
    engine::GameObject* obj = nullptr;
    // A free copy destroyed by someone else is skipped rather than handed out.
    while (!FreeInstances.empty() && !obj) {
        obj = FreeInstances.back().get();
        FreeInstances.pop_back();
    }
    if (!obj) {
        if (!ObjectToPool) {
            engine::Log::Error("Object pool has lost its template; nothing handed out.");
            return nullptr;
        }
        obj = &MakeCopy();
    }
    _instances.emplace_back(obj);
    obj->SetActive(true);
    obj->transform().SetPosition(position);
    obj->transform().SetRotation(rotation);
    return obj;
}

void ObjectPool::Free(engine::GameObject& obj) {
    for (auto& f : FreeInstances)
        if (f.get() == &obj) return;
    engine::Transform* parent = obj.transform().Parent();
    engine::Ref<engine::GameObject> holder(parent ? &parent->gameObject() : nullptr);
    obj.transform().SetParent(nullptr, true);
    obj.SetActive(false);
    FreeInstances.emplace_back(obj);
    // Groups spawned under a holder named with "Root" remove the holder when the last member goes back.
    if (holder && holder->name().find("Root") != std::string::npos && holder->transform().ChildCount() == 0)
        if (Die* die = holder->GetComponent<Die>()) die->Destroy();
}

void ObjectPool::FreeAll() {
    // Freeing can destroy holders but never changes the list itself.
    for (size_t i = 0; i < _instances.size(); ++i)
        if (engine::GameObject* o = _instances[i].get()) Free(*o);
}

}  // namespace ZPEngine::Scripts::Pooling
