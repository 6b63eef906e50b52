/*
 * Stores each object's placement relative to its parent and works out world values by walking up
 * the chain. WorldPosition, WorldRotation and WorldScale keep their results and mark the ancestors
 * through NoteKept; a change calls Moved, which drops the kept values here and, through
 * ForgetBelow, in the subtree. Reparenting detaches, appends and then restores the world
 * placement, while a version number on the root tells caches that the hierarchy changed shape.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

uint64_t Transform::HierarchyVersion() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t->hierarchyVersion_;
}

void Transform::NoteHierarchyChanged() {
    Root().hierarchyVersion_ = NextStructureVersion();
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    Moved();  // the whole subtree's world values change with the parent
    // Must run while parent_ is still set, since it climbs to the old root to give it a new
    // version.
    NoteHierarchyChanged();
    // Now a root of its own: a version no cache has seen.
    hierarchyVersion_ = NextStructureVersion();
    auto& list = parent_->children_;
    size_t slot = slotInParent_;
    if (slot >= list.size() || list[slot] != this)  // placed by a builder that did not say where
        slot = static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
    if (slot < list.size()) {
        list[slot] = nullptr;
        ++parent_->holes_;
        // Trailing nulls go at once, so a list that is not empty ends in a real child: [A, null,
        // C] losing C shrinks to [A] with no holes left.
        while (!list.empty() && !list.back()) {
            list.pop_back();
            --parent_->holes_;
        }
        // Nobody may read the list for a long time: close up before the holes outgrow the children.
        if (parent_->holes_ > 32 && parent_->holes_ * 2 > list.size()) parent_->CloseHoles();
    }
    slotInParent_ = SIZE_MAX;
    parent_ = nullptr;
}

void Transform::AppendChild(Transform* child) {
    child->slotInParent_ = children_.size();
    children_.push_back(child);
}

void Transform::CloseHoles() const {
    size_t w = 0;
    for (Transform* c : children_)
        if (c) {
            c->slotInParent_ = w;
            children_[w++] = c;
        }
    children_.resize(w);
    holes_ = 0;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before detaching, because the local values are about to be measured against another
    // parent.
    Vector3 pos = Position();
    Quaternion rot = Rotation();
    Vector3 scale = LossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent) parent->AppendChild(this);
    Moved();
    NoteHierarchyChanged();
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        // A zero parent scale cannot be divided out, so that axis keeps the world scale. World
        // scale 2 under a parent at 4 becomes local 0.5.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
}

int Transform::SiblingIndex() const {
    if (!parent_) return 0;
    // Children() closes any holes first, which renumbers the slots, so the stored slot then counts
    // real children.
    const auto& list = parent_->Children();
    if (slotInParent_ < list.size() && list[slotInParent_] == this) return static_cast<int>(slotInParent_);
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

// Takes the first child with a matching name at each level and does not go back to try a namesake.
// An empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->Children())
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Vector3 Transform::ChainTransformPoint(Vector3 local) const {
    Vector3 p = local;
    for (const Transform* t = this; t; t = t->parent_) {
        Vector3 scaled = Vector3::Scale(t->localScale_, p);
        p = t->localPosition_ + (t->localRotation_.Unturned() ? scaled : t->localRotation_ * scaled);
    }
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // From the top down; the usual one or two levels above without a call.
    if (!parent_) return InverseStep(world);
    if (!parent_->parent_) return InverseStep(parent_->Plain() ? world : parent_->InverseStep(world));
    return InverseStep(parent_->InverseTransformPoint(world));
}

Vector3 Transform::WorldPosition() const {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    cached_ |= kPositionCached;
    // Without this mark an ancestor's move would stop short in Moved and leave the kept value
    // stale.
    NoteKept();
    return worldPosition_;
}

Quaternion Transform::WorldRotation() const {
    worldRotation_ = Quaternion::Normalize(parent_->Rotation() * localRotation_);
    cached_ |= kRotationCached;
    NoteKept();
    return worldRotation_;
}

Vector3 Transform::WorldScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
    worldScale_ = s;
    cached_ |= kScaleCached;
    NoteKept();
    return s;
}

// Branches without a mark have nothing kept further down, so they are not entered.
void Transform::ForgetBelow() {
    keptBelow_ = false;
    for (Transform* c : children_)
        if (c) {
            c->cached_ = 0;
            if (c->keptBelow_) c->ForgetBelow();
        }
}

void Transform::Translate(Vector3 delta, Space space) {
    if (space == Space::Self) delta = Rotation() * delta;
    SetPosition(Position() + delta);
}

void Transform::Rotate(Vector3 euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left.
        localRotation_ = Quaternion::Normalize(localRotation_ * q);
        Moved();
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the point is turned, then the object itself: from (1, 0, 0), half a turn
    // about up through the origin lands at (-1, 0, 0).
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 dir = target - Position();
    // A target closer than a millionth of a unit gives no usable direction, so the rotation stays.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

}  // namespace engine
