#include "engine/Haptics.h"

#include <utility>

#include "engine/World.h"

namespace engine::Haptics {
namespace {

// The device's handler is the platform's, installed once at start; the count is the world's.
std::function<void(int)>& Handler() {
    static std::function<void(int)> handler;
    return handler;
}

struct Pulses {
    int count = 0;
};

}  // namespace

void Pulse(int milliseconds) {
    ++CurrentState<Pulses>().count;
    if (Handler() && milliseconds > 0) Handler()(milliseconds);
}

void SetHandler(std::function<void(int)> handler) {
    Handler() = std::move(handler);
}
int PulseCount() {
    return CurrentState<Pulses>().count;
}

}  // namespace engine::Haptics
