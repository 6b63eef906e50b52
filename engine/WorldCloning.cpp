// Instantiation: copying an object or template with its children, designer fields and the
// references inside the copied hierarchy.
#include <stdexcept>
#include <unordered_map>

#include "engine/Registry.h"
#include "engine/WorldInternal.h"

namespace engine {

// ---------------------------------------------------------------- cloning

namespace {

void RemapRefs(FieldRef field, const std::unordered_map<const Object*, Object*>& mapping) {
    switch (field.kind) {
        case FieldKind::Ref: {
            Object* target = field.ops->getRef(field.ptr);
            if (!target) return;
            auto it = mapping.find(target);
            if (it != mapping.end()) field.ops->setRef(field.ptr, it->second);
            return;
        }
        case FieldKind::List: {
            size_t n = field.ops->size(field.ptr);
            for (size_t i = 0; i < n; ++i) RemapRefs(field.ops->element(field.ptr, i), mapping);
            return;
        }
        case FieldKind::Struct: {
            FieldList list;
            field.ops->visit(field.ptr, list);
            for (auto& e : list.entries) RemapRefs(e.field, mapping);
            return;
        }
        default:
            return;
    }
}

}  // namespace

GameObject& World::CloneHierarchy(const GameObject& original, Transform* parent) {
    std::unordered_map<const Object*, Object*> mapping;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::vector<std::unique_ptr<GameObject>> made;

    auto clone = [&](auto& self, const GameObject& src, GameObject* dstParent) -> GameObject& {
        auto owned =
            std::unique_ptr<GameObject>(new GameObject(*this, dstParent ? src.name_ : src.name_ + "(Clone)"));
        GameObject& dst = *owned;
        made.push_back(std::move(owned));
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        dst.transform_->localPosition_ = src.transform_->localPosition_;
        dst.transform_->localRotation_ = src.transform_->localRotation_;
        dst.transform_->localScale_ = src.transform_->localScale_;
        if (dstParent) {
            dst.transform_->parent_ = dstParent->transform_;
            dstParent->transform_->children_.push_back(dst.transform_);
            dst.transform_->NoteHierarchyChanged();
        }
        mapping[&src] = &dst;
        mapping[src.transform_] = dst.transform_;
        for (size_t i = 1; i < src.components_.size(); ++i) {
            Component* c = src.components_[i].get();
            const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
            if (!info || !info->create)
                throw std::logic_error("cannot clone '" + src.name_ + "': component type " +
                                       std::string(c->TypeName()) + " is not registered");
            std::unique_ptr<Component> copy = info->create();
            Component* raw = copy.get();
            copy->gameObject_ = &dst;
            if (c->IsBehaviour())
                static_cast<Behaviour*>(raw)->enabled_ = static_cast<const Behaviour*>(c)->enabled_;
            dst.components_.push_back(std::move(copy));
            dst.transform_->NoteHierarchyChanged();
            mapping[c] = raw;
            pairs.emplace_back(c, raw);
        }
        for (Transform* child : src.transform_->children_) self(self, child->gameObject(), &dst);
        return dst;
    };
    GameObject& root = clone(clone, original, nullptr);

    for (auto& [src, dst] : pairs) {
        FieldList from, to;
        src->Fields(from);
        dst->Fields(to);
        for (size_t i = 0; i < from.entries.size() && i < to.entries.size(); ++i) {
            FieldRef f = from.entries[i].field, t = to.entries[i].field;
            t.ops->assign(t.ptr, f.ptr);
            RemapRefs(t, mapping);
        }
    }
    if (parent) root.transform_->SetParent(parent, false);
    for (auto& o : made) Register(std::move(o));
    return root;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
    GameObject& copy = CloneHierarchy(original, parent);
    RunCreation(copy);
    return copy;
}

GameObject& World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
    GameObject& copy = CloneHierarchy(original, parent);
    copy.transform_->SetPosition(position);
    copy.transform_->SetRotation(rotation);
    RunCreation(copy);
    return copy;
}

Object* World::CounterpartIn(GameObject& copy, const Component& originalComponent) const {
    // Instantiating a component clones the object that carries it, so the counterpart sits on the
    // copy's root at the same index.
    const auto& comps = originalComponent.gameObject().components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &originalComponent) return copy.components_.at(i).get();
    return nullptr;
}

}  // namespace engine
