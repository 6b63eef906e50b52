// Instantiation: copying an object or template with its children, designer fields and the
// references inside the copied hierarchy.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Registry.h"
#include "engine/WorldInternal.h"

namespace engine {

// ---------------------------------------------------------------- cloning

namespace {

// Originals and their copies, sorted by original once the copies are made: a pop-up's few objects
// and components are looked up faster there than in a hash map that allocates at every insert.
using Mapping = std::vector<std::pair<const Object*, Object*>>;

Object* CopyOf(const Mapping& mapping, const Object* original) {
    auto it = std::lower_bound(mapping.begin(), mapping.end(), original,
                               [](const auto& entry, const Object* key) { return entry.first < key; });
    return it != mapping.end() && it->first == original ? it->second : nullptr;
}

void RemapRefs(FieldRef field, const Mapping& mapping) {
    switch (field.kind) {
        case FieldKind::Ref: {
            Object* target = field.ops->getRef(field.ptr);
            if (!target) return;
            if (Object* copy = CopyOf(mapping, target)) field.ops->setRef(field.ptr, copy);
            return;
        }
        case FieldKind::List: {
            size_t n = field.ops->size(field.ptr);
            for (size_t i = 0; i < n; ++i) RemapRefs(field.ops->element(field.ptr, i), mapping);
            return;
        }
        case FieldKind::Struct: {
            // A list per nesting depth, kept between clones: most structs are asset names, met
            // at every copy of a graphic.
            thread_local std::vector<std::unique_ptr<FieldList>> lists;
            thread_local size_t depth = 0;
            if (depth == lists.size()) lists.push_back(std::make_unique<FieldList>());
            FieldList& list = *lists[depth++];
            list.entries.clear();
            field.ops->visit(field.ptr, list);
            for (size_t i = 0; i < list.entries.size(); ++i) RemapRefs(list.entries[i].field, mapping);
            --depth;
            return;
        }
        default:
            return;
    }
}

// The registry's entry for a component's type, remembered per thread: the registry hashes the
// type's name at every look-up, and a clone asks for the same few types again and again. Entries
// are never removed from the registry, so a remembered one stays valid.
const TypeInfo* RegisteredType(const Component& c) {
    thread_local std::vector<std::pair<const std::type_info*, const TypeInfo*>> known;
    thread_local size_t last = 0;  // a clone's components come in runs of one type (shadows, ...)
    const std::type_info& type = typeid(c);
    if (last < known.size() && known[last].first == &type) return known[last].second;
    // By address first: one type has one type_info in a program, and comparing them by value
    // compares their names.
    for (size_t i = 0; i < known.size(); ++i)
        if (known[i].first == &type) {
            last = i;
            return known[i].second;
        }
    for (const auto& [t, info] : known)
        if (*t == type) return info;
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type));
    if (info) {
        last = known.size();
        known.emplace_back(&type, info);
    }
    return info;
}

// Buffers kept between clones so that copying fields allocates nothing once warmed up. Clones can
// nest (a creation callback that instantiates), so each depth has its own.
struct CloneBuffers {
    Mapping mapping;
    struct Pair {
        Component* src;
        Component* dst;
        const TypeInfo* type;
    };
    std::vector<Pair> pairs;
    std::vector<std::unique_ptr<GameObject>> made;
    FieldList from, to;
};

class BorrowedBuffers {
public:
    BorrowedBuffers() {
        if (Depth() >= Stack().size()) Stack().push_back(std::make_unique<CloneBuffers>());
        buffers_ = Stack()[Depth()++].get();
    }
    ~BorrowedBuffers() {
        buffers_->mapping.clear();
        buffers_->pairs.clear();
        buffers_->made.clear();
        buffers_->from.entries.clear();
        buffers_->to.entries.clear();
        --Depth();
    }
    BorrowedBuffers(const BorrowedBuffers&) = delete;
    BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;
    CloneBuffers& operator*() const { return *buffers_; }

private:
    static std::vector<std::unique_ptr<CloneBuffers>>& Stack() {
        thread_local std::vector<std::unique_ptr<CloneBuffers>> stack;
        return stack;
    }
    static size_t& Depth() {
        thread_local size_t depth = 0;
        return depth;
    }
    CloneBuffers* buffers_;
};

}  // namespace

GameObject& World::CloneHierarchy(const GameObject& original, Transform* parent) {
    BorrowedBuffers borrowed;
    CloneBuffers& buffers = *borrowed;
    Mapping& mapping = buffers.mapping;
    auto& pairs = buffers.pairs;
    auto& made = buffers.made;

    auto clone = [&](auto& self, const GameObject& src, GameObject* dstParent) -> GameObject& {
        auto owned = std::unique_ptr<GameObject>(
            new GameObject(*this, dstParent ? src.name_ : src.name_ + "(Clone)", src.components_.size()));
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
            dstParent->transform_->AppendChild(dst.transform_);
        }
        mapping.emplace_back(&src, &dst);
        mapping.emplace_back(src.transform_, dst.transform_);
        for (size_t i = 1; i < src.components_.size(); ++i) {
            Component* c = src.components_[i].get();
            const TypeInfo* info = RegisteredType(*c);
            if (!info || !info->create)
                throw std::logic_error("cannot clone '" + src.name_ + "': component type " +
                                       std::string(c->TypeName()) + " is not registered");
            std::unique_ptr<Component> copy = info->create();
            Component* raw = copy.get();
            copy->SetOwner(dst);
            if (c->IsBehaviour())
                static_cast<Behaviour*>(raw)->enabled_ = static_cast<const Behaviour*>(c)->enabled_;
            dst.components_.push_back(std::move(copy));
            mapping.emplace_back(c, raw);
            pairs.push_back({c, raw, info});
        }
        for (Transform* child : src.transform_->Children()) self(self, child->gameObject(), &dst);
        return dst;
    };
    GameObject& root = clone(clone, original, nullptr);
    // The copy is still a hierarchy of its own: one new version for all of its shape.
    root.transform_->NoteHierarchyChanged();
    std::sort(mapping.begin(), mapping.end());

    FieldList& from = buffers.from;
    FieldList& to = buffers.to;
    for (auto& [src, dst, type] : pairs) {
        from.entries.clear();
        src->Fields(from);
        // A copy is of the same type, so a field that is a member of the original sits at the same
        // offset in the copy: listing the copy's fields too would find the same places, at twice
        // the cost. Only a type whose fields live elsewhere has the copy's listed.
        // The whole objects, wherever the component part sits in them.
        const auto srcStart = reinterpret_cast<uintptr_t>(dynamic_cast<const void*>(src));
        const auto dstStart = reinterpret_cast<uintptr_t>(dynamic_cast<void*>(dst));
        const size_t size = type->size;
        bool members = true;
        for (const auto& e : from.entries) {
            const auto at = reinterpret_cast<uintptr_t>(e.field.ptr);
            if (at < srcStart || at - srcStart >= size) {
                members = false;
                break;
            }
        }
        if (members) {
            for (const auto& e : from.entries) {
                FieldRef t = e.field;
                t.ptr =
                    reinterpret_cast<void*>(dstStart + (reinterpret_cast<uintptr_t>(e.field.ptr) - srcStart));
                t.ops->assign(t.ptr, e.field.ptr);
                RemapRefs(t, mapping);
            }
            continue;
        }
        to.entries.clear();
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
