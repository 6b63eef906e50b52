#pragma once
// Objects and components of a loaded scene by path, for fixtures: a missing one throws with the path,
// so the test fails saying what it looked for instead of following a null pointer.
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace testsupport {

inline engine::GameObject& FindObject(const engine::World& world, const std::string& path) {
    engine::GameObject* o = world.Find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

template <class T>
T& FindComponent(const engine::World& world, const std::string& path) {
    T* c = FindObject(world, path).template GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
}

}  // namespace testsupport
