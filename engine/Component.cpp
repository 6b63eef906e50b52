/*
 * Ties components to their object and passes behaviour requests on to the world. SetOwner fills
 * the pointers that name() and the Behaviour calls dereference without a check, so routines,
 * delayed calls and enabling need an attached component.
 */
#include "engine/Component.h"

#include <typeinfo>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

void Component::SetOwner(GameObject& owner) {
    gameObject_ = &owner;
    ownerTransform_ = &owner.transform();
    ownerWorld_ = &owner.world();
}

const std::string& Component::name() const {
    return gameObject_->name();
}

std::string_view Component::TypeName() const {
    // typeid on *this gives the most derived class, so an unregistered subclass does not report
    // its registered base's name.
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*this)));
    if (info) return info->name;
    return typeid(*this).name();
}

void Behaviour::SetEnabled(bool enabled) {
    world().SetBehaviourEnabled(*this, enabled);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return world().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    world().StopRoutine(handle);
    handle = {};
}

void Behaviour::StopAllRoutines() {
    world().StopRoutines(*this);
}

void Behaviour::Invoke(std::string_view operation, float delaySeconds) {
    // The zero interval is the only difference from InvokeRepeating.
    world().Invoke(*this, operation, delaySeconds, 0.0f);
}

void Behaviour::InvokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds) {
    world().Invoke(*this, operation, delaySeconds, repeatSeconds);
}

void Behaviour::CancelInvoke() {
    world().CancelInvokes(*this, {});
}
void Behaviour::CancelInvoke(std::string_view operation) {
    // An empty name is what CancelInvoke() passes to drop every pending call, so it is stopped
    // here.
    if (!operation.empty()) world().CancelInvokes(*this, operation);
}
bool Behaviour::IsInvoking(std::string_view operation) const {
    return world().IsInvoking(*this, operation);
}

}  // namespace engine
