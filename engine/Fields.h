/*
 * Turns a typed member into a FieldRef: a kind, a raw pointer and a table of functions that know
 * the real type. A component's Fields calls the visitor with each member, MakeFieldRef picks kind
 * and table at compile time, and the virtual Visit receives the result. Lists and structs arrive
 * as one field; the visitor goes deeper through element or visit, which produce further FieldRefs.
 * A FieldRef owns nothing, so it is good only while the object it points into stays alive and in
 * place.
 */
#pragma once
// Designer fields: each component lists its fields once, by their exact names, in
// `void Fields(FieldVisitor& v)`, e.g. `v("Speed", Speed); v("Target", Target);`.
// That one list serves scene loading, cloning (copy, then re-point internal references)
// and any inspector or dump.
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class Component;
class Transform;
class FieldVisitor;

enum class FieldKind { Bool, Int, Float, Double, String, Vector2, Vector3, Vector4, Quaternion, Color, Enum, Ref, List, Struct };

struct FieldRef;

// Type-specific operations behind a FieldRef; one static table per C++ type.
struct FieldOps {
    const char* typeName;
    // Casts both pointers to the table's type without a check, so they must come from fields of
    // the same type.
    void (*assign)(void* dst, const void* src);
    // Ref
    Object* (*getRef)(const void*) = nullptr;
    bool (*setRef)(void*, Object*) = nullptr;          // false when the object has the wrong type
    Object* (*fromGameObject)(GameObject*) = nullptr;  // the object itself, its transform, or a component
    // List
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr;
    // The result points into the vector's storage and the index is not checked. A resize may move
    // that storage, so fetch elements again afterwards.
    FieldRef (*element)(void*, size_t);
    // Struct
    void (*visit)(void*, FieldVisitor&) = nullptr;
    // Enum
    int (*getInt)(const void*) = nullptr;
    void (*setInt)(void*, int) = nullptr;
    // Set for each enum, yet the call itself returns null when EnumNames has no specialisation, so
    // test the result as well as the pointer.
    const std::vector<std::string>* (*enumNames)() = nullptr;
    // Struct: what is wrong with the value once read ("" when nothing), for types with Problem().
    std::string (*problem)(const void*) = nullptr;
};

struct FieldRef {
    FieldKind kind;
    void* ptr;
    const FieldOps* ops;
};

// Enums list their names (in value order 0, 1, 2 ...) by specialising EnumNames; scene files then
// name the value. Without a specialisation, scene files give the number.
template <class E>
struct EnumNames {
    static const std::vector<std::string>* Get() { return nullptr; }
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T>
FieldRef MakeFieldRef(T& value);

namespace detail {

// GameObject is only forward declared here, so the templates below cannot convert or search one
// themselves and go through these functions.
Object* ComponentOfType(GameObject* go, bool (*accepts)(Object*));
Object* TransformOf(GameObject* go);
Object* AsObject(GameObject* go);

template <class T>
void Assign(void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
}

template <class T>
const FieldOps* PlainOps() {
    // One table per T, built on first use. The values go by position: the six nulls cover getRef
    // to element, so a member inserted before those shifts them.
    static const FieldOps ops{typeid(T).name(), &Assign<T>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &ops;
}

template <class T>
bool Accepts(Object* o) {
    return dynamic_cast<T*>(o) != nullptr;
}

template <class R>
const FieldOps* RefOps() {
    using T = typename IsRef<R>::Target;
    static const FieldOps ops = [] {
        FieldOps o{typeid(T).name(), &Assign<R>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        o.getRef = [](const void* p) -> Object* { return static_cast<const R*>(p)->get(); };
        o.setRef = [](void* p, Object* obj) {
            // Null clears the reference and counts as success, which leaves false to mean a wrong
            // type.
            if (!obj) {
                *static_cast<R*>(p) = nullptr;
                return true;
            }
            // Checked before the write, so a rejected object leaves the old reference in place.
            T* t = dynamic_cast<T*>(obj);
            if (!t) return false;
            *static_cast<R*>(p) = t;
            return true;
        };
        o.fromGameObject = [](GameObject* go) -> Object* {
            if constexpr (std::is_same_v<T, GameObject>) {
                return AsObject(go);
            } else if constexpr (std::is_same_v<T, Transform>) {
                return TransformOf(go);
            } else {
                return ComponentOfType(go, &Accepts<T>);
            }
        };
        return o;
    }();
    return &ops;
}

template <class V>
const FieldOps* ListOps() {
    static const FieldOps ops = [] {
        FieldOps o{typeid(V).name(), &Assign<V>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        o.size = [](const void* p) { return static_cast<const V*>(p)->size(); };
        o.resize = [](void* p, size_t n) { static_cast<V*>(p)->resize(n); };
        // MakeFieldRef needs a real element to point at, so a vector of bool, whose index operator
        // returns a proxy, does not compile here.
        o.element = [](void* p, size_t i) { return MakeFieldRef((*static_cast<V*>(p))[i]); };
        return o;
    }();
    return &ops;
}

template <class S>
const FieldOps* StructOps() {
    static const FieldOps ops = [] {
        FieldOps o{typeid(S).name(), &Assign<S>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        o.visit = [](void* p, FieldVisitor& v) { static_cast<S*>(p)->Fields(v); };
        if constexpr (requires(const S& s) { s.Problem(); })
            o.problem = [](const void* p) { return std::string(static_cast<const S*>(p)->Problem()); };
        return o;
    }();
    return &ops;
}

template <class E>
const FieldOps* EnumOps() {
    static const FieldOps ops = [] {
        FieldOps o{typeid(E).name(), &Assign<E>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        o.getInt = [](const void* p) { return static_cast<int>(*static_cast<const E*>(p)); };
        // No range check: a number without a name is stored like any other.
        o.setInt = [](void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); };
        o.enumNames = &EnumNames<E>::Get;
        return o;
    }();
    return &ops;
}

}  // namespace detail

// The first matching branch wins, and basic types must match exactly: an unsigned or short member
// reaches the static_assert, whose condition depends on T so that it fires only for a type
// actually used. A vector of GradientColorKey, for instance, becomes a List; its elements become
// Structs through their Fields, and those yield a Color and a Float.
template <class T>
FieldRef MakeFieldRef(T& value) {
    using detail::PlainOps;
    void* p = &value;
    if constexpr (std::is_same_v<T, bool>) return {FieldKind::Bool, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, int>) return {FieldKind::Int, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, float>) return {FieldKind::Float, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, double>) return {FieldKind::Double, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, std::string>) return {FieldKind::String, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, Vector2>) return {FieldKind::Vector2, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, Vector3>) return {FieldKind::Vector3, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, Vector4>) return {FieldKind::Vector4, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, Quaternion>) return {FieldKind::Quaternion, p, PlainOps<T>()};
    else if constexpr (std::is_same_v<T, Color>) return {FieldKind::Color, p, PlainOps<T>()};
    else if constexpr (std::is_enum_v<T>) return {FieldKind::Enum, p, detail::EnumOps<T>()};
    else if constexpr (IsRef<T>::value) return {FieldKind::Ref, p, detail::RefOps<T>()};
    else if constexpr (IsVector<T>::value) return {FieldKind::List, p, detail::ListOps<T>()};
    else if constexpr (HasFields<T>) return {FieldKind::Struct, p, detail::StructOps<T>()};
    else static_assert(sizeof(T) == 0, "this type cannot be a designer field");
}

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, FieldRef field) = 0;

    // A template cannot be virtual, so the type is dropped here and overriders see only the
    // FieldRef.
    template <class T>
    void operator()(std::string_view name, T& value) {
        Visit(name, MakeFieldRef(value));
    }
};

// Collects a component's or struct's fields in declaration order.
class FieldList : public FieldVisitor {
public:
    struct Entry {
        // Views the caller's text without copying it, so names must outlive the list; string
        // literals do.
        std::string_view name;
        FieldRef field;
    };
    void Visit(std::string_view name, FieldRef field) override { entries.push_back({name, field}); }
    std::vector<Entry> entries;
};

}  // namespace engine
