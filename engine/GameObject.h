#pragma once
// A scene object: name, active flag, layer, tag, a transform and components.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class World;

class GameObject final : public Object {
public:
    static constexpr const char* DefaultName = "GameObject";
    ~GameObject() override;

    // A new active root object in the current world.
    static GameObject& Create(std::string name = DefaultName);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    // Object templates (the "templates" section of a scene) are never part of the running scene.
    bool IsTemplate() const { return isTemplate_; }
    bool SurvivesSceneLoad() const { return survivesLoad_; }
    bool IsDestroyPending() const { return destroyPending_; }

    // "A/B/C" from the root of this object's hierarchy.
    std::string Path() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T&>(Attach(MakeComponent<T>(std::forward<Args>(args)...)));
    }
    // Adds a component of a registered type by name; nullptr if the name is unknown.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        // A dynamic_cast per component is the price of a search; the interface and the physics ask
        // the same objects for the same kinds every frame, so the last few answers are kept.
        // Components only join at the end of the list, which keeps a found one first; a removal
        // forgets everything.
        const void* key = &typeid(T);
        const auto count = static_cast<uint32_t>(components_.size());
        Lookup* slot = nullptr;
        for (Lookup& l : lookups_)
            if (l.type == key) {
                if (l.found || l.count == count) return static_cast<T*>(l.found);
                slot = &l;
            }
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        if (!slot) slot = &lookups_[nextLookup_++ % kLookups];
        *slot = {key, const_cast<void*>(static_cast<const void*>(found)), count};
        return found;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth-first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->Children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->Parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // The contact reports any behaviour here hears (Behaviour::Contacts), kept while no component
    // joins or leaves: the physics asks at each report, and most objects hear none.
    uint8_t HearsContacts() const {
        const auto count = static_cast<uint32_t>(components_.size());
        if (hearsCount_ != count) {
            uint8_t hears = 0;
            for (const auto& c : components_)
                if (c->IsBehaviour()) hears |= static_cast<const Behaviour&>(*c).contacts_;
            hears_ = hears;
            hearsCount_ = count;
        }
        return hears_;
    }

private:
    friend class World;
    friend class SceneBuilder;
    // `components`: how many the object will have, transform included (room is made at once).
    GameObject(World& world, std::string name, size_t components = 1);
    Component& Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_->Children())
            child->gameObject().CollectInChildren(out, includeInactive);
    }

    // Cached answers of GetComponent: the kind asked for, what was found, and the component count
    // then (an answer of none holds only while no component was added).
    struct Lookup {
        const void* type = nullptr;
        void* found = nullptr;
        uint32_t count = 0;
    };
    static constexpr unsigned kLookups = 4;
    void ForgetLookups() {
        lookups_ = {};
        hearsCount_ = 0;
    }

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool isTemplate_ = false;
    bool inWorld_ = false;  // callbacks run only once the world has adopted the object
    bool survivesLoad_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    int slot_ = -1;  // index in the world's object list
    Transform* transform_;
    std::vector<std::unique_ptr<Component>> components_;
    // HearsContacts's answer and the component count then (never 0: the transform is always there).
    mutable uint32_t hearsCount_ = 0;
    mutable uint8_t hears_ = 0;
    mutable std::array<Lookup, kLookups> lookups_{};
    mutable uint8_t nextLookup_ = 0;
};

inline bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent_)
        if (!t->gameObject_->activeSelf_) return false;
    return true;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
