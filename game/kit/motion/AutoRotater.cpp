/*
 * Spins an object about itself, moves it on a circle around another object, or both. The first
 * frame draws the random values and may start a routine that draws them again at intervals. After
 * that one of three engine hooks, chosen by UpdateMode, calls Rotate, which applies the spin and
 * then steers towards the next point of the orbit. The random draws write into the same
 * RotationSpeed and OrbitRadius that Rotate reads, so a new draw takes effect at the next step.
 */
#include "game/kit/motion/AutoRotater.h"

#include "engine/Random.h"
#include "engine/Registry.h"
#include "engine/World.h"

using engine::Quaternion;
using engine::Vector3;

const std::vector<std::string>*
engine::EnumNames<ZPEngine::Scripts::Helpers::AutoRotater::UpdateModes>::Get() {
    static const std::vector<std::string> names{"EveryFrame", "LateFrame", "PhysicsStep"};
    return &names;
}

namespace ZPEngine::Scripts::Helpers {

namespace {
// Each axis is drawn on its own, so results fill the whole box between lo and hi, not just the
// line joining them.
Vector3 RandomBetween(Vector3 lo, Vector3 hi) {
    float x = engine::Random::Range(lo.x, hi.x);
    float y = engine::Random::Range(lo.y, hi.y);
    float z = engine::Random::Range(lo.z, hi.z);
    return {x, y, z};
}
}  // namespace

void AutoRotater::Fields(engine::FieldVisitor& v) {
    v("UpdateMode", UpdateMode);
    v("Rotating", Rotating);
    v("RotationSpace", RotationSpace);
    v("RandomRotation", RandomRotation);
    v("MinRotationSpeed", MinRotationSpeed);
    v("MaxRotationSpeed", MaxRotationSpeed);
    v("RotationSpeed", RotationSpeed);
    v("Orbiting", Orbiting);
    v("AdditiveOrbitRotation", AdditiveOrbitRotation);
    v("OrbitCenterTransform", OrbitCenterTransform);
    v("MinOrbitCenterOffset", MinOrbitCenterOffset);
    v("MaxOrbitCenterOffset", MaxOrbitCenterOffset);
    v("OrbitRotationAxis", OrbitRotationAxis);
    v("OrbitRotationSpeed", OrbitRotationSpeed);
    v("OrbitCorrectionSpeed", OrbitCorrectionSpeed);
    v("RandomOrbitRadius", RandomOrbitRadius);
    v("MinOrbitRadius", MinOrbitRadius);
    v("MaxOrbitRadius", MaxOrbitRadius);
    v("OrbitRadius", OrbitRadius);
    v("ResetRandom", ResetRandom);
    v("ResetRandomInterval", ResetRandomInterval);
}

void AutoRotater::DrawOrbitCenterOffset() {
    _randomOrbitCenterOffset = RandomBetween(MinOrbitCenterOffset, MaxOrbitCenterOffset);
}

void AutoRotater::OnFirstFrame() {
    // The centre offset is drawn even when no random option is on; equal minimum and maximum
    // offsets give a fixed one.
    DrawOrbitCenterOffset();
    RotationPlane = ZeroPlane();
    if (RandomOrbitRadius) ResetRandomOrbit();
    if (RandomRotation) ResetRandomRotation();
    // The flag is looked at only once here, so turning it on later does not start the routine.
    if (ResetRandom) StartRoutine(ResetRandoms());
}

// The three hooks test the same mode, so only the matching one rotates and the object is not
// turned twice in a frame by two of them.
void AutoRotater::OnFrame() {
    if (UpdateMode == UpdateModes::EveryFrame) Rotate();
}
void AutoRotater::OnPhysicsStep() {
    if (UpdateMode == UpdateModes::PhysicsStep) Rotate();
}
void AutoRotater::OnLateFrame() {
    if (UpdateMode == UpdateModes::LateFrame) Rotate();
}

// Always moves the orbit's centre, but draws a new radius only if RandomOrbitRadius is set;
// otherwise the configured radius stays.
void AutoRotater::ResetRandomOrbit() {
    DrawOrbitCenterOffset();
    if (RandomOrbitRadius) OrbitRadius = engine::Random::Range(MinOrbitRadius, MaxOrbitRadius);
}

void AutoRotater::ResetRandomRotation() {
    RotationSpeed = RandomBetween(MinRotationSpeed, MaxRotationSpeed);
}

engine::Routine AutoRotater::ResetRandoms() {
    // The periodic re-draw renews the spin whatever RandomRotation says.
    while (ResetRandom) {
        ResetRandomOrbit();
        ResetRandomRotation();
        // The flag is tested again after the wait, so clearing it ends the routine at its next
        // wake-up, without another draw.
        co_await engine::WaitSeconds(ResetRandomInterval);
    }
}

void AutoRotater::Rotate() {
    float dt = world().DeltaTime();
    engine::Transform& t = transform();
    // Speeds are per second: 90 around y with a step of 0.02 s turns the object by 1.8.
    if (Rotating) t.Rotate(RotationSpeed * dt, ToEngine(RotationSpace));
    // Without a centre there is nothing to orbit; skipping keeps a half-set-up scene from failing.
    if (!Orbiting || !OrbitCenterTransform) return;

    // Read anew at each step, so the orbit follows a centre that moves.
    OrbitCenter = OrbitCenterTransform->Position() + _randomOrbitCenterOffset;
    // With AdditiveOrbitRotation the axis is given in the centre's own frame and tilts with it;
    // otherwise it is used as it stands.
    WorldRotationAxis = AdditiveOrbitRotation ? OrbitCenterTransform->TransformDirection(OrbitRotationAxis)
                                              : OrbitRotationAxis;
    RotationPlane = engine::Plane(WorldRotationAxis, OrbitCenter);
    // Re-projecting every step keeps the object on its plane and radius whatever moved it.
    SnappedPosition = RotationPlane.ClosestPointOnPlane(t.Position());
    // Only the direction from the centre is kept, the length comes from OrbitRadius. With the
    // centre at the origin, a y axis and radius 10, an object at (3, 5, 4) snaps to (3, 0, 4) and
    // gives (6, 0, 8).
    Radius = (SnappedPosition - OrbitCenter).Normalized() * OrbitRadius;
    // A zero axis turns nothing (the plain axis-angle form would shrink the radius instead).
    _newRotation = WorldRotationAxis.Normalized() == Vector3::Zero()
                       ? Quaternion::Identity()
                       : Quaternion::AngleAxis(OrbitRotationSpeed * dt, WorldRotationAxis);
    _desiredOrbitPosition = OrbitCenter + _newRotation * Radius;
    // Covers only a share of the way: a correction speed of 10 and a step of 0.02 s give 0.2 of
    // the distance. As the target is worked out from the current position, a low correction speed
    // also slows the orbit, and zero stops it.
    t.SetPosition(Vector3::Lerp(t.Position(), _desiredOrbitPosition, OrbitCorrectionSpeed * dt));
}

MUNCH_REGISTER(AutoRotater, ops.Add("Rotate", &AutoRotater::Rotate);
               ops.Add("ResetRandomOrbit", &AutoRotater::ResetRandomOrbit);
               ops.Add("ResetRandomRotation", &AutoRotater::ResetRandomRotation));

}  // namespace ZPEngine::Scripts::Helpers
