/*
 * Builds an object around its transform, which it makes first, and hands activation and new
 * components on to its world. Both ways of adding a component, by C++ type and by registered name,
 * end in Attach.
 */
#include "engine/GameObject.h"

#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name, size_t components)
    : world_(&world), name_(std::move(name)) {
    components_.reserve(components);
    auto t = std::make_unique<Transform>();
    // Taken before the move below empties t; the transform itself stays where it is.
    transform_ = t.get();
    t->SetOwner(*this);
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components asking for each other while they go must not get a cached one already gone.
    ForgetLookups();
}

GameObject& GameObject::Create(std::string name) {
    return World::Current().CreateObject(std::move(name));
}

void GameObject::SetActive(bool active) {
    world_->SetObjectActive(*this, active);
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_->parent_; t; t = t->parent_)
        path = t->gameObject_->name_ + "/" + path;
    return path;
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Owner and list entry are set before the world is told, so ComponentAttached gets a component
    // that already belongs here.
    c.SetOwner(*this);
    components_.push_back(std::move(component));
    transform_->NoteHierarchyChanged();
    world_->ComponentAttached(c);
    return c;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    if (!info || !info->create) return nullptr;
    return &Attach(info->create());
}

}  // namespace engine
