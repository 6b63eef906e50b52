#pragma once
// A complete component to copy when starting a new one: designer fields listed once, a routine that
// repeats itself, a per-frame step, and an operation a scene button or animation event can call.
//
// The scene file next to it (Hopper.json) places two of them; examples/README.md says how to run it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace examples {

class Hopper : public engine::Behaviour {
public:
    // Designer values: the code keeps only defaults; the scene file sets them.
    float height = 1.0f;  // metres above the start position at the top of a hop
    float period = 0.5f;  // seconds between the starts of two hops
    bool hopping = true;  // the "Stop" operation clears it; "Hop" sets it again

    // What the hopper has done so far (read by tests and an inspector, never set by the scene).
    int hops = 0;

    void Fields(engine::FieldVisitor& v) override {
        v("height", height);
        v("period", period);
        v("hopping", hopping);
    }

    // Called by name: a button's click bound in the scene, or a delayed call.
    void Hop();
    void Stop();

    void OnCreate() override;      // once, when the object first becomes active
    void OnFirstFrame() override;  // at the start of its first frame, before any OnFrame
    void OnFrame() override;       // every frame: the object's height follows the hop

private:
    engine::Routine Count();  // one hop, then a fresh copy of itself

    engine::Vector3 start_;
    double hopStartedAt_ = -1;
    engine::RoutineHandle counter_;
};

}  // namespace examples
