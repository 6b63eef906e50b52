#include "examples/hopper/Hopper.h"

#include <algorithm>
#include <cmath>

#include "engine/Registry.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace examples {

void Hopper::OnCreate() {
    start_ = transform().Position();
}

void Hopper::OnFirstFrame() {
    if (hopping) Hop();
}

void Hopper::Hop() {
    hopping = true;
    StopRoutine(counter_);
    counter_ = StartRoutine(Count());
}

void Hopper::Stop() {
    hopping = false;
    StopRoutine(counter_);
    transform().SetPosition(start_);
}

engine::Routine Hopper::Count() {
    hopStartedAt_ = world().Time();
    co_await engine::WaitSeconds(period);
    ++hops;
    // A repeating behaviour restarts itself, so a changed period applies from the next hop.
    if (hopping) counter_ = StartRoutine(Count());
}

void Hopper::OnFrame() {
    if (!hopping || hopStartedAt_ < 0 || period <= 0) return;
    // Half a sine wave per hop: up and down again within one period.
    double t = std::clamp((world().Time() - hopStartedAt_) / period, 0.0, 1.0);
    float up = height * static_cast<float>(std::sin(t * 3.14159265358979));
    transform().SetPosition(start_ + engine::Vector3{0, up, 0});
}

// The type's name in scene files, and the operations callable by name.
MUNCH_REGISTER(Hopper, ops.Add("Hop", &Hopper::Hop); ops.Add("Stop", &Hopper::Stop));

}  // namespace examples
