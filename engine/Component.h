#pragma once
// Components attach to scene objects. Behaviours add an enabled flag, the callbacks the world
// calls, timed routines and delayed calls by name.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Fields.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    // Kept on the component: behaviours ask for them every frame, and reading them here spares a
    // visit to the object's memory.
    Transform& transform() const { return *ownerTransform_; }
    World& world() const { return *ownerWorld_; }
    const std::string& name() const;

    // The designer fields, by exact names. Override and call the base class's Fields first.
    virtual void Fields(FieldVisitor&) {}

    // Registered name of this component's type, or the C++ type name when unregistered.
    std::string_view TypeName() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    bool IsBehaviour() const { return isBehaviour_; }
    // On an object yet (a component is made before it is attached).
    bool attached() const { return gameObject_ != nullptr; }

protected:
    Component() = default;
    bool isBehaviour_ = false;

private:
    friend class SceneBuilder;
    friend class GameObject;
    friend class World;
    // Puts the component on `owner` (once, before it joins the object's list).
    void SetOwner(GameObject& owner);
    GameObject* gameObject_ = nullptr;
    Transform* ownerTransform_ = nullptr;  // the owner's, which never changes
    World* ownerWorld_ = nullptr;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return enabledDelivered_; }

    // Routines run on this behaviour's world; they stop when the object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);  // clears the handle
    void StopAllRoutines();

    // Delayed calls of an operation registered for this type (see Registry.h), by name.
    void Invoke(std::string_view operation, float delaySeconds);
    void InvokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds);
    void CancelInvoke();
    void CancelInvoke(std::string_view operation);
    bool IsInvoking(std::string_view operation) const;

    // The callbacks. A class that overrides OnFrame/OnLateFrame/OnPhysicsStep (itself or through a
    // base between it and Behaviour) is called for them; one that does not is never walked for them.
    // This is read from the class when the component is made (MakeComponent), so an override may
    // call the base version freely.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroyed() {}

    bool HasCreated() const { return created_; }
    bool HasStarted() const { return started_; }

    // The per-frame callbacks the world calls a behaviour for; one list per kind.
    enum Callback : uint8_t { kFrame, kLate, kPhysics, kCallbackKinds };
    using CallbackSet = uint8_t;
    static constexpr CallbackSet kAllCallbacks = (1u << kCallbackKinds) - 1;
    // The set a class receives, from what it overrides.
    template <class T>
    static constexpr CallbackSet CallbacksOf();

    // The contact reports a class hears, from what it overrides, read as the per-frame ones are:
    // the physics tells only these, and a ball's several behaviours that hear none cost nothing at
    // each of its contacts. The enter and the exit of a kind count as one.
    enum Contacts : uint8_t { kHearsTriggers = 1, kHearsCollisions = 2, kHearsAll = 3 };
    template <class T>
    static constexpr uint8_t ContactsOf();
    bool Hears(uint8_t contacts) const { return (contacts_ & contacts) != 0; }

protected:
    Behaviour() { isBehaviour_ = true; }
    // Engine kinds that a system serves (renderers, canvases, particle systems, ...) join or leave
    // its list here, on enabling and disabling, before OnEnabled and OnDisabled; apart from those,
    // so a game override of them cannot skip it.
    virtual void RegisterWithSystems(bool /*enabled*/) {}

private:
    template <class T, class... Args>
    friend std::unique_ptr<T> MakeComponent(Args&&... args);
    friend class SceneBuilder;
    friend class World;
    friend class GameObject;
    bool enabled_ = true;
    bool created_ = false;           // OnCreate has run
    bool enabledDelivered_ = false;  // OnEnabled ran and OnDisabled has not yet
    bool started_ = false;           // OnFirstFrame has run
    // Made outside MakeComponent the class is unknown: every list, which costs only empty calls.
    CallbackSet callbacks_ = kAllCallbacks;
    uint8_t contacts_ = kHearsAll;
    int slots_[kCallbackKinds] = {-1, -1, -1};  // index in the world's list of each kind, -1 when off it
    int startSlot_ = -1;                        // index in the world's start pass, -1 when not pending
    uint64_t creationOrder_ = 0;                // when OnCreate ran, for the start pass's order
    int liveRoutines_ = 0;
    int liveInvokes_ = 0;
};

namespace detail {
// Re-exposes the callbacks so protected overrides can be named from outside the class.
template <class T>
struct CallbackProbe : T {
    using T::OnCollisionEnter;
    using T::OnCollisionExit;
    using T::OnFrame;
    using T::OnLateFrame;
    using T::OnPhysicsStep;
    using T::OnTriggerEnter;
    using T::OnTriggerExit;
};
}  // namespace detail

template <class T>
constexpr Behaviour::CallbackSet Behaviour::CallbacksOf() {
    using P = std::conditional_t<std::is_final_v<T>, T, detail::CallbackProbe<T>>;
    using Base = void (Behaviour::*)();
    // Naming the member through the class yields a pointer to the class that declares it last:
    // Behaviour's own type means nothing overrides it.
    CallbackSet set = 0;
    if constexpr (!std::is_same_v<decltype(&P::OnFrame), Base>) set |= 1u << kFrame;
    if constexpr (!std::is_same_v<decltype(&P::OnLateFrame), Base>) set |= 1u << kLate;
    if constexpr (!std::is_same_v<decltype(&P::OnPhysicsStep), Base>) set |= 1u << kPhysics;
    return set;
}

template <class T>
constexpr uint8_t Behaviour::ContactsOf() {
    using P = std::conditional_t<std::is_final_v<T>, T, detail::CallbackProbe<T>>;
    using Trigger = void (Behaviour::*)(Collider&);
    using Contact = void (Behaviour::*)(const Collision&);
    uint8_t set = 0;
    if constexpr (!std::is_same_v<decltype(&P::OnTriggerEnter), Trigger> ||
                  !std::is_same_v<decltype(&P::OnTriggerExit), Trigger>)
        set |= kHearsTriggers;
    if constexpr (!std::is_same_v<decltype(&P::OnCollisionEnter), Contact> ||
                  !std::is_same_v<decltype(&P::OnCollisionExit), Contact>)
        set |= kHearsCollisions;
    return set;
}

// Every component the engine makes goes through here, so a behaviour knows its callbacks.
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        static_cast<Behaviour&>(*made).callbacks_ = Behaviour::CallbacksOf<T>();
        static_cast<Behaviour&>(*made).contacts_ = Behaviour::ContactsOf<T>();
    }
    return made;
}

}  // namespace engine
