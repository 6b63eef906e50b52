#pragma once
// The world: every scene object, the frame loop, game time, the routine scheduler, delayed calls,
// destruction, scene loading, type lookups, and the per-world state of the subsystems (System<T>).
//
// One World::Step(dt) runs, in order:
//   start pass: the before-first-frame step of every behaviour created or enabled before this point
//     and not yet started, in creation order (one created during this pass is started in it too);
//   fixed physics steps (physics-step callbacks, then the physics systems: triggers, collisions);
//   every-frame callbacks; routines and delayed calls that are due; tweens; late callbacks;
//   end-of-frame destruction.
// So every behaviour sees every other one started before any every-frame work of the frame. One
// created after the start pass (during physics or the every-frame pass) waits for the next frame's
// start pass before any callback of it but creation and enabled runs.
//
// The code lives in World.cpp (objects, hierarchy, lifecycle, frame loop, scenes),
// WorldScheduling.cpp (routines, delayed calls) and WorldCloning.cpp (instantiation).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {

// Something stepped by the world that is not a behaviour (physics, tweens, ...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void PhysicsStep(World&) {}
    virtual void AfterRoutines(World&) {}
    // An object is being destroyed: forget anything that refers to it.
    virtual void ObjectDestroyed(GameObject&) {}
    // The world is going away, after its objects: drop whatever was kept for it (the system may
    // delete itself here).
    virtual void WorldDestroyed(World&) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world game code runs in, one per thread. The first world created on a thread becomes
    // current there; MakeCurrent switches. Worlds on different threads do not touch each other.
    static World& Current();
    // Inline: the flat calls (Input::..., Random::...) ask for it many times a frame.
    static World* CurrentOrNull() { return current_; }
    void MakeCurrent();

    // ---- Time ----
    double Time() const { return time_; }
    float DeltaTime() const { return deltaTime_; }
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
    uint64_t FrameCount() const { return frameCount_; }
    bool InPhysicsStep() const { return inPhysics_; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // ---- Frame loop ----
    void Step(float dt);
    void ApplicationPause(bool paused);
    void ApplicationQuit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // ---- Objects ----
    GameObject& CreateObject(std::string name = GameObject::DefaultName, Transform* parent = nullptr);
    // Clones a scene object or template with its children. Designer fields are copied, references
    // into the cloned hierarchy re-pointed to the copy; creation and enabled steps run before return.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);
    template <class T>
    T& Instantiate(const T& component, Transform* parent = nullptr) {
        GameObject& copy = Instantiate(component.gameObject(), parent);
        return *static_cast<T*>(CounterpartIn(copy, component));
    }

    // Destroyed at the end of the frame (or after `delay` seconds of game time).
    void Destroy(GameObject& object, float delay = 0.0f);
    void Destroy(Component& component);
    // Destroyed at once. Do not call on the object whose callback is running.
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    void DontDestroyOnLoad(GameObject& object);

    // First active object (in creation order) carrying a T, and all of them.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_)
            if (o && !o->destroyed_ && (includeInactive || o->activeInHierarchy()))
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o && !o->destroyed_ && (includeInactive || o->activeInHierarchy()))
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    // By path "A/B/C" from the roots of the scene; templates by "$Name" or "$Name/Child".
    GameObject* Find(std::string_view path) const;
    GameObject* FindTemplate(std::string_view name) const;
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return liveObjects_; }

    // ---- Scenes ----
    // Loads a scene file: objects not marked to survive are destroyed first, then the scene's objects
    // are built, all of them exist before the first creation step runs, and creation runs in file
    // order. Throws SceneError (nothing of the scene is kept) when the file is bad.
    void LoadScene(const std::string& path);
    void LoadSceneFromText(std::string_view json, const std::string& sourceName);
    const std::string& SceneName() const { return sceneName_; }

    // ---- Systems ----
    void AddSystem(WorldSystem* system) { systems_.push_back(system); }
    void RemoveSystem(WorldSystem* system);

    // The world's own instance of a subsystem's state (input, tweens, physics, render lists, ...),
    // made on first use with T(World&) or T() and destroyed with the world, after its objects, in
    // the reverse order of making. A T that is a WorldSystem is stepped with the others.
    template <class T>
    T& System() {
        size_t id = StateId<T>();
        if (id < state_.size() && state_[id]) [[likely]]
            return *static_cast<T*>(state_[id].get());
        return MakeState<T>(id);
    }
    // Where a component stands in a scene search (FindObjectsOfType): its object's creation place,
    // then its index on the object.
    std::pair<size_t, size_t> CreationPlace(const Component& component) const;
    // The state when it was made already, else null (for callers that must not make it).
    template <class T>
    T* SystemIfMade() const {
        size_t id = StateId<T>();
        return id < state_.size() ? static_cast<T*>(state_[id].get()) : nullptr;
    }

    // ---- Used by Behaviour ----
    RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(Behaviour& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    void Invoke(Behaviour& owner, std::string_view operation, float delay, float repeat);
    void CancelInvokes(Behaviour& owner, std::string_view operation);  // empty name: all
    bool IsInvoking(const Behaviour& owner, std::string_view operation) const;

    // Runs the creation/enabled steps of a freshly attached component when its object is live.
    void ComponentAttached(Component& component);
    void SetBehaviourEnabled(Behaviour& b, bool enabled);
    void SetObjectActive(GameObject& object, bool active);

    // Adds objects built outside (scene builder); `ordered` is pre-order, roots first.
    void Adopt(std::vector<std::unique_ptr<GameObject>> ordered,
               std::vector<std::unique_ptr<GameObject>> templates);

private:
    friend class GameObject;
    // The world game code on this thread runs in (see Current).
    static inline constinit thread_local World* current_ = nullptr;
    static size_t NextStateId() {
        static std::atomic<size_t> next{0};
        return next++;
    }
    template <class T>
    static size_t StateId() {
        static const size_t id = NextStateId();
        return id;
    }
    // Out of line and rare: System<T> stays a few instructions where it is inlined.
    template <class T>
    [[gnu::noinline]] T& MakeState(size_t id) {
        std::shared_ptr<T> made;
        if constexpr (std::is_constructible_v<T, World&>)
            made = std::make_shared<T>(*this);
        else
            made = std::make_shared<T>();
        if (state_.size() <= id) state_.resize(id + 1);
        state_[id] = made;
        stateOrder_.push_back(id);
        if constexpr (std::is_base_of_v<WorldSystem, T>) AddSystem(made.get());
        return *made;
    }
    void DestroyState();

    struct RoutineRecord;
    struct InvokeRecord;
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };

    void Register(std::unique_ptr<GameObject> object);
    void RunCreation(GameObject& object);  // object and descendants, pre-order
    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    void PropagateActive(GameObject& object, bool nowActive);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void FlushDestroyQueue();
    void RunStartPass();
    // Calls `call` on each started behaviour of one callback list. The count is taken before the
    // walk, so behaviours added meanwhile wait for the next walk; slots of removed ones are nulled
    // and compacted at the end of the frame.
    template <class Fn>
    void WalkCallbacks(Behaviour::Callback kind, Fn&& call);
    // Calls `call` on every enabled behaviour of the live objects, gathered before the first call.
    template <class Fn>
    void Broadcast(Fn&& call);
    void RunRoutines();
    void RunInvokes();
    void ResumeRoutine(size_t index);
    void CompactLists();
    Object* CounterpartIn(GameObject& copy, const Component& originalComponent) const;
    GameObject& CloneHierarchy(const GameObject& original, Transform* parent);

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order, null where destroyed
    std::vector<std::unique_ptr<GameObject>> templates_;
    size_t liveObjects_ = 0;
    size_t deadObjectSlots_ = 0;

    std::vector<Behaviour*> callbackLists_[Behaviour::kCallbackKinds];
    // Where each list's first removed slot is: compacting starts there, and the pop-ups that come
    // and go are the newest, near the end of lists thousands long.
    size_t firstHole_[Behaviour::kCallbackKinds] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
    std::vector<Behaviour*> startList_;  // enabled, not yet started
    uint64_t nextCreationOrder_ = 1;
    bool listsDirty_ = false;

    std::vector<RoutineRecord> routines_;
    uint64_t nextRoutineId_ = 1;
    int runningRoutine_ = -1;
    std::vector<InvokeRecord> invokes_;

    std::vector<Ref<GameObject>> destroyQueue_, objectsGoing_;
    std::vector<Ref<Component>> componentDestroyQueue_, componentsGoing_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<std::vector<GameObject*>>> spareSubtrees_;  // DestroyNow's lists
    size_t destroyDepth_ = 0;
    std::vector<std::unique_ptr<std::vector<Ref<GameObject>>>> spareKids_;  // PropagateActive's lists
    size_t kidsDepth_ = 0;

    std::vector<WorldSystem*> systems_;
    std::vector<std::shared_ptr<void>> state_;  // by StateId
    std::vector<size_t> stateOrder_;

    double time_ = 0;
    float deltaTime_ = 0;
    float fixedDeltaTime_ = 0.02f;
    double fixedAccumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool inPhysics_ = false;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    bool sceneLoadedOnce_ = false;
    std::string sceneName_;
};

// Runs once, after the first scene of the process has loaded (after its creation steps).
class AfterFirstSceneLoad {
public:
    explicit AfterFirstSceneLoad(std::function<void()> hook);
    static void RunAll();
};

// The current world's T for the flat calls (Input::..., Random::..., ...). With no world on this
// thread (a tool, a test of plain values) the thread keeps one of its own.
namespace detail {
template <class T>
[[gnu::noinline]] T& StateWithoutWorld() {
    thread_local T withoutWorld;
    return withoutWorld;
}
}  // namespace detail

template <class T>
T& CurrentState() {
    if (World* world = World::CurrentOrNull()) [[likely]]
        return world->System<T>();
    return detail::StateWithoutWorld<T>();
}

// Short forms for game code, all on World::Current().
inline GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr) {
    return World::Current().Instantiate(original, parent);
}
template <class T>
T& Instantiate(const T& component, Transform* parent = nullptr) {
    return World::Current().Instantiate(component, parent);
}
inline void Destroy(GameObject& object, float delay = 0.0f) {
    World::Current().Destroy(object, delay);
}
inline void Destroy(Component& component) {
    World::Current().Destroy(component);
}
inline void DontDestroyOnLoad(GameObject& object) {
    World::Current().DontDestroyOnLoad(object);
}
template <class T>
T* FindObjectOfType() {
    return World::Current().FindObjectOfType<T>();
}

namespace Time {
inline double time() {
    return World::Current().Time();
}
inline float deltaTime() {
    return World::Current().DeltaTime();
}
inline float fixedDeltaTime() {
    return World::Current().FixedDeltaTime();
}
inline uint64_t frameCount() {
    return World::Current().FrameCount();
}
}  // namespace Time

}  // namespace engine
