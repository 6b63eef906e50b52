/*
 * Turns a binding's stored names into a call on a live component. Nothing is cached:
 * CallBinding::Invoke checks the target, searches its components and packs the argument afresh
 * each time, then hands the result to CallOperation. CallList::Invoke does this for a whole list
 * and ignores the results, so a call that returns false does not stop the ones after it.
 */
#include "engine/Calls.h"

#include <typeindex>

#include "engine/Log.h"

namespace engine {

// The position is the enumerator's value, e.g. index 4 is "String", so both lists must change
// together.
const std::vector<std::string>* EnumNames<CallArgument>::Get() {
    static const std::vector<std::string> names{"None", "Bool", "Int", "Float", "String", "Object"};
    return &names;
}

namespace {

// True when the component's registered type, or one of its registered bases, has this name.
bool IsOfType(const Component& c, std::string_view name) {
    const TypeRegistry& registry = TypeRegistry::Get();
    const TypeInfo* info = registry.Find(std::type_index(typeid(c)));
    // Depth 0 is the type itself, so at most 31 bases are tried; the cap also ends the walk if
    // base links form a loop.
    for (int depth = 0; info && depth < 32; ++depth) {
        if (info->name == name) return true;
        info = info->baseType == typeid(void) ? nullptr : registry.Find(info->baseType);
    }
    return false;
}

}  // namespace

OperationArg CallBinding::Argument() const {
    switch (argument) {
        case CallArgument::None:
            return {};
        case CallArgument::Bool:
            return boolValue;
        case CallArgument::Int:
            return intValue;
        case CallArgument::Float:
            return floatValue;
        case CallArgument::String:
            return stringValue;
        case CallArgument::Object:
            return static_cast<Object*>(objectValue.get());
    }
    return {};
}

Component* CallBinding::FindComponent() const {
    GameObject* go = target.get();
    if (!go) return nullptr;
    // The first match in list order wins, so a second component of the same type is not reached.
    for (auto& c : go->Components()) {
        if (component.empty() ? TypeRegistry::Get().FindOperation(*c, operation) != nullptr
                              : IsOfType(*c, component))
            return c.get();
    }
    return nullptr;
}

bool CallBinding::Invoke() const {
    if (!target) {
        Log::Error("Bound call '" + operation + "' has no target object (missing or destroyed).");
        return false;
    }
    Component* c = FindComponent();
    if (!c) {
        Log::Error("Bound call '" + operation + "': no component " +
                   (component.empty() ? std::string("with that operation") : "'" + component + "'") +
                   " on '" + target->Path() + "'.");
        return false;
    }
    return CallOperation(*c, operation, Argument());
}

void CallList::Invoke() const {
    // Copies: a call may rebind, clear this list or destroy its owner.
    std::vector<CallBinding> bindings = bindings_;
    std::vector<std::function<void()>> listeners = listeners_;
    for (const CallBinding& b : bindings) b.Invoke();
    for (const auto& l : listeners) l();
}

}  // namespace engine
