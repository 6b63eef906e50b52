#pragma once
// Singleton bases for managers. The persistent kind keeps its first instance across scene loads and
// removes later duplicates; the per-scene kind takes the newest instance.
#include "engine/GameObject.h"
#include "engine/World.h"

namespace ZPEngine::Scripts::Tools {

// A manager's registered instance, per thread: a world runs on one thread, and worlds on other
// threads have their own managers.
template <class T>
engine::Ref<T>& Registered() {
    thread_local engine::Ref<T> instance;
    return instance;
}

// The registered instance; else one found among the active objects of the loaded scenes, else one
// made on a fresh object (a destroyed instance counts as none).
template <class T>
T* FindOrCreate() {
    engine::Ref<T>& registered = Registered<T>();
    if (T* live = registered.get()) return live;
    engine::World& world = engine::World::Current();
    if (T* found = world.FindObjectOfType<T>()) {
        // May be an instance whose creation step has not run yet; it then finds itself registered.
        registered = found;
        return found;
    }
    engine::GameObject& object = world.CreateObject();
    T& created = object.AddComponent<T>();  // its creation step registers it
    registered = &created;
    return &created;
}

template <class T>
class PersistentSingleton : public engine::Behaviour {
public:
    // The registered instance, found or made when there is none.
    static T* Instance() { return FindOrCreate<T>(); }
    static bool HasInstance() { return static_cast<bool>(_instance()); }

    void OnCreate() override {
        T* self = static_cast<T*>(this);
        if (!_instance()) {
            _instance() = self;
            // The whole hierarchy that holds the singleton survives, not just its own object.
            engine::World& world = gameObject().world();
            world.DontDestroyOnLoad(gameObject());
            for (engine::Transform* t = transform().Parent(); t; t = t->Parent())
                world.DontDestroyOnLoad(t->gameObject());
        } else if (_instance().get() != self) {
            gameObject().world().Destroy(gameObject());
        }
        // Registered by a lookup before this step ran: nothing to do (and not marked to survive).
    }

protected:
    static engine::Ref<T>& _instance() { return Registered<T>(); }
};

template <class T>
class Singleton : public engine::Behaviour {
public:
    static T* Instance() { return FindOrCreate<T>(); }
    static bool HasInstance() { return static_cast<bool>(_instance()); }

    void OnCreate() override { _instance() = static_cast<T*>(this); }

protected:
    static engine::Ref<T>& _instance() { return Registered<T>(); }
};

}  // namespace ZPEngine::Scripts::Tools
