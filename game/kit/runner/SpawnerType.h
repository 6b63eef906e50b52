#pragma once
// How a spawner is triggered: on a timer, by distance travelled, or only by explicit calls.
#include <string>
#include <vector>

#include "engine/Fields.h"

namespace ZPEngine::Scripts::Spawner {

enum class SpawnerType { Timed = 0, Distance = 1, Custom = 2 };

}  // namespace ZPEngine::Scripts::Spawner

template <>
struct engine::EnumNames<ZPEngine::Scripts::Spawner::SpawnerType> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"Timed", "Distance", "Custom"};
        return &names;
    }
};
