#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the hierarchy.
#include <atomic>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Hands out hierarchy versions (see Transform::HierarchyVersion) so that no two are ever equal,
// across every world and thread. Each thread takes them from the shared counter in blocks, so worlds
// stepping on many threads do not all write one cache line at every change.
inline uint64_t NextStructureVersion() {
    static std::atomic<uint64_t> counter{0};
    constexpr uint64_t kBlock = 4096;
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        next = counter.fetch_add(kBlock, std::memory_order_relaxed) + 1;
        end = next + kBlock;
    }
    return next++;
}

class Transform : public Component {
public:
    Transform() = default;

    Transform* Parent() const { return parent_; }
    // Asks memory for what moving or measuring a transform reads (its parent and local values, its
    // first fields after the component's): walks over thousands of them call it some entries ahead.
    static void PrefetchMoveFields(const Transform* t) {
        constexpr size_t kFrom = sizeof(Component),
                         kTo = kFrom + sizeof(Transform*) + 2 * sizeof(Vector3) + sizeof(Quaternion);
        static_assert(kTo - kFrom <= 64, "two lines at most: the first byte's and the last's");
        const char* at = reinterpret_cast<const char*>(t);
        __builtin_prefetch(at + kFrom);
        __builtin_prefetch(at + kTo - 1);
    }
    // Keeps the world position, rotation and scale by default, as moving an object in an editor would.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(Children().size()); }
    Transform* GetChild(int index) const { return Children().at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& Children() const {
        if (holes_) CloseHoles();
        return children_;
    }
    int SiblingIndex() const;
    // Direct child by name, or a path "A/B/C" below this transform.
    Transform* Find(std::string_view path) const;
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const;

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Moved();
    }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = Quaternion::Normalize(q);
        Moved();
    }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Moved();
    }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) {
        localRotation_ = Quaternion::Euler(e);
        Moved();
    }

    // The world values of an object below another are kept from the last time they were asked for
    // until it or an ancestor moves, turns, scales or changes parent; each is exactly what walking
    // up the hierarchy computes, so a kept value and a fresh one never differ in a single bit.
    Vector3 Position() const {
        if (!parent_) return localPosition_;
        return (cached_ & kPositionCached) ? worldPosition_ : WorldPosition();
    }
    void SetPosition(Vector3 p) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
        Moved();
    }
    Quaternion Rotation() const {
        if (!parent_) return localRotation_;
        return (cached_ & kRotationCached) ? worldRotation_ : WorldRotation();
    }
    void SetRotation(Quaternion q) {
        localRotation_ = Quaternion::Normalize(parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q);
        Moved();
    }
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // The product of the scales up the hierarchy (exact without rotated, non-uniform parents).
    Vector3 LossyScale() const {
        if (!parent_) return localScale_;
        return (cached_ & kScaleCached) ? worldScale_ : WorldScale();
    }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }

    enum class Space { Self, World };
    // Self space moves along the rotated axes (scale ignored).
    void Translate(Vector3 delta, Space space = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    // Forward towards the target, up as close to world up as possible.
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());

    Vector3 TransformPoint(Vector3 local) const {
        if (parent_) return ChainTransformPoint(local);
        Vector3 scaled = Vector3::Scale(localScale_, local);
        return localPosition_ + (localRotation_.Unturned() ? scaled : localRotation_ * scaled);
    }
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }

    // Changes whenever this object's whole hierarchy (from its root) changes shape or an interface
    // rectangle in it changes its anchors, pivot or size: what caches a hierarchy's layout (a
    // canvas) compares it, so changes elsewhere (pop-ups coming and going in the game world) leave
    // the cache alone. Never equal for two different changes or two different roots.
    uint64_t HierarchyVersion() const;
    // Called by what changes the hierarchy below this object's root (see HierarchyVersion).
    void NoteHierarchyChanged();

private:
    friend class World;
    friend class SceneBuilder;
    friend class GameObject;
    void DetachFromParent();
    void AppendChild(Transform* child);
    void CloseHoles() const;

    Vector3 ChainTransformPoint(Vector3 local) const;
    Vector3 WorldPosition() const;
    Quaternion WorldRotation() const;
    Vector3 WorldScale() const;
    Vector3 InverseStep(Vector3 p) const {
        p -= localPosition_;
        if (!localRotation_.Unturned()) p = Quaternion::Inverse(localRotation_) * p;
        auto div = [](float a, float b) {
            float q = a / b;
            return (std::bit_cast<uint32_t>(b) & 0x7fffffffu) != 0 ? q : 0.0f;  // b != 0
        };
        return {div(p.x, localScale_.x), div(p.y, localScale_.y), div(p.z, localScale_.z)};
    }
    // This object's own values changed: its kept values and those below it no longer hold.
    void Moved() {
        cached_ = 0;
        if (keptBelow_) ForgetBelow();
    }
    void ForgetBelow();
    // At the origin (+0), unturned and at scale 1 exactly, as the scene's top-level groups are:
    // taking a point into its space changes no bit, so a point going in passes it by. Known until
    // it moves.
    bool Plain() const {
        if (!(cached_ & kPlainKnown)) cached_ |= kPlainKnown | (Unmoved() ? kPlain : 0);
        return (cached_ & kPlain) != 0;
    }
    bool Unmoved() const {
        auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
        constexpr uint32_t kOne = 0x3f800000u;
        return (bits(localPosition_.x) | bits(localPosition_.y) | bits(localPosition_.z)) == 0 &&
               localRotation_.Unturned() && bits(localScale_.x) == kOne && bits(localScale_.y) == kOne &&
               bits(localScale_.z) == kOne;
    }
    // Marks the ancestors as having kept values below them, so a move above reaches this one.
    void NoteKept() const {
        for (const Transform* t = parent_; t && !t->keptBelow_; t = t->parent_) t->keptBelow_ = true;
    }

    enum : uint8_t {
        kPositionCached = 1,
        kRotationCached = 2,
        kScaleCached = 4,
        kPlainKnown = 8,
        kPlain = 16
    };
    // What every move reads and writes sits together, from the parent to the kept-values flags:
    // thousands of balls moved and measured every frame find it in one or two cache lines
    // (PrefetchMoveFields asks for them, so keep these first).
    Transform* parent_ = nullptr;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    // Kept world values (see Position) and whether it is plain (see Plain). keptBelow_: something
    // below this object keeps some; when false nothing below does, so forgetting stops there.
    mutable uint8_t cached_ = 0;
    mutable bool keptBelow_ = false;
    // A detached child leaves a null in its place, closed up in one pass (keeping the order) when
    // the list is next read: an object with thousands of short-lived children (pop-ups) would
    // otherwise shift the whole list at every removal.
    mutable std::vector<Transform*> children_;
    mutable size_t holes_ = 0;
    mutable size_t slotInParent_ = SIZE_MAX;              // where this sits in the parent's list, if known
    uint64_t hierarchyVersion_ = NextStructureVersion();  // meaningful on a root
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_;
};

}  // namespace engine
