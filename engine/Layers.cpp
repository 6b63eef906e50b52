#include "engine/Layers.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace engine::Layers {
namespace {
// The layer numbers are the process's (scenes loaded by worlds on several threads define them, and
// game code may keep a number); locked.
std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
}

std::recursive_mutex& NamesMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
}  // namespace

int NameToLayer(std::string_view name) {
    std::lock_guard lock(NamesMutex());
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

int Define(std::string_view name) {
    std::lock_guard lock(NamesMutex());
    int existing = NameToLayer(name);
    if (existing >= 0) return existing;
    auto& names = Names();
    if (names.size() >= 32) throw std::runtime_error("too many layers (at most 32)");
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
}

std::string LayerToName(int layer) {
    std::lock_guard lock(NamesMutex());
    auto& names = Names();
    return layer >= 0 && static_cast<size_t>(layer) < names.size() ? names[static_cast<size_t>(layer)] : "";
}

}  // namespace engine::Layers
