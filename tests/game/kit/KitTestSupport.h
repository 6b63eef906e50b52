#pragma once
// Shared by the kit tests: stepping at 60 frames per second and vector comparisons.
#include <gtest/gtest.h>

#include "engine/Math.h"
#include "engine/World.h"

namespace kittest {

constexpr float kFrame = 1.0f / 60.0f;

inline void StepFrames(engine::World& world, int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
}

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

}  // namespace kittest

#include <string>

#include "game/flow/GameManager.h"

namespace kittest {

// A screen that only reports its name; the kit tests need "GameInProgress" and "GameOver".
class KitProbeState : public ZPEngine::Scripts::Managers::GameManager::GameState {
public:
    std::string Name = "Probe";
    int entered = 0;
    void Fields(engine::FieldVisitor& v) override { v("Name", Name); }
    void Enter(GameState*) override { ++entered; }
    void Exit(GameState*) override {}
    void Tick() override {}
    std::string GetName() const override { return Name; }
};

// Scene text of a game manager with the screens "Loadout", "GameInProgress" and "GameOver" (in
// that order) under "Flow", for tests that need IsGameInProgress or a switch to game over.
inline const char* FlowObjects() {
    return R"({"name": "Flow", "children": [
        {"name": "Loadout", "components": [{"type": "KitProbeState", "fields": {"Name": "Loadout"}}]},
        {"name": "Play", "components": [{"type": "KitProbeState", "fields": {"Name": "GameInProgress"}}]},
        {"name": "Over", "components": [{"type": "KitProbeState", "fields": {"Name": "GameOver"}}]},
        {"name": "Manager", "components": [{"type": "GameManager", "fields": {
            "states": ["Flow/Loadout", "Flow/Play", "Flow/Over"]}}]}]})";
}

}  // namespace kittest
