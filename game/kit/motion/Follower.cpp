/*
 * Moves and turns an object after a target once per update. The three update hooks share one step,
 * and only the hook matching UpdateMode runs it. The step applies the rotation first, then picks
 * world or local following. Both take the distance to the target plus Offset, let StepLength cut
 * it to this frame's share, and translate along the normalised direction. Initialization records
 * the starting pose, which the world mode uses for held axes, and derives Offset.
 */
#include "game/kit/motion/Follower.h"

#include "engine/Registry.h"
#include "engine/World.h"

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp01;

const std::vector<std::string>* engine::EnumNames<Follower::FollowType>::Get() {
    // Value 0 has no name of its own: scenes give it as the number 0.
    static const std::vector<std::string> names{"", "World", "Local"};
    return &names;
}
const std::vector<std::string>* engine::EnumNames<Follower::Modes>::Get() {
    // The order has to match the numbers of Modes: a name's index is its value.
    static const std::vector<std::string> names{"EveryFrame", "PhysicsStep", "LateFrame"};
    return &names;
}

void Follower::Fields(engine::FieldVisitor& v) {
    v("FollowPosition", FollowPosition);
    v("FollowRotation", FollowRotation);
    v("Target", Target);
    v("Type", Type);
    v("Offset", Offset);
    v("AddInitialDistanceXToXOffset", AddInitialDistanceXToXOffset);
    v("AddInitialDistanceYToYOffset", AddInitialDistanceYToYOffset);
    v("AddInitialDistanceZToZOffset", AddInitialDistanceZToZOffset);
    v("InterpolatePosition", InterpolatePosition);
    v("InterpolateRotation", InterpolateRotation);
    v("FollowPositionSpeed", FollowPositionSpeed);
    v("FollowRotationSpeed", FollowRotationSpeed);
    v("UpdateMode", UpdateMode);
    v("FollowPositionX", FollowPositionX);
    v("FollowPositionY", FollowPositionY);
    v("FollowPositionZ", FollowPositionZ);
    v("UseMinimumDistanceBeforeFollow", UseMinimumDistanceBeforeFollow);
    v("MinimumDistanceBeforeFollow", MinimumDistanceBeforeFollow);
    v("UseMaximumDistance", UseMaximumDistance);
    v("MaximumDistance", MaximumDistance);
}

void Follower::Initialization() {
    SetInitialPosition();
    SetOffset();
}

// Stops the position only; the rotation goes on following while FollowRotation is set.
void Follower::StopFollowing() {
    FollowPosition = false;
}

// Takes the start pose again, so axes held in world mode stay where the object is now. Offset is
// not derived again, and the object closes in on the offset it already had.
void Follower::StartFollowing() {
    FollowPosition = true;
    SetInitialPosition();
}

void Follower::SetInitialPosition() {
    engine::Transform& t = transform();
    _initialLocalPosition = t.LocalPosition();
    _initialPosition = t.Position();
    _initialRotation = t.Rotation();
    _lastTargetPosition = t.Position();
}

void Follower::SetOffset() {
    if (!Target) return;
    Vector3 p = transform().Position();
    Vector3 t = Target->Position();
    // The measured distance replaces the configured x. An object at x = 3 with its target at x = 1
    // gets an offset of 2, so following starts without a jump on that axis.
    if (AddInitialDistanceXToXOffset) Offset.x = p.x - t.x;
    if (AddInitialDistanceYToYOffset) Offset.y = p.y - t.y;
    // z alone keeps a little extra lag when its flag is off.
    Offset.z = AddInitialDistanceZToZOffset ? p.z - t.z : Offset.z - 0.8f;
}

void Follower::OnFrame() {
    if (Target && UpdateMode == Modes::EveryFrame) FollowStep();
}

void Follower::OnPhysicsStep() {
    if (UpdateMode == Modes::PhysicsStep) FollowStep();
}

void Follower::OnLateFrame() {
    if (UpdateMode == Modes::LateFrame) FollowStep();
}

void Follower::FollowStep() {
    // Rotation goes first, so that a local move in the same step runs along the already turned
    // axes.
    FollowTargetRotation();
    if (Type == FollowType::World)
        FollowTargetPosition();
    else
        FollowLocalTargetPosition();
}

// Returns how far to move this frame out of the given distance. With distance 5, speed 10 and a
// 0.02 s step, the share is 0.2 and the move 1, leaving 4. A maximum of 3 then raises the move to
// 2, so exactly 3 remain. The clamp keeps a long frame from overshooting the target.
float Follower::StepLength(float distance) const {
    float dt = world().DeltaTime();
    float s = InterpolatePosition ? distance * Clamp01(dt * FollowPositionSpeed) : distance;
    if (UseMinimumDistanceBeforeFollow && distance - s < MinimumDistanceBeforeFollow) s = 0;
    // Tested after the minimum rule, so the maximum lag wins when both apply.
    if (UseMaximumDistance && distance - s >= MaximumDistance) s = distance - MaximumDistance;
    return s;
}

namespace {
Vector3 DirectionTo(Vector3 delta) {
    float m = delta.Magnitude();
    // A distance of almost nothing gives a zero direction instead of a division by zero, so the
    // object stays put.
    return m > 0.00001f ? delta / m : Vector3::Zero();
}
}  // namespace

void Follower::FollowTargetPosition() {
    if (!Target || !FollowPosition) return;
    Vector3 aim = Target->Position() + Offset;
    // Stored before the held axes are put back, so it can differ from the point really approached.
    _newTargetPosition = aim;
    if (!FollowPositionX) aim.x = _initialPosition.x;
    if (!FollowPositionY) aim.y = _initialPosition.y;
    if (!FollowPositionZ) aim.z = _initialPosition.z;
    Vector3 p = transform().Position();
    float d = (aim - p).Magnitude();
    _direction = DirectionTo(aim - p);
    transform().Translate(_direction * StepLength(d), engine::Transform::Space::World);
}

void Follower::FollowLocalTargetPosition() {
    if (!Target || !FollowPosition) return;
    Vector3 aim = Target->Position() + Offset;
    _newTargetPosition = aim;
    Vector3 p = transform().LocalPosition();
    // Held axes take the current local value here, not the recorded start pose as in world mode,
    // so their part of the difference is zero.
    if (!FollowPositionX) aim.x = p.x;
    if (!FollowPositionY) aim.y = p.y;
    if (!FollowPositionZ) aim.z = p.z;
    float d = (aim - p).Magnitude();
    _direction = DirectionTo(aim - p);
    transform().Translate(_direction * StepLength(d), engine::Transform::Space::Self);
}

void Follower::FollowTargetRotation() {
    if (!Target || !FollowRotation) return;
    _newTargetRotation = Target->Rotation();
    if (InterpolateRotation)
        transform().SetRotation(Quaternion::Lerp(transform().Rotation(), _newTargetRotation,
                                                 world().DeltaTime() * FollowRotationSpeed));
    else
        transform().SetRotation(_newTargetRotation);
}

MUNCH_REGISTER(Follower, ops.Add("StopFollowing", &Follower::StopFollowing);
               ops.Add("StartFollowing", &Follower::StartFollowing);
               ops.Add("Initialization", &Follower::Initialization));
