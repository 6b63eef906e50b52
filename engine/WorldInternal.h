#pragma once
// What the parts of World (World.cpp, WorldScheduling.cpp, WorldCloning.cpp) share; not for users.
#include <cstdint>
#include <string>

#include "engine/World.h"

namespace engine {

// Accumulated frame times carry rounding; a wait counts as due within this margin.
inline constexpr double kDueTolerance = 1e-6;

struct World::RoutineRecord {
    uint64_t id;
    Behaviour* owner;  // null once stopped
    Routine::Handle handle;
    bool running = false;
    bool dead = false;
};

struct World::InvokeRecord {
    Behaviour* owner;
    std::string operation;
    double due;
    uint64_t afterFrame;
    float repeat;
    bool dead = false;
};

}  // namespace engine
