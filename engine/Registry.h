#pragma once
// The type registry: component types by name, so scene files can create them, and the operations
// of each type that buttons, animation events and delayed calls invoke by name.
//
// Next to a component's definition (in its .cpp):
//   MUNCH_REGISTER(WinState, ops.Add("GoLoadout", &WinState::GoLoadout);
//                            ops.Add("NextLevel", &WinState::NextLevel));
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>

#include "engine/Component.h"

namespace engine {

// The argument a bound call passes; monostate for an operation without argument.
using OperationArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

struct Operation {
    std::function<void(Component&, const OperationArg&)> call;
    int argIndex = 0;  // which OperationArg alternative the operation takes
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::map<std::string, Operation, std::less<>> operations;
    const TypeInfo* base = nullptr;  // operations are looked up along the base chain
    std::type_index baseType = typeid(void);
    size_t size = 0;  // sizeof the type: a copy finds its fields at the original's offsets
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(TypeInfo info);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    const Operation* FindOperation(const Component& component, std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;  // looked up at every clone
};

template <class T>
class OperationTable {
public:
    explicit OperationTable(TypeInfo& info) : info_(info) {}
    // Operations may return a value; bound calls ignore it.
    template <class C, class R>
    OperationTable& Add(const std::string& name, R (C::*fn)()) {
        info_.operations[name] = {[fn](Component& c, const OperationArg&) { (static_cast<T&>(c).*fn)(); }, 0};
        return *this;
    }
    template <class C, class R, class A>
    OperationTable& Add(const std::string& name, R (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        int index;
        if constexpr (std::is_same_v<Arg, bool>)
            index = 1;
        else if constexpr (std::is_same_v<Arg, int>)
            index = 2;
        else if constexpr (std::is_same_v<Arg, float>)
            index = 3;
        else if constexpr (std::is_same_v<Arg, std::string>)
            index = 4;
        else
            index = 5;
        info_.operations[name] = {
            [fn](Component& c, const OperationArg& arg) {
                T& self = static_cast<T&>(c);
                if constexpr (std::is_same_v<Arg, bool> || std::is_same_v<Arg, int> ||
                              std::is_same_v<Arg, float> || std::is_same_v<Arg, std::string>) {
                    (self.*fn)(std::get<Arg>(arg));
                } else {
                    static_assert(std::is_pointer_v<Arg>, "argument kind not supported");
                    (self.*fn)(dynamic_cast<Arg>(std::get<Object*>(arg)));
                }
            },
            index};
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T, class Base = void>
struct TypeRegistration {
    template <class Ops>
    TypeRegistration(const char* name, Ops&& addOps) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.size = sizeof(T);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(MakeComponent<T>()); };
        if constexpr (!std::is_void_v<Base>) info.baseType = typeid(Base);
        OperationTable<T> table(info);
        addOps(table);
        TypeRegistry::Get().Add(std::move(info));
    }
    explicit TypeRegistration(const char* name) : TypeRegistration(name, [](OperationTable<T>&) {}) {}
};

// Call a bound operation by name with an argument; false (and one error line) when it is missing
// or takes another kind of argument.
bool CallOperation(Component& component, std::string_view name, const OperationArg& arg = {});

}  // namespace engine

#define MUNCH_REGISTER_CAT2(a, b) a##b
#define MUNCH_REGISTER_CAT(a, b) MUNCH_REGISTER_CAT2(a, b)
// Registers T under its own name; the optional statements fill `ops` (an OperationTable<T>).
#define MUNCH_REGISTER(T, ...)                                                                   \
    static const ::engine::TypeRegistration<T> MUNCH_REGISTER_CAT(munchRegistration_, __LINE__)( \
        #T, [](::engine::OperationTable<T>& ops) {                                               \
            (void)ops;                                                                           \
            __VA_ARGS__;                                                                         \
        })
// The same for a type whose operations extend those of a registered base.
#define MUNCH_REGISTER_DERIVED(T, Base, ...)                                                           \
    static const ::engine::TypeRegistration<T, Base> MUNCH_REGISTER_CAT(munchRegistration_, __LINE__)( \
        #T, [](::engine::OperationTable<T>& ops) {                                                     \
            (void)ops;                                                                                 \
            __VA_ARGS__;                                                                               \
        })
