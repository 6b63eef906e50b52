/*
 * Keeps one TypeInfo per component type, found by name or by C++ type, and runs operations by
 * name. Registration objects hand their info to Add; CallOperation finds the entry through
 * FindOperation, compares the argument's kind and invokes the stored function.
 */
#include "engine/Registry.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, so a static registration in another source file can call it whatever the
    // initialisation order.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo info) {
    if (byName_.count(info.name)) throw std::logic_error("component type registered twice: " + info.name);
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    // byName_ owns the info and byType_ borrows this pointer, which stays valid because moving the
    // unique_ptr leaves the object in place.
    TypeInfo* raw = owned.get();
    byType_[raw->type] = raw;
    byName_.emplace(raw->name, std::move(owned));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const Operation* TypeRegistry::FindOperation(const Component& component, std::string_view name) const {
    const TypeInfo* info = Find(std::type_index(typeid(component)));
    // A derived type's entry hides a base's of the same name; the depth limit ends a chain that
    // loops.
    for (int depth = 0; info && depth < 32; ++depth) {
        auto it = info->operations.find(name);
        if (it != info->operations.end()) return &it->second;
        info = info->baseType == typeid(void) ? nullptr : Find(info->baseType);
    }
    return nullptr;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, info] : byName_) out.push_back(name);
    return out;
}

bool CallOperation(Component& component, std::string_view name, const OperationArg& arg) {
    const Operation* op = TypeRegistry::Get().FindOperation(component, name);
    if (!op) {
        Log::Error("No operation '" + std::string(name) + "' on " + std::string(component.TypeName()) + " of '" +
                   component.gameObject().Path() + "'.");
        return false;
    }
    int given = static_cast<int>(arg.index());
    // Kinds must match exactly: an int (2) is refused for a float operation (3). An Object*
    // operation (5) also accepts no argument (0), passed on as a null pointer.
    if (op->argIndex != given && !(op->argIndex == 5 && given == 0)) {
        Log::Error("Operation '" + std::string(name) + "' of " + std::string(component.TypeName()) +
                   " called with the wrong kind of argument.");
        return false;
    }
    if (op->argIndex == 5 && given == 0) {
        op->call(component, OperationArg(static_cast<Object*>(nullptr)));
    } else {
        op->call(component, arg);
    }
    return true;
}

namespace detail {
Object* ComponentOfType(GameObject* go, bool (*accepts)(Object*)) {
    for (auto& c : go->Components())
        if (accepts(c.get())) return c.get();
    return nullptr;
}
Object* TransformOf(GameObject* go) { return &go->transform(); }
Object* AsObject(GameObject* go) { return go; }
}  // namespace detail

}  // namespace engine
