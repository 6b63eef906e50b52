/*
 * Changes a transform's position, scale or rotation over time, from where it stands at the first
 * step to a given value. The functions in Tweens start a tween in the manager of the target's
 * world and return a handle; Live turns the handle's id and generation into a slot in the
 * manager's row, or null once the tween is over. Step runs Advance on the slots in the order they
 * were started, which moves the clock, eases the fraction and hands it to Write. Finish writes the
 * final value and runs the callback. Step then releases ended slots, and their ids are used again.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>

namespace engine {

namespace {

// Summed frame times carry rounding; a play counts as finished within this margin (as waits do).
constexpr double kDoneTolerance = 1e-6;

// Four parabolas of one steepness, the later ones shifted and raised so that neighbours meet at 1.
// At t = 1 / 2.75 the first gives 1 and the second gives 0.25 + 0.75 = 1; the curve then falls
// back to 0.75 and returns, with smaller dips after that.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Pow(float base, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= base;
    return r;
}
float InPow(float t, int n) {
    return Pow(t, n);
}
float OutPow(float t, int n) {
    return 1.0f - Pow(1.0f - t, n);
}
float InOutPow(float t, int n) {
    // The factor 2^(n - 1) makes the halves meet at 0.5. With n = 2, t = 0.25 gives 2 * 0.0625 =
    // 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
    return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1.0f - Pow(-2.0f * t + 2.0f, n) / 2.0f;
}

// The arc of a spherical blend from a to b the shorter way: whether b must be negated, the angle
// and its sine (0 when the two are too close for the sine to divide by).
void ArcBetween(Quaternion a, Quaternion b, bool& negate, float& arc, float& sinArc) {
    float d = Quaternion::Dot(a, b);
    // A quaternion and its negative are the same rotation, so a negative dot product means the
    // negated b is nearer.
    negate = d < 0;
    // Rounding can push the dot product of unit quaternions just over 1, where acos gives NaN.
    d = std::min(std::fabs(d), 1.0f);
    arc = std::acos(d);
    sinArc = d > 0.9995f ? 0.0f : std::sin(arc);
}

// Spherical blend with a known arc; accepts weights outside 0..1 (overshooting curves).
Quaternion BlendOnArc(Quaternion a, Quaternion b, bool negate, float arc, float sinArc, float t) {
    if (negate) b = {-b.x, -b.y, -b.z, -b.w};
    float wa, wb;
    // ArcBetween's mark for nearly equal rotations: a straight mix instead of a division by a
    // vanishing sine.
    if (sinArc == 0.0f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        wa = std::sin((1.0f - t) * arc) / sinArc;
        wb = std::sin(t * arc) / sinArc;
    }
    // Not normalised here: the transform's setters normalise what they store.
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Vector3 Xyz(const Vector4& v) {
    return {v.x, v.y, v.z};
}
Vector4 FromVector(Vector3 v) {
    return {v.x, v.y, v.z, 0.0f};
}
Quaternion AsRotation(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}
Vector4 FromRotation(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

// Input outside 0..1 is held to the ends, and NaN fails the first test and gives 0. The result
// itself can leave 0..1 on the back and elastic curves.
float Eased(Ease ease, float t) {
    using Mathf::PI;
    // The ends exactly, whatever rounding the formulas would give there.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine:
            return std::sin(t * PI / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(PI * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return InPow(t, 2);
        // Unset shares the OutQuad curve, and EasedFast relies on that.
        case Ease::Unset:
        case Ease::OutQuad:
            return OutPow(t, 2);
        case Ease::InOutQuad:
            return InOutPow(t, 2);
        case Ease::InCubic:
            return InPow(t, 3);
        case Ease::OutCubic:
            return OutPow(t, 3);
        case Ease::InOutCubic:
            return InOutPow(t, 3);
        case Ease::InQuart:
            return InPow(t, 4);
        case Ease::OutQuart:
            return OutPow(t, 4);
        case Ease::InOutQuart:
            return InOutPow(t, 4);
        case Ease::InQuint:
            return InPow(t, 5);
        case Ease::OutQuint:
            return OutPow(t, 5);
        case Ease::InOutQuint:
            return InOutPow(t, 5);
        case Ease::InExpo:
            return t == 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - Pow(-2.0f * t + 2.0f, 2)) + 1.0f) / 2.0f;
        case Ease::InElastic:
        case Ease::OutElastic:
        case Ease::InOutElastic: {
            if (t == 0.0f || t == 1.0f) return t;
            constexpr float c4 = 2.0f * PI / 3.0f, c5 = 2.0f * PI / 4.5f;
            if (ease == Ease::InElastic)
                return -std::exp2(10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
            if (ease == Ease::OutElastic)
                return std::exp2(-10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
            // The shift of 11.125 puts the sine at -1 when t = 0.5, so both halves give 0.5 there
            // and join.
            return t < 0.5f
                       ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                       : std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5) / 2.0f + 1.0f;
        }
        case Ease::InBack:
        case Ease::OutBack:
        case Ease::InOutBack: {
            constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
            // Dips below 0 before it rises: t = 0.5 gives about 0.338 - 0.425 = -0.088.
            if (ease == Ease::InBack) return c3 * t * t * t - c1 * t * t;
            if (ease == Ease::OutBack) return 1.0f + c3 * Pow(t - 1.0f, 3) + c1 * Pow(t - 1.0f, 2);
            return t < 0.5f
                       ? (Pow(2.0f * t, 2) * ((c2 + 1.0f) * 2.0f * t - c2)) / 2.0f
                       : (Pow(2.0f * t - 2.0f, 2) * ((c2 + 1.0f) * (t * 2.0f - 2.0f) + c2) + 2.0f) / 2.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Each half runs the bounce at double speed and half height: t = 0.25 gives (1 -
            // OutBounce(0.5)) / 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    return OutPow(t, 2);
}

const std::vector<std::string>* EnumNames<Ease>::Get() {
    static const std::vector<std::string> names{
        "Unset",     "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",
        "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart",
        "InQuint",   "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",
        "OutCirc",   "InOutCirc", "InElastic",  "OutElastic", "InOutElastic", "InBack",    "OutBack",
        "InOutBack", "InBounce",  "OutBounce",  "InOutBounce"};
    return &names;
}

const std::vector<std::string>* EnumNames<LoopType>::Get() {
    static const std::vector<std::string> names{"Restart", "Yoyo"};
    return &names;
}

// ---------------------------------------------------------------- handle

bool Tween::IsActive() const {
    auto m = manager_.lock();
    return m && m->Live(index_, generation_);
}

void Tween::Kill(bool complete) {
    if (auto m = manager_.lock())
        if (m->Live(index_, generation_)) m->Kill(m->ids_[index_].at, complete);
}

Tween& Tween::SetEase(Ease ease) {
    // Setters on an ended tween have no effect but still return the handle, so a chain of calls
    // can go on.
    if (auto m = manager_.lock())
        if (auto* s = m->Live(index_, generation_)) s->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto m = manager_.lock())
        if (auto* s = m->Live(index_, generation_)) {
            // Any negative count is stored as -1, which means endless; 0 becomes a single play.
            s->loops = count < 0 ? -1 : std::max(count, 1);
            s->loopType = type;
        }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto m = manager_.lock())
        if (m->Live(index_, generation_)) m->callbacks_[index_] = {std::move(callback), nullptr};
    return *this;
}

Tween& Tween::OnComplete(const Object& owner, std::function<void()> callback) {
    // The owner's life record is kept beside the callback, so Finish can skip the callback once
    // the owner is gone.
    if (auto m = manager_.lock())
        if (m->Live(index_, generation_)) m->callbacks_[index_] = {std::move(callback), owner.Life()};
    return *this;
}

WaitUntil Tween::WaitForCompletion() const {
    // Also ends when the tween is killed or its target goes, since it asks only whether the tween
    // is active. An endless tween holds the wait until then.
    return WaitUntil([handle = *this] { return !handle.IsActive(); });
}

// ---------------------------------------------------------------- manager

TweenManager::Slot* TweenManager::Live(uint32_t id, uint32_t generation) {
    if (id >= ids_.size()) return nullptr;
    const Id& e = ids_[id];
    // Release raises the generation, so a handle to an ended tween cannot reach the one that now
    // uses its id.
    if (e.generation != generation || e.at == kNowhere) return nullptr;
    Slot& s = slots_[e.at];
    // A dead slot keeps its generation until Step releases it, so the state has to be tested as
    // well. The returned pointer holds only until the row grows or closes up.
    if (s.state == State::Dead || s.state == State::Gone || !s.target) return nullptr;
    return &s;
}

Tween TweenManager::Start(Transform& target, Kind kind, Vector4 to, float seconds) {
    uint32_t id;
    // An id indexes both ids_ and callbacks_, which therefore grow together. Slots move when gaps
    // close, so their place is looked up through the id.
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<uint32_t>(ids_.size());
        ids_.emplace_back();
        callbacks_.emplace_back();
    }
    ids_[id].at = static_cast<uint32_t>(slots_.size());
    Slot& s = slots_.emplace_back();
    s.target = &target;
    // Negative, infinite and NaN lengths become 0.
    s.duration = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    s.id = id;
    s.kind = kind;
    s.to = to;
    return Tween(weak_from_this(), id, ids_[id].generation);
}

// Runs once per tween, at its first step or in a completing Kill before that, so the tween begins
// from where the target is then and not where it was at Start. Single-axis kinds keep their number
// in from.x, whichever axis they move.
void TweenManager::TakeStartValue(Slot& s, Transform& t) {
    switch (s.kind) {
        case Kind::Move:
            s.from = FromVector(t.Position());
            break;
        case Kind::MoveX:
            s.from.x = t.Position().x;
            break;
        case Kind::MoveY:
            s.from.x = t.Position().y;
            break;
        case Kind::MoveZ:
            s.from.x = t.Position().z;
            break;
        case Kind::MoveLocal:
            s.from = FromVector(t.LocalPosition());
            break;
        case Kind::MoveLocalX:
            s.from.x = t.LocalPosition().x;
            break;
        case Kind::MoveLocalY:
            s.from.x = t.LocalPosition().y;
            break;
        case Kind::MoveLocalZ:
            s.from.x = t.LocalPosition().z;
            break;
        case Kind::Scale:
            s.from = FromVector(t.LocalScale());
            break;
        case Kind::Rotate:
            s.from = FromRotation(t.Rotation());
            break;
        case Kind::RotateLocal:
            s.from = FromRotation(t.LocalRotation());
            break;
        case Kind::LookAt: {
            Quaternion now = t.Rotation();
            s.from = FromRotation(now);
            // The value in s.to arrives as a point and is replaced by the rotation that faces it,
            // so a second run would misread it. If the target moves later, the rotation aimed for
            // stays the same. A point at the target's own position keeps the present rotation.
            Vector3 dir = Xyz(s.to) - t.Position();
            s.to = FromRotation(dir.SqrMagnitude() < 1e-12f ? now
                                                            : Quaternion::LookRotation(dir, Vector3::Up()));
            break;
        }
    }
    // The arc depends only on the two ends, so it is worked out once here and not at every Write.
    if (s.kind == Kind::Rotate || s.kind == Kind::RotateLocal || s.kind == Kind::LookAt)
        ArcBetween(AsRotation(s.from), AsRotation(s.to), s.negateTo, s.arc, s.sinArc);
}

void TweenManager::Write(const Slot& s, Transform& t, float u) {
    // The ends are written as given, so a finished tween lands exactly on its value.
    auto blend = [u](float a, float b) { return u == 0.0f ? a : (u == 1.0f ? b : a + (b - a) * u); };
    auto blend3 = [u](const Vector4& a, const Vector4& b) {
        if (u == 0.0f) return Xyz(a);
        if (u == 1.0f) return Xyz(b);
        return Vector3{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
    };
    // One axis of the world position, as Position() works it out but without keeping it: the write
    // makes a kept value stale at once.
    auto moveAxis = [&](auto axis) {
        // The other two axes keep what they have now, so a MoveX and a MoveY can run side by side
        // on one target.
        Transform* parent = t.Parent();
        Vector3 p = parent ? parent->TransformPoint(t.LocalPosition()) : t.LocalPosition();
        (axis.value == 0 ? p.x : axis.value == 1 ? p.y : p.z) = blend(s.from.x, s.to.x);
        t.SetPosition(p);
    };
    auto moveLocalAxis = [&](auto axis) {
        Vector3 p = t.LocalPosition();
        (axis.value == 0 ? p.x : axis.value == 1 ? p.y : p.z) = blend(s.from.x, s.to.x);
        t.SetLocalPosition(p);
    };
    switch (s.kind) {
        case Kind::Move:
            t.SetPosition(blend3(s.from, s.to));
            break;
        case Kind::MoveX:
            moveAxis(std::integral_constant<int, 0>{});
            break;
        case Kind::MoveY:
            moveAxis(std::integral_constant<int, 1>{});
            break;
        case Kind::MoveZ:
            moveAxis(std::integral_constant<int, 2>{});
            break;
        case Kind::MoveLocal:
            t.SetLocalPosition(blend3(s.from, s.to));
            break;
        case Kind::MoveLocalX:
            moveLocalAxis(std::integral_constant<int, 0>{});
            break;
        case Kind::MoveLocalY:
            moveLocalAxis(std::integral_constant<int, 1>{});
            break;
        case Kind::MoveLocalZ:
            moveLocalAxis(std::integral_constant<int, 2>{});
            break;
        case Kind::Scale:
            t.SetLocalScale(blend3(s.from, s.to));
            break;
        case Kind::Rotate:
        case Kind::RotateLocal:
        case Kind::LookAt: {
            Quaternion a = AsRotation(s.from), b = AsRotation(s.to);
            Quaternion q = u == 0.0f ? a : (u == 1.0f ? b : BlendOnArc(a, b, s.negateTo, s.arc, s.sinArc, u));
            if (s.kind == Kind::RotateLocal)
                t.SetLocalRotation(q);
            else
                t.SetRotation(q);
            break;
        }
    }
}

void TweenManager::Finish(size_t at, Transform& t) {
    Slot& s = slots_[at];
    // An even yoyo count ends where it began: 2 loops go there and back, 3 end on the target
    // value. An endless one (-1) completed by Kill also lands on the target value.
    bool backAtStart = s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0;
    Write(s, t, backAtStart ? 0.0f : 1.0f);
    // Marked before the callback runs, so inside it the handle already reads as inactive and a
    // Kill through it does nothing. The slot keeps its place until Step releases it.
    s.state = State::Dead;
    // Moved out first: the callback may start tweens, which can move the slots and reuse ids.
    Callback callback = std::move(callbacks_[s.id]);
    callbacks_[s.id] = {};
    if (callback.onComplete && (!callback.owner || callback.owner->target)) callback.onComplete();
}

void TweenManager::Kill(size_t at, bool complete) {
    Slot& s = slots_[at];
    Transform* t = s.target.get();
    // Without completion the value stays where it is and the callback does not run; a target that
    // is gone is handled the same way.
    if (!complete || !t) {
        s.state = State::Dead;
        return;
    }
    // Needed although the end is written at once: LookAt still holds only a point, and an even
    // yoyo count ends on the start value.
    if (s.state == State::Waiting) TakeStartValue(s, *t);
    Finish(at, *t);
}

namespace {
// The default curve without the call and the switch; the same arithmetic as Eased, so the same bits.
inline float EasedFast(Ease ease, float t) {
    if (ease != Ease::Unset && ease != Ease::OutQuad && ease != Ease::Linear) return Eased(ease, t);
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    if (ease == Ease::Linear) return t;
    float b = 1.0f - t;
    return 1.0f - b * b;
}
}  // namespace

// Returns false once the tween is over, which tells Step to release the slot. The first step takes
// the start value and already counts dt.
bool TweenManager::Advance(size_t at, float dt) {
    Slot& s = slots_[at];
    Transform* t = s.target.get();
    if (s.state != State::Running) [[unlikely]] {
        if (s.state == State::Dead || !t) return false;
        TakeStartValue(s, *t);  // waiting: its first step
        s.state = State::Running;
    } else if (!t) {
        return false;
    }
    s.elapsed += static_cast<double>(dt);
    // One long frame can cover several plays: 1.2 seconds over a length of 0.5 counts two plays
    // and carries 0.2 into the third, so loops keep their pace.
    while (s.elapsed + kDoneTolerance >= s.duration) {
        ++s.played;
        if (s.loops >= 0 && s.played >= s.loops) {
            // The callback may start tweens and so move the slots, which is why s is not touched
            // after this.
            Finish(at, *t);
            return false;
        }
        // The tolerance can close a play slightly early; without the max the next one would start
        // below 0.
        s.elapsed = std::max(0.0, s.elapsed - static_cast<double>(s.duration));
        if (s.duration <= 0.0f) break;  // an endless loop of zero length: one play per pass, never a hang
    }
    float f = s.duration > 0.0f ? static_cast<float>(s.elapsed / static_cast<double>(s.duration)) : 1.0f;
    // Every second play is flipped before easing, so the way back retraces the same curve: the
    // second play at 0.2 writes the eased value of 0.8.
    if (s.loopType == LoopType::Yoyo && s.played % 2 == 1) f = 1.0f - f;
    Write(s, *t, EasedFast(s.ease, f));
    return true;
}

void TweenManager::Release(uint32_t id) {
    Id& e = ids_[id];
    e.at = kNowhere;
    // Handles to the old tween stop matching here, before the id returns to the free list.
    ++e.generation;
    callbacks_[id] = {};
    freeIds_.push_back(id);
}

void TweenManager::Step(float dt) {
    // Tweens started during this pass (by callbacks) are appended and wait for the next pass.
    const size_t count = slots_.size();
    // Thousands of pop-ups live all over the heap: each target's liveness and transform are asked
    // for a few slots ahead, so the waits overlap instead of coming one after another. A short row
    // stays in the cache and is walked plainly.
    constexpr size_t kAhead = 6, kLong = 64;
    const size_t ahead = count > kLong ? count - kAhead : 0;
    for (size_t i = 0; i < count; ++i) {
        if (i < ahead) {
            const Slot& next = slots_[i + kAhead];
            if (const void* life = next.target.LifeAddress()) __builtin_prefetch(life);
            if (const auto* t = static_cast<const char*>(next.target.TargetAddress()))
                for (size_t at = 0; at < sizeof(Transform); at += 64) __builtin_prefetch(t + at);
        }
        if (slots_[i].state == State::Gone) continue;
        if (Advance(i, dt)) continue;
        // Looked up again, because a callback inside Advance may have started tweens and moved the
        // row in memory.
        Slot& s = slots_[i];
        s.state = State::Gone;
        s.target.reset();
        Release(s.id);
        ++gaps_;
    }
    // Ended ones leave gaps, skipped cheaply; the row closes up, in order, once they are a good part
    // of it, so a steady stream of short tweens (pop-ups) does not shift the whole row every pass.
    if (gaps_ * 4 <= slots_.size()) return;
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].state == State::Gone) continue;
        if (i != kept) {
            slots_[kept] = std::move(slots_[i]);
            // Handles reach slots through ids_, so a shifted slot must have its new place recorded
            // there.
            ids_[slots_[kept].id].at = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end());
    gaps_ = 0;
}

int TweenManager::KillAll(const Transform& target, bool complete) {
    // By handle over a copy: completion callbacks may start or kill tweens.
    std::vector<std::pair<uint32_t, uint32_t>> candidates;
    for (const Slot& s : slots_)
        if (s.state != State::Dead && s.state != State::Gone && s.target.get() == &target)
            candidates.emplace_back(s.id, ids_[s.id].generation);
    int killed = 0;
    for (auto [id, generation] : candidates) {
        // A callback run by an earlier Kill may have ended this one, so only those still live are
        // killed and counted. Tweens that callbacks start are not in the copy and go on.
        Slot* s = Live(id, generation);
        if (!s || s->target.get() != &target) continue;
        Kill(ids_[id].at, complete);
        ++killed;
    }
    return killed;
}

// Counts by state, because the row also holds gaps and killed slots that Step has not yet
// released.
size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (const Slot& s : slots_)
        if (s.state != State::Dead && s.state != State::Gone && s.target) ++n;
    return n;
}

void TweenManager::AfterRoutines(World& world) {
    Step(world.DeltaTime());
}

// ---------------------------------------------------------------- starting

namespace Tweens {

TweenManager& Of(World& world) {
    return world.System<TweenManager>();
}

namespace {
using Kind = TweenManager::Kind;
Tween StartOn(Transform& target, Kind kind, Vector4 to, float seconds) {
    return Of(target.world()).Start(target, kind, to, seconds);
}
// The number goes in x, where TakeStartValue and Write look for it on all three axes.
Vector4 Axis(float v) {
    return {v, 0.0f, 0.0f, 0.0f};
}
}  // namespace

Tween Move(Transform& target, Vector3 to, float seconds) {
    return StartOn(target, Kind::Move, FromVector(to), seconds);
}
Tween MoveX(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveX, Axis(to), seconds);
}
Tween MoveY(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveY, Axis(to), seconds);
}
Tween MoveZ(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveZ, Axis(to), seconds);
}
Tween MoveLocal(Transform& target, Vector3 to, float seconds) {
    return StartOn(target, Kind::MoveLocal, FromVector(to), seconds);
}
Tween MoveLocalX(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveLocalX, Axis(to), seconds);
}
Tween MoveLocalY(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveLocalY, Axis(to), seconds);
}
Tween MoveLocalZ(Transform& target, float to, float seconds) {
    return StartOn(target, Kind::MoveLocalZ, Axis(to), seconds);
}
Tween Scale(Transform& target, Vector3 to, float seconds) {
    return StartOn(target, Kind::Scale, FromVector(to), seconds);
}
Tween Rotate(Transform& target, Quaternion to, float seconds) {
    // ArcBetween reads the dot product as a cosine, which holds only for unit quaternions.
    return StartOn(target, Kind::Rotate, FromRotation(Quaternion::Normalize(to)), seconds);
}
Tween RotateLocal(Transform& target, Quaternion to, float seconds) {
    return StartOn(target, Kind::RotateLocal, FromRotation(Quaternion::Normalize(to)), seconds);
}
Tween LookAt(Transform& target, Vector3 point, float seconds) {
    return StartOn(target, Kind::LookAt, FromVector(point), seconds);
}

int KillAll(const Transform& target, bool complete) {
    // A world without a manager has no tweens to kill, so the answer is 0.
    TweenManager* manager = target.world().SystemIfMade<TweenManager>();
    return manager ? manager->KillAll(target, complete) : 0;
}

}  // namespace Tweens

}  // namespace engine
