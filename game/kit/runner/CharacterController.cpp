/*
 * Drives a runner from creation to its fall. Creation derives the sideways and vertical limits and
 * keeps the start position; the first frame schedules DelayMove, and until that has run no frame
 * moves or tilts the object. Each later frame moves first and then tilts, both from the shared
 * InputManager's touch values. Entering a gap disables the component and starts the Die routine,
 * which ends in GameOver. ResetPosition puts the pose back, while enabling again clears the
 * falling state.
 */
#include "game/kit/runner/CharacterController.h"

#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateName.h"
#include "game/kit/runner/HumanoidController.h"
#include "game/kit/runner/InputManager.h"
#include "game/kit/runner/LayerName.h"

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;
using ZPEngine::Scripts::Variables::LayerName;

namespace ZPEngine::Scripts::Characters {

void CharacterController::Fields(engine::FieldVisitor& v) {
    v("RoadWidth", RoadWidth);
    v("RoadHeight", RoadHeight);
    v("MovementDelay", MovementDelay);
    v("MoveLeftAndRight", MoveLeftAndRight);
    v("MovementInertia", MovementInertia);
    v("LeftRightSpeed", LeftRightSpeed);
    v("AutoMoveForward", AutoMoveForward);
    v("ForwardSpeed", ForwardSpeed);
    v("MoveUpAndDown", MoveUpAndDown);
    v("UpDownSpeed", UpDownSpeed);
    v("RotateByMovement", RotateByMovement);
    v("RotationObject", RotationObject);
    v("RotationSmooth", RotationSmooth);
    v("SlerpRotation", SlerpRotation);
    v("RotationAngleX", RotationAngleX);
    v("RotationAngleY", RotationAngleY);
    v("RotationAngleZ", RotationAngleZ);
}

void CharacterController::OnCreate() {
    _humanoidController = GetComponent<HumanoidController>();
    // The character's box sets how far it may go: the road minus the box, half to each side.
    Vector3 s;
    if (auto* box = GetComponent<engine::BoxCollider>()) s = box->bounds().size();
    // A road 4 wide and a box 1 wide leave 1.5 to each side of the start position.
    _maxBoundsX = (RoadWidth - s.x) * 0.5f;
    _maxBoundsY = (RoadHeight - s.y) * 0.5f;
    _startPosX = transform().LocalPosition().x;
    _startPosY = transform().LocalPosition().y;
}

// Enabling after a fall makes gaps deadly again and drops leftover sideways movement. _shouldMove
// is kept, so a runner that has already started does not wait for the delay again.
void CharacterController::OnEnabled() {
    if (_humanoidController) _humanoidController->Run();
    _falling = false;
    _currentMovement = 0;
}

void CharacterController::OnFirstFrame() {
    // Called by name, so the string has to match the operation registered at the end.
    Invoke("DelayMove", MovementDelay);
}

void CharacterController::OnFrame() {
    if (!_shouldMove) return;
    MoveByTouch();
    if (RotateByMovement) RotateByTouch();
}

void CharacterController::MoveByTouch() {
    float dt = world().DeltaTime();
    engine::Transform& t = transform();
    if (AutoMoveForward) t.SetPosition(t.Position() + t.Forward() * dt * ForwardSpeed);

    float touchX = Managers::InputManager::Instance()->TouchX;
    // Closes part of the gap to the input each frame: with inertia 1 and a 0.02 s frame, 2 percent
    // of it. The clamp stops a frame longer than the inertia from overshooting the input.
    _currentMovement += (touchX - _currentMovement) * Clamp01(dt / MovementInertia);

    Vector3 p = t.Position();
    Vector3 target = p + Vector3::Right() * (_currentMovement * LeftRightSpeed);
    // The target lies one second of sideways travel away, and the frame time picks the part
    // covered. Movement 1 at speed 12 over 0.02 s gives 0.24 units.
    Vector3 n = p + (target - p) * Clamp01(dt);

    // The limits are centred on the start position, not on zero: starting at 2 with a limit of
    // 1.5, x stays within 0.5 to 3.5.
    float x = _startPosX + Clamp(n.x - _startPosX, -_maxBoundsX, _maxBoundsX);
    float y = MoveUpAndDown ? _startPosY + Clamp(n.y - _startPosY, -_maxBoundsY, _maxBoundsY) : n.y;
    t.SetPosition({x, y, n.z});
}

void CharacterController::RotateByTouch() {
    auto* input = Managers::InputManager::Instance();
    Vector3 a{input->TouchY * RotationAngleX, input->TouchX * RotationAngleY, input->TouchX * RotationAngleZ};
    engine::Transform& tilted = RotationObject ? RotationObject->transform() : transform();
    // The smoothed tilt heads for an absolute rotation, so it levels out again when the input
    // returns to zero.
    if (SlerpRotation)
        tilted.SetRotation(Quaternion::Slerp(tilted.Rotation(), Quaternion::Euler(a),
                                             Clamp01(world().DeltaTime() * RotationSmooth)));
    else
        tilted.Rotate(a, engine::Transform::Space::Self);
}

void CharacterController::OnTriggerEnter(engine::Collider& other) {
    int layer = other.gameObject().layer();
    if (_humanoidController && layer == engine::Layers::NameToLayer(LayerName::GameCube))
        _humanoidController->Push();
    if (_falling || layer != engine::Layers::NameToLayer(LayerName::Gap)) return;

    // Set before the routine starts, so another gap contact during the fall returns above and
    // cannot start a second Die.
    _falling = true;
    // Stops the steering in OnFrame while the body falls. Die has to keep running on the disabled
    // component to reach GameOver.
    SetEnabled(false);
    // A kinematic body ignores gravity; clearing the flag lets physics pull the runner down.
    if (auto* body = GetComponent<engine::Rigidbody>()) body->isKinematic = false;
    engine::Tweens::Rotate(transform(), Quaternion::Euler(90, 0, 0), 0.2f);
    if (_humanoidController) _humanoidController->Die();
    StartRoutine(Die());
}

// Waits out the fall, which includes the 0.2 s tilt, then freezes the body and ends the dying pose
// before the game state changes.
engine::Routine CharacterController::Die() {
    co_await engine::WaitSeconds(1.1f);
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        body->isKinematic = true;
        // Held still from here; the next fall starts from rest, not at the speed this one reached.
        body->velocity = Vector3::Zero();
    }
    if (_humanoidController) _humanoidController->StopDying();
    Managers::GameManager::Instance()->SwitchState(Variables::GameStateName::GameOver);
}

// Returns to the start x and y at z = 0, upright. It does not enable the component, so a caller
// that wants the runner moving after a fall must also use SetEnabled.
void CharacterController::ResetPosition() {
    transform().SetPosition({_startPosX, _startPosY, 0});
    transform().SetRotation(Quaternion::Identity());
    if (!_humanoidController) return;
    _humanoidController->StopDying();
    engine::Animator* animator = _humanoidController->CharacterAnimator.get();
    if (!animator) return;
    // The model is the animator's parent; a fall may have left it anywhere. An animator on the
    // character itself has no model of its own to put back (re-parenting would make a loop).
    engine::Transform* model = animator->transform().Parent();
    if (model && model != &transform() && !transform().IsChildOf(*model)) {
        // Attach first: the local rotation and position below are relative to the new parent.
        model->SetParent(&transform(), false);
        model->SetLocalRotation(Quaternion::Identity());
        model->SetLocalPosition({0, -0.722f, 0});
    }
}

MUNCH_REGISTER(CharacterController, ops.Add("DelayMove", &CharacterController::DelayMove);
               ops.Add("ResetPosition", &CharacterController::ResetPosition);
               ops.Add("SetEnabled", &CharacterController::SetEnabled));

}  // namespace ZPEngine::Scripts::Characters
