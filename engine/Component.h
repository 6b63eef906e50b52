#pragma once
// Components attach to scene objects. Behaviours add an enabled flag, the callbacks the world
// calls, timed routines and delayed calls by name.
#include <string>
#include <string_view>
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
    Transform& transform() const;
    World& world() const;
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

protected:
    Component() = default;
    bool isBehaviour_ = false;

private:
    friend class SceneBuilder;
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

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

    // The callbacks. Overriding OnFrame/OnLateFrame/OnPhysicsStep subscribes to them; the base
    // versions only tell the world that this behaviour has no such work, so it is not called again.
    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() { wantsFrame_ = false; }
    virtual void OnLateFrame() { wantsLate_ = false; }
    virtual void OnPhysicsStep() { wantsPhysics_ = false; }
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroyed() {}

    bool HasCreated() const { return created_; }
    bool HasStarted() const { return started_; }

protected:
    Behaviour() { isBehaviour_ = true; }

private:
    friend class SceneBuilder;
    friend class World;
    friend class GameObject;
    bool enabled_ = true;
    bool created_ = false;        // OnCreate has run
    bool enabledDelivered_ = false;  // OnEnabled ran and OnDisabled has not yet
    bool started_ = false;        // OnFirstFrame has run
    bool wantsFrame_ = true, wantsLate_ = true, wantsPhysics_ = true;
    int frameSlot_ = -1, lateSlot_ = -1, physicsSlot_ = -1;
    int liveRoutines_ = 0;
    int liveInvokes_ = 0;
};

}  // namespace engine
