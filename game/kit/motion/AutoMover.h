#pragma once
// Moves its object in a direction at a speed that may grow with a constant acceleration; enabling
// it again restores the speed it had on creation.
#include "engine/Component.h"
#include "engine/Math.h"
#include "game/kit/motion/Space.h"

namespace ZPEngine::Scripts::Helpers {

class AutoMover : public engine::Behaviour {
public:
    // Movement: tenths of a world unit per second for a direction of length 1.
    float Speed = 0;
    float Acceleration = 0;
    engine::Vector3 Direction{-1, 0, 0};
    // Behaviour
    Space MovementSpace = Space::World;

    engine::Vector3 Movement() const { return _movement; }

    void Fields(engine::FieldVisitor& v) override {
        v("Speed", Speed);
        v("Acceleration", Acceleration);
        v("Direction", Direction);
        v("MovementSpace", MovementSpace);
    }

    void OnCreate() override { _initialSpeed = Speed; }
    void OnEnabled() override { Speed = _initialSpeed; }
    void OnFrame() override { Move(); }
    virtual void Move();
    virtual void SetDirection(engine::Vector3 direction) { Direction = direction; }

private:
    engine::Vector3 _movement;
    float _initialSpeed = 0;
};

}  // namespace ZPEngine::Scripts::Helpers
