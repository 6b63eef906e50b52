#pragma once
// The reference frame of a move or a turn as the motion helpers number it: world 0, self 1 (the
// engine's own enum orders them the other way round).
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/Transform.h"

namespace ZPEngine::Scripts::Helpers {

enum class Space { World = 0, Self = 1 };

inline engine::Transform::Space ToEngine(Space s) {
    return s == Space::World ? engine::Transform::Space::World : engine::Transform::Space::Self;
}

}  // namespace ZPEngine::Scripts::Helpers

template <>
struct engine::EnumNames<ZPEngine::Scripts::Helpers::Space> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"World", "Self"};
        return &names;
    }
};
