#include "game/eating/Ball.h"

#include <bit>
#include <cstdint>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/flow/LevelManager.h"

namespace {

// The pace controller the level manager names, looked up once a frame: thousands of balls ask for
// it every frame, and the look-up goes through the level manager. Its multiplier is still read at
// every call, so a tap or a purchase in the middle of a frame reaches the balls after it as before.
// A controller gone (or none) is looked up again at every call, as it always was: a world made
// where a destroyed one was never sees the old one's controller.
struct PaceOfFrame {
    const engine::World* world = nullptr;
    uint64_t frame = 0;
    engine::Ref<MergeableController> controller;
};
thread_local PaceOfFrame kept;

[[gnu::noinline]] MergeableController* LookUpPace(const engine::World& world) {
    kept.controller = LevelManager::Instance()->MergeableController;
    kept.world = &world;
    kept.frame = world.FrameCount();
    return kept.controller.get();
}

inline float Pace(const engine::World& world) {
    MergeableController* pace = kept.controller.get();
    if (!pace || kept.world != &world || kept.frame != world.FrameCount()) pace = LookUpPace(world);
    return pace ? pace->SpeedMultiplier() : 1.0f;
}

}  // namespace

void Ball::OnFrame() {
    // The transform and world come from the component's first cache line, which the call itself
    // has just read: thousands of balls a frame wait on no other line for them.
    engine::Transform& t = transform();
    const engine::World& w = world();
    // A ball at the top of its hierarchy (every ball the game makes) is where its local position
    // says and turned as its local rotation says; reading them directly spares the walk up the
    // hierarchy, and gives the same numbers.
    const bool root = !t.Parent();
    engine::Vector3 p = root ? t.LocalPosition() : t.Position();
    if (p.x > Bound) _distance = -1;
    if (p.x < -Bound) _distance = 1;
    // Along the ball's own axis: the template's x axis points along world +x. An unturned ball
    // (every ball the game makes) steps along world x as it is: turning the step would only add
    // zeros to it, at a tenth of the frame's cost per ball.
    engine::Vector3 step{_distance * _speed * Pace(w) * w.DeltaTime(), 0, 0};
    // The identity is told by its bits first (four float compares cost more than the rest of the
    // test); anything else equal to it, such as a -0 in it, still goes unturned.
    const engine::Quaternion q = root ? t.LocalRotation() : t.Rotation();
    const bool identity =
        (q.Unturned() && std::bit_cast<uint32_t>(q.w) == 0x3f800000u) || q == engine::Quaternion::Identity();
    if (!identity) step = q * step;
    if (root)
        t.SetLocalPosition(p + step);
    else
        t.SetPosition(p + step);
}

engine::Routine Ball::GeneralBehaviour() {
    _behaviour = engine::Tweens::MoveX(transform(), _distance, 3.0f / (_speed * Pace(world())));
    co_await _behaviour.WaitForCompletion();
    _distance = -_distance;
    _repeatTheBehaviour = StartRoutine(GeneralBehaviour());
}

void Ball::StartBehaviour() {
    _distance = -_distance;
    // Nothing calls this; a ball that never ran its tween-driven motion starts a fresh one.
    if (!_repeatTheBehaviour || !world().IsRoutineRunning(_repeatTheBehaviour))
        _repeatTheBehaviour = StartRoutine(GeneralBehaviour());
}

void Ball::KillBehaviour() {
    StopRoutine(_repeatTheBehaviour);
    _behaviour.Kill(false);
}

MUNCH_REGISTER_DERIVED(Ball, Mergeable, ops.Add("StartBehaviour", &Ball::StartBehaviour);
                       ops.Add("KillBehaviour", &Ball::KillBehaviour));
