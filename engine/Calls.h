#pragma once
// Calls bound in scene files: "on this object, on this component, call this operation with this
// argument". Buttons keep a list of them for their click; animation events reuse the binding.
//
// In a scene file a list of bindings is an array of objects, e.g. for a button:
//   "onClick": [ { "target": "Canvas/Shop/Item", "component": "ShopItemUi",
//                  "operation": "Purchase", "argument": "Bool", "bool": true } ]
// `component` names a registered component type (or one of its registered bases); when empty, the
// first component of the target that has the operation is called.
#include <functional>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace engine {

enum class CallArgument { None = 0, Bool = 1, Int = 2, Float = 3, String = 4, Object = 5 };

template <>
struct EnumNames<CallArgument> {
    static const std::vector<std::string>* Get();
};

struct CallBinding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    CallArgument argument = CallArgument::None;
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    Ref<GameObject> objectValue;  // a scene object as the argument (for operations taking one)

    // The argument as the operation receives it.
    OperationArg Argument() const;
    // Calls the operation; false (with one error line) when the target, the component or the
    // operation is missing or the argument kind does not fit.
    bool Invoke() const;
    // The component the call goes to, or nullptr.
    Component* FindComponent() const;

    void Fields(FieldVisitor& v) {
        v("target", target);
        v("component", component);
        v("operation", operation);
        v("argument", argument);
        v("bool", boolValue);
        v("int", intValue);
        v("float", floatValue);
        v("string", stringValue);
        v("object", objectValue);
    }
};

// The bound calls of one event, plus listeners added by code at run time. Only the bindings are
// designer fields (and so cloned with their object); code listeners belong to the instance.
class CallList {
public:
    std::vector<CallBinding>& Bindings() { return bindings_; }
    const std::vector<CallBinding>& Bindings() const { return bindings_; }
    void Add(CallBinding binding) { bindings_.push_back(std::move(binding)); }

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    // The bindings in list order, then the code listeners in the order they were added. A call that
    // changes this list does not change the calls of the current invocation.
    void Invoke() const;

private:
    std::vector<CallBinding> bindings_;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
