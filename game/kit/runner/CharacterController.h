#pragma once
// A lane runner: moves forward on its own and sideways (and optionally up and down) by the touch
// input inside the road's width and height, tilts by the input, and falls and dies in a gap.
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace ZPEngine::Scripts::Characters {

class HumanoidController;

class CharacterController : public engine::Behaviour {
public:
    // Road Settings (2 .. 5)
    float RoadWidth = 4;
    float RoadHeight = 4;
    // Movement Settings
    float MovementDelay = 1;
    bool MoveLeftAndRight = true;  // groups the settings below; sideways movement always happens
    float MovementInertia = 1;
    float LeftRightSpeed = 12;
    bool AutoMoveForward = true;
    float ForwardSpeed = 12;
    bool MoveUpAndDown = true;
    float UpDownSpeed = 12;  // shown with MoveUpAndDown; nothing reads it
    bool RotateByMovement = true;
    engine::Ref<engine::GameObject> RotationObject;
    float RotationSmooth = 5;
    bool SlerpRotation = true;
    float RotationAngleX = 60;
    float RotationAngleY = 0;
    float RotationAngleZ = 120;

    void Fields(engine::FieldVisitor& v) override;

    void OnCreate() override;
    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void DelayMove() { _shouldMove = true; }
    void MoveByTouch();
    void RotateByTouch();
    engine::Routine Die();
    void ResetPosition();

    // Run-time state, for tests and inspectors.
    float CurrentMovement() const { return _currentMovement; }
    bool ShouldMove() const { return _shouldMove; }
    bool Falling() const { return _falling; }
    float MaxBoundsX() const { return _maxBoundsX; }
    float MaxBoundsY() const { return _maxBoundsY; }

private:
    float _currentMovement = 0;
    bool _shouldMove = false;
    float _maxBoundsX = 0;
    float _maxBoundsY = 0;
    float _startPosX = 0;
    float _startPosY = 0;
    engine::Ref<HumanoidController> _humanoidController;
    bool _falling = false;
};

}  // namespace ZPEngine::Scripts::Characters
