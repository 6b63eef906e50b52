#include "engine/Haptics.h"

#include <utility>

namespace engine::Haptics {
namespace {

struct State {
    std::function<void(int)> handler;
    int pulses = 0;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void Pulse(int milliseconds) {
    ++S().pulses;
    if (S().handler && milliseconds > 0) S().handler(milliseconds);
}

void SetHandler(std::function<void(int)> handler) { S().handler = std::move(handler); }
int PulseCount() { return S().pulses; }
void Reset() { S().pulses = 0; }

}  // namespace engine::Haptics
