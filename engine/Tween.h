#pragma once
// Tweens: timed changes of a transform's position, rotation or scale, stepped once per frame by the
// world right after routines.
//
//   Tween up = Tweens::MoveLocalY(lips, 0.0f, 0.3f);              // quadratic ease-out by default
//   Tweens::Scale(body, Vector3{2, 2, 2}, 0.5f).SetEase(Ease::OutBack).OnComplete(*this, [this] { Grown();
//   }); Tweens::MoveLocalX(looper, 200.0f, 2.0f).SetLoops(-1, LoopType::Yoyo); co_await
//   up.WaitForCompletion();                               // in a routine up.Kill(); // or Kill(true) to
//   finish it now
//
// Step timing (frame loop: callbacks -> routines -> tweens -> late callbacks):
// - A tween first runs in the first tween pass that begins after it was created: one created in a
//   frame's callbacks or routines runs in that same frame; one created by a completion callback, in late
//   callbacks or between frames runs in the next frame's pass.
// - That first step takes the start value from the transform as it is at that moment (not at creation)
//   and already advances by the frame's delta time. Every later pass advances by that frame's delta.
// - A tween of d seconds therefore writes its end value, exactly, in the pass where its summed delta
//   times reach d (the 60th pass for 1 s at 60 frames per second), then runs its completion callback
//   once, in that pass. A routine waiting for it resumes in the next frame's routine pass.
// - Within one pass tweens run in creation order, so when several write the same property the one
//   created last wins.
// - A tween whose target is destroyed dies quietly: no final value, no callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

// Easing curves. Unset (0, the designer default) means the default curve, OutQuad.
enum class Ease {
    Unset,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for t in 0..1: 0 at 0 and 1 at 1 for every curve; Back and Elastic overshoot
// in between. t outside 0..1 is clamped.
float Eased(Ease ease, float t);

// Restart: every play runs from the start value to the end value. Yoyo: every second play runs the
// previous one backwards in time (a mirror image, easing included).
enum class LoopType { Restart, Yoyo };

template <>
struct EnumNames<Ease> {
    static const std::vector<std::string>* Get();
};
template <>
struct EnumNames<LoopType> {
    static const std::vector<std::string>* Get();
};

class TweenManager;

// Handle to a tween. Cheap to copy, empty when default-constructed, and safe to use after the tween
// ended, was killed or its world went away: it then reports inactive and ignores every call.
class Tween {
public:
    Tween() = default;

    // Running or waiting for its first step, and its target still alive.
    bool IsActive() const;
    // Stops it at once. With `complete` it first jumps to its final value (the end value; the start
    // value after an even number of yo-yo plays) and runs the completion callback.
    void Kill(bool complete = false);

    Tween& SetEase(Ease ease);
    // How many times it plays in total: 1 by default, -1 (any negative) for ever, 0 counts as 1.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Runs once when the tween completes (never when it is killed without completing, never for an
    // endless loop unless killed with completing). Replaces an earlier callback.
    Tween& OnComplete(std::function<void()> callback);
    // The same, but the callback is dropped if `owner` has been destroyed by then: use it when the
    // callback touches an object other than the tween's target.
    Tween& OnComplete(const Object& owner, std::function<void()> callback);

    // For routines: `co_await tween.WaitForCompletion();` resumes once the tween is no longer active
    // (completed, killed or its target gone), so a killed tween never leaves a routine hanging.
    WaitUntil WaitForCompletion() const;

private:
    friend class TweenManager;
    Tween(std::weak_ptr<TweenManager> manager, uint32_t index, uint32_t generation)
        : manager_(std::move(manager)), index_(index), generation_(generation) {}
    std::weak_ptr<TweenManager> manager_;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// The tweens of one world. Reach it through Tweens::Of(world); it registers itself with the world
// and goes away with it.
class TweenManager final : public WorldSystem, public std::enable_shared_from_this<TweenManager> {
public:
    enum class Kind : uint8_t {
        Move,
        MoveX,
        MoveY,
        MoveZ,
        MoveLocal,
        MoveLocalX,
        MoveLocalY,
        MoveLocalZ,
        Scale,
        Rotate,
        RotateLocal,
        LookAt,
    };

    TweenManager() = default;

    // `to` holds the end value: a vector, a single axis value in x, a rotation, or the point to look
    // at. Durations below zero count as zero.
    Tween Start(Transform& target, Kind kind, Vector4 to, float seconds);

    // Every live tween of `target` (not of its children); returns how many.
    int KillAll(const Transform& target, bool complete = false);
    size_t ActiveCount() const;

    // One pass: what the world runs after routines, with the frame's delta time.
    void Step(float dt);

    void AfterRoutines(World& world) override;

private:
    friend class Tween;
    // Dead: over, dropped at the next pass. Gone: dropped, its slot a gap until the row closes up.
    enum class State : uint8_t { Waiting, Running, Dead, Gone };
    // A tween as the pass steps it. Kept by value in creation order, so a pass walks one array; the
    // callback, which only finishing needs, lives beside it by id.
    struct Slot {
        Ref<Transform> target;
        double elapsed = 0;  // within the current play
        float duration = 0;
        int loops = 1;
        int played = 0;   // plays finished so far
        uint32_t id = 0;  // the handle's index
        Kind kind = Kind::Move;
        Ease ease = Ease::Unset;
        LoopType loopType = LoopType::Restart;
        State state = State::Waiting;
        // Rotations: whether `to` is taken negated to go the shorter way, and the arc between from
        // and to, fixed at the first step (the per-step blend then needs no inverse cosine).
        bool negateTo = false;
        float arc = 0, sinArc = 0;
        Vector4 from, to;
    };
    struct Callback {
        std::function<void()> onComplete;
        std::shared_ptr<ObjectLife> owner;  // empty: no owner to check
    };
    static constexpr uint32_t kNowhere = UINT32_MAX;
    // What a handle's index names: the generation it must carry and where its tween is in slots_.
    struct Id {
        uint32_t generation = 0;
        uint32_t at = kNowhere;
    };

    Slot* Live(uint32_t id, uint32_t generation);
    // False when the tween is over and can be dropped. Inlined into the pass, as is Write: a call
    // each would be a good part of a step's cost.
    [[gnu::always_inline]] inline bool Advance(size_t at, float dt);
    static void TakeStartValue(Slot& s, Transform& t);
    [[gnu::always_inline]] static inline void Write(const Slot& s, Transform& t, float u);
    // Writes the final value, marks the tween dead and runs the callback.
    void Finish(size_t at, Transform& t);
    void Kill(size_t at, bool complete);
    void Release(uint32_t id);

    std::vector<Slot> slots_;  // creation order, with gaps
    size_t gaps_ = 0;
    std::vector<Id> ids_;
    std::vector<Callback> callbacks_;  // by id
    std::vector<uint32_t> freeIds_;
};

// Starting tweens. Each works on the target's own world and returns the tween's handle.
// Durations are seconds of game time.
namespace Tweens {
TweenManager& Of(World& world);

// World position, whole or one axis (the other axes keep whatever they are at each step).
Tween Move(Transform& target, Vector3 to, float seconds);
Tween MoveX(Transform& target, float to, float seconds);
Tween MoveY(Transform& target, float to, float seconds);
Tween MoveZ(Transform& target, float to, float seconds);
// Local position, whole or one axis.
Tween MoveLocal(Transform& target, Vector3 to, float seconds);
Tween MoveLocalX(Transform& target, float to, float seconds);
Tween MoveLocalY(Transform& target, float to, float seconds);
Tween MoveLocalZ(Transform& target, float to, float seconds);
// Local scale.
Tween Scale(Transform& target, Vector3 to, float seconds);
// World or local rotation, the shorter way round.
Tween Rotate(Transform& target, Quaternion to, float seconds);
Tween RotateLocal(Transform& target, Quaternion to, float seconds);
// Turns to face `point`, world up kept up. The end rotation is fixed at the first step, from the
// position the target has then; a target standing on the point keeps its rotation.
Tween LookAt(Transform& target, Vector3 point, float seconds);

// Every live tween of the target; returns how many.
int KillAll(const Transform& target, bool complete = false);
}  // namespace Tweens

}  // namespace engine
