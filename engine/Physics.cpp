#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Registry.h"
#include "engine/Transform.h"

namespace engine {

MUNCH_REGISTER(BoxCollider);
MUNCH_REGISTER(SphereCollider);
MUNCH_REGISTER(Rigidbody);

namespace {

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float AxisOf(Vector3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

float HalfExtent(const ColliderShape& s, int axis) {
    return AxisOf(s.halfExtents, axis);
}

bool SphereSphere(const ColliderShape& a, const ColliderShape& b, Vector3& point) {
    Vector3 d = b.center - a.center;
    float reach = a.radius + b.radius;
    float sqr = d.SqrMagnitude();
    if (sqr > reach * reach) return false;
    float length = std::sqrt(sqr);
    // Halfway through the overlap along the line of the centres.
    point =
        length > Mathf::Epsilon ? a.center + d * ((a.radius - (reach - length) * 0.5f) / length) : a.center;
    return true;
}

bool SphereBox(const ColliderShape& sphere, const ColliderShape& box, Vector3& point) {
    Vector3 q = box.ClosestPoint(sphere.center);
    if ((q - sphere.center).SqrMagnitude() > sphere.radius * sphere.radius) return false;
    point = q;
    return true;
}

// Separating axes of two oriented boxes: their 3 + 3 face normals and the 9 edge cross products.
bool BoxBox(const ColliderShape& a, const ColliderShape& b) {
    // Keeps nearly parallel edges from producing a cross product of noise.
    constexpr float kParallel = 1e-6f;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Vector3::Dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kParallel;
        }
    Vector3 d = b.center - a.center;
    const float t[3] = {Vector3::Dot(d, a.axes[0]), Vector3::Dot(d, a.axes[1]), Vector3::Dot(d, a.axes[2])};
    const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
    const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};

    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) return false;
    }
    // Axis a_i x b_j, with (i1, i2) and (j1, j2) the other two indices of each box.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

bool Overlap(const ColliderShape& a, const ColliderShape& b, const Vector3& aMin, const Vector3& aMax,
             const Vector3& bMin, const Vector3& bMax, Vector3& point) {
    using Kind = ColliderShape::Kind;
    if (a.kind == Kind::Sphere && b.kind == Kind::Sphere) return SphereSphere(a, b, point);
    if (a.kind == Kind::Sphere) return SphereBox(a, b, point);
    if (b.kind == Kind::Sphere) return SphereBox(b, a, point);
    if (!BoxBox(a, b)) return false;
    Vector3 lo{std::max(aMin.x, bMin.x), std::max(aMin.y, bMin.y), std::max(aMin.z, bMin.z)};
    Vector3 hi{std::min(aMax.x, bMax.x), std::min(aMax.y, bMax.y), std::min(aMax.z, bMax.z)};
    point = (lo + hi) * 0.5f;
    return true;
}

bool RaySphere(const Ray& ray, const ColliderShape& s, float& t, Vector3& normal) {
    Vector3 m = ray.origin - s.center;
    float b = Vector3::Dot(m, ray.direction);
    float c = m.SqrMagnitude() - s.radius * s.radius;
    if (c <= 0.0f) return false;  // starts inside
    if (b > 0.0f) return false;   // outside and pointing away
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    t = -b - std::sqrt(disc);
    normal = (ray.GetPoint(t) - s.center).Normalized();
    return true;
}

bool RayBox(const Ray& ray, const ColliderShape& box, float& t, Vector3& normal) {
    Vector3 rel = ray.origin - box.center;
    float tMin = -INFINITY, tMax = INFINITY;
    int hitAxis = -1;
    float hitSign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        float o = Vector3::Dot(rel, box.axes[i]);
        float d = Vector3::Dot(ray.direction, box.axes[i]);
        float h = HalfExtent(box, i);
        if (std::fabs(d) < Mathf::Epsilon) {
            if (o < -h || o > h) return false;
            continue;
        }
        float t0 = (-h - o) / d, t1 = (h - o) / d;
        float sign = -1.0f;  // entering through the negative face
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > tMin) {
            tMin = t0;
            hitAxis = i;
            hitSign = sign;
        }
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return false;
    }
    if (hitAxis < 0 || tMin < 0.0f) return false;  // starts inside, or the box is behind
    t = tMin;
    normal = box.axes[hitAxis] * hitSign;
    return true;
}

bool RayShape(const Ray& ray, const ColliderShape& s, float& t, Vector3& normal) {
    return s.kind == ColliderShape::Kind::Sphere ? RaySphere(ray, s, t, normal) : RayBox(ray, s, t, normal);
}

}  // namespace

// ---------------------------------------------------------------- shapes

namespace {

Bounds SphereBounds(Vector3 center, float radius) {
    return Bounds(center, Vector3{radius, radius, radius} * 2.0f);
}

// The world shape of each kind, written into `s` (a sphere leaves the box fields as they were). The
// step measures through these without a virtual call; worldShape gives the same numbers.
void MeasureBox(const BoxCollider& c, const Transform& t, ColliderShape& s) {
    Quaternion q = t.Rotation();
    s.kind = ColliderShape::Kind::Box;
    s.center = t.TransformPoint(c.center);
    s.axes[0] = q * Vector3::Right();
    s.axes[1] = q * Vector3::Up();
    s.axes[2] = q * Vector3::Forward();
    s.halfExtents = Abs(Vector3::Scale(c.size, t.LossyScale())) * 0.5f;
}

// The largest of three magnitudes, the first of equals as std::max({x, y, z}) picks.
float Largest(float x, float y, float z) {
    return std::max(std::max(x, y), z);
}

[[gnu::always_inline]] inline void MeasureSphere(const SphereCollider& c, const Transform& t,
                                                 ColliderShape& s) {
    s.kind = ColliderShape::Kind::Sphere;
    if (!t.Parent()) {
        // At the top of its hierarchy (every ball) the lossy scale is the object's own, and an
        // unturned object needs no turning of the centre: the turn would only add zeros, as
        // TransformPoint itself leaves them out.
        const Vector3 scale = t.LocalScale();
        s.center = t.LocalRotation().Unturned() ? t.LocalPosition() + Vector3::Scale(scale, c.center)
                                                : t.TransformPoint(c.center);
        s.radius = std::fabs(c.radius) * Largest(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
        return;
    }
    Vector3 scale = Abs(t.LossyScale());
    s.center = t.TransformPoint(c.center);
    s.radius = std::fabs(c.radius) * Largest(scale.x, scale.y, scale.z);
}

}  // namespace

Bounds ColliderShape::bounds() const {
    if (kind == Kind::Sphere) return SphereBounds(center, radius);
    Vector3 e = Abs(axes[0]) * halfExtents.x + Abs(axes[1]) * halfExtents.y + Abs(axes[2]) * halfExtents.z;
    return Bounds(center, e * 2.0f);
}

Vector3 ColliderShape::ClosestPoint(Vector3 p) const {
    if (kind == Kind::Sphere) {
        Vector3 d = p - center;
        float sqr = d.SqrMagnitude();
        if (sqr <= radius * radius) return p;
        return center + d * (radius / std::sqrt(sqr));
    }
    Vector3 d = p - center;
    Vector3 q = center;
    for (int i = 0; i < 3; ++i) {
        float h = HalfExtent(*this, i);
        q += axes[i] * Mathf::Clamp(Vector3::Dot(d, axes[i]), -h, h);
    }
    return q;
}

ColliderShape BoxCollider::worldShape() const {
    ColliderShape s;
    MeasureBox(*this, transform(), s);
    return s;
}

ColliderShape SphereCollider::worldShape() const {
    ColliderShape s;
    MeasureSphere(*this, transform(), s);
    return s;
}

// ---------------------------------------------------------------- components

Collider::~Collider() {
    // Normally gone at OnDestroyed; this only keeps the physics from holding a freed collider.
    if (physics_) physics_->RemoveCollider(*this, false);
}

void Collider::OnEnabled() {
    if (!physics_) Physics::Of(world()).AddCollider(*this);
}

void Collider::OnDestroyed() {
    if (physics_) physics_->RemoveCollider(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->Parent())
        for (const auto& c : t->gameObject().Components())
            if (c->IsBehaviour())
                if (auto* body = dynamic_cast<Rigidbody*>(c.get()); body && body->isActiveAndEnabled())
                    return body;
    return nullptr;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    float t;
    Vector3 normal;
    if (!RayShape(ray, worldShape(), t, normal) || t > maxDistance) return false;
    hit.collider = const_cast<Collider*>(this);
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    hit.normal = normal;
    return true;
}

Rigidbody::~Rigidbody() {
    if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::OnEnabled() {
    if (!physics_) Physics::Of(world()).AddBody(*this);
}

void Rigidbody::OnDestroyed() {
    if (physics_) physics_->RemoveBody(*this);
}

// ---------------------------------------------------------------- registration

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : colliders_)
        if (c) c->physics_ = nullptr;
    for (Rigidbody* b : bodies_)
        if (b) b->physics_ = nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        colliders_[slot] = &c;
    } else {
        slot = static_cast<uint32_t>(colliders_.size());
        colliders_.push_back(&c);
        fixed_.emplace_back();
    }
    // A reused slot must not hand the new collider the shape of the old one.
    if (slot < memoOfSlot_.size() && memoOfSlot_[slot] != UINT32_MAX) memos_[memoOfSlot_[slot]].depth = 0;
    c.physics_ = this;
    c.slot_ = slot;
    c.sequence_ = nextSequence_++;  // 2^32 registrations in one world would wrap: far beyond any scene
    fixed_[slot] = {&c.gameObject().transform(), &c.gameObject(), c.sequence_, c.kind_};
}

void PhysicsWorld::RemoveCollider(Collider& c, bool tell) {
    const uint32_t slot = c.slot_;
    if (!contacts_.empty()) {
        IndexContactsBySlot();
        std::vector<uint32_t> mine;
        if (slot + 1 < slotStart_.size())
            mine.assign(slotContacts_.begin() + slotStart_[slot],
                        slotContacts_.begin() + slotStart_[slot + 1]);
        for (uint32_t index : mine) {
            Contact& contact = contacts_[index];
            if (contact.state == ContactState::Dead) continue;
            // An enter still being told reaches only the sides that heard it; every other live
            // contact has been heard by both.
            uint8_t sides = contact.state == ContactState::Entering ? contact.sides : 3;
            contact.state = ContactState::Dead;
            if (!tell) continue;
            if (sides & 1) Tell(index, 0, false);
            if (sides & 2) Tell(index, 1, false);
        }
    }
    colliders_[slot] = nullptr;
    fixed_[slot] = {};
    // Not reused before the next merge has dropped the dead contacts that name it.
    releasedSlots_.push_back(slot);
    c.physics_ = nullptr;
}

void PhysicsWorld::AddBody(Rigidbody& b) {
    uint32_t slot;
    if (!freeBodySlots_.empty()) {
        slot = freeBodySlots_.back();
        freeBodySlots_.pop_back();
        bodies_[slot] = &b;
    } else {
        slot = static_cast<uint32_t>(bodies_.size());
        bodies_.push_back(&b);
    }
    b.physics_ = this;
    b.slot_ = slot;
    ++bodyCount_;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
    // Every enabled rigid body has joined: with none in the world there is nothing to look for.
    return bodyCount_ ? c.attachedRigidbody() : nullptr;
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
    --bodyCount_;
    bodies_[b.slot_] = nullptr;
    freeBodySlots_.push_back(b.slot_);
    b.physics_ = nullptr;
}

size_t PhysicsWorld::ContactCount() const {
    return static_cast<size_t>(std::count_if(contacts_.begin(), contacts_.end(), [](const Contact& c) {
        return c.state == ContactState::Staying || c.state == ContactState::Exiting;
    }));
}

size_t PhysicsWorld::ColliderCount() const {
    return static_cast<size_t>(
        std::count_if(colliders_.begin(), colliders_.end(), [](Collider* c) { return c; }));
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::PhysicsStep(World& world) {
    if (stepping_) return;  // a world stepped from inside a contact callback
    stepping_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{stepping_};

    Integrate(world.FixedDeltaTime());
    FindCandidates();
    Merge();
    Deliver();
}

void PhysicsWorld::Integrate(float dt) {
    for (Rigidbody* b : bodies_) {
        if (!b || !b->isActiveAndEnabled()) continue;
        Transform& t = b->transform();
        if (b->hasMove_) {
            t.SetPosition(b->moveTarget_);
            b->hasMove_ = false;
        }
        if (b->isKinematic) continue;
        if (b->useGravity) b->velocity += gravity * dt;
        if (b->velocity != Vector3::Zero()) t.SetPosition(t.Position() + b->velocity * dt);
    }
}

const Rigidbody* PhysicsWorld::BodyOf(const GameObject& object) const {
    if (bodyIndex_.empty()) return nullptr;
    for (const Transform* t = &object.transform(); t; t = t->Parent()) {
        const GameObject* o = &t->gameObject();
        auto it =
            std::lower_bound(bodyIndex_.begin(), bodyIndex_.end(), o,
                             [](const auto& entry, const GameObject* key) { return entry.first < key; });
        if (it != bodyIndex_.end() && it->first == o) return it->second;
    }
    return nullptr;
}

void PhysicsWorld::FindCandidates() {
    bodyIndex_.clear();
    if (bodyCount_) {
        for (Rigidbody* b : bodies_)
            if (b && b->isActiveAndEnabled()) bodyIndex_.emplace_back(&b->gameObject(), b);
        std::stable_sort(bodyIndex_.begin(), bodyIndex_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Shapes are measured in the same pass while colliders are in the cache when the last step had
    // an active collider (this one most likely has too), else only once one turns up.
    const bool measure = measureUpFront_;
    auto measureShape = [this](Live& l, Box& box) {
        const Transform& t = *fixed_[l.slot].transform;
        if (l.shape.kind != ColliderShape::Kind::Sphere || t.Parent()) {
            MeasureRemembered(l, box, t);
            return;
        }
        MeasureSphere(static_cast<const SphereCollider&>(*l.collider), t, l.shape);
        // As SphereBounds has it, without the box in between.
        const float r = l.shape.radius * 2.0f, e = std::fabs(r) * 0.5f;
        box.min = l.shape.center - Vector3{e, e, e};
        box.max = l.shape.center + Vector3{e, e, e};
    };
    // Thousands of colliders live all over the heap: their memory is asked for some slots ahead,
    // so that the waits overlap instead of coming one after another. Only the lines the step reads
    // are asked for: of a collider, its switch and what its shape is made of (a sphere's radius is
    // the last); of a transform, its parent and local position, rotation and scale.
    constexpr uint32_t kAhead = 16;
    const uint32_t slots = static_cast<uint32_t>(colliders_.size());
    const bool prefetching = slots > 4 * kAhead;
    // A collider's own fields start after the component's.
    constexpr size_t kColliderFrom = sizeof(Component), kColliderTo = sizeof(SphereCollider);
    auto prefetch = [](const void* p, size_t from, size_t to) {
        const char* at = static_cast<const char*>(p);
        for (size_t off = from; off < to; off += 64) __builtin_prefetch(at + off);
        __builtin_prefetch(at + to - 1);
    };
    if (live_.size() < slots) {
        live_.resize(slots);
        boxes_.resize(slots);
    }
    // live_ and boxes_ keep their entries between steps; each is filled in place, nothing is
    // cleared first.
    Live* const live = live_.data();
    Box* const boxes = boxes_.data();
    const Fixed* const fixed = fixed_.data();
    uint32_t count = 0;
    activeIndex_.clear();
    for (uint32_t slot = 0; slot < slots; ++slot) {
        if (prefetching && slot + kAhead < slots) {
            if (const Collider* ahead = colliders_[slot + kAhead]) {
                prefetch(ahead, kColliderFrom, kColliderTo);
                if (measure) Transform::PrefetchMoveFields(fixed[slot + kAhead].transform);
            }
        }
        Collider* c = colliders_[slot];
        if (!c || !c->isActiveAndEnabled()) continue;
        Live& l = live[count];
        l.object = fixed[slot].object;
        l.body = BodyOf(*l.object);
        l.collider = c;
        l.slot = slot;
        l.sequence = fixed[slot].sequence;
        l.shape.kind = fixed[slot].kind;
        l.trigger = c->isTrigger;
        l.active = l.trigger || l.body;
        if (l.active) activeIndex_.push_back(count);
        if (measure) measureShape(l, boxes[count]);
        ++count;
    }
    live_.resize(count);
    boxes_.resize(count);
    const size_t activeCount = activeIndex_.size();
    measureUpFront_ = activeCount > 0;
    candidates_.clear();
    // Static solids never pair with each other: without an active collider nothing can touch, and
    // no shape needs measuring.
    if (live_.size() < 2 || activeCount == 0) return;
    if (!measure)
        for (uint32_t i = 0; i < count; ++i) measureShape(live[i], boxes[i]);

    if (activeCount <= kFewActive) {
        TestFewActive();
        return;
    }

    const int axis = SweepAxis();
    SortForSweep(axis);

    // Boxes whose interval on the axis is still open, kept apart so that a static solid is only
    // ever tested against the active ones: thousands of static balls cost one test each.
    openActive_.clear();
    openStatic_.clear();
    for (uint32_t index : order_) {
        const float start = AxisOf(boxes_[index].min, axis);
        auto sweep = [&](std::vector<uint32_t>& open) {
            for (size_t k = 0; k < open.size();) {
                if (AxisOf(boxes_[open[k]].max, axis) < start) {
                    open[k] = open.back();
                    open.pop_back();
                    continue;
                }
                TestPair(open[k], index);
                ++k;
            }
        };
        sweep(openActive_);
        if (live_[index].active) sweep(openStatic_);
        (live_[index].active ? openActive_ : openStatic_).push_back(index);
    }
}

// A shape is a function of the collider's own fields and of the local position, rotation and
// scale of each transform from its object up to the root, and of nothing else: while all of them
// hold the same bits, the shape measured last time is the one measuring would give again.
bool PhysicsWorld::ShapeMemo::Holds(const Collider& c, const Transform& t) const {
    if (depth == 0 || !SameBits(center, c.center)) return false;
    if (c.kind_ == ColliderShape::Kind::Sphere) {
        if (!SameBits(radius, static_cast<const SphereCollider&>(c).radius)) return false;
    } else if (!SameBits(size, static_cast<const BoxCollider&>(c).size)) {
        return false;
    }
    const Transform* at = &t;
    for (int i = 0; i < depth; ++i, at = at->Parent()) {
        const Level& level = levels[i];
        if (at != level.transform || !SameBits(level.position, at->LocalPosition()) ||
            !SameBits(level.rotation, at->LocalRotation()) || !SameBits(level.scale, at->LocalScale()))
            return false;
    }
    return at == nullptr;
}

void PhysicsWorld::ShapeMemo::Keep(const Collider& c, const Transform& t, const Live& l, const Box& box) {
    depth = 0;
    int levelCount = 0;
    for (const Transform* at = &t; at; at = at->Parent(), ++levelCount) {
        if (levelCount == kDepth) return;  // too deep to keep: measured every time
        levels[levelCount] = {at, at->LocalPosition(), at->LocalRotation(), at->LocalScale()};
    }
    center = c.center;
    if (c.kind_ == ColliderShape::Kind::Sphere)
        radius = static_cast<const SphereCollider&>(c).radius;
    else
        size = static_cast<const BoxCollider&>(c).size;
    shape = l.shape;
    min = box.min;
    max = box.max;
    depth = levelCount;
}

void PhysicsWorld::MeasureRemembered(Live& l, Box& box, const Transform& t) {
    constexpr uint32_t kNone = UINT32_MAX;
    if (memoOfSlot_.size() <= l.slot) memoOfSlot_.resize(colliders_.size(), kNone);
    uint32_t& index = memoOfSlot_[l.slot];
    if (index == kNone) {
        index = static_cast<uint32_t>(memos_.size());
        memos_.emplace_back();
    }
    ShapeMemo& memo = memos_[index];
    if (memo.Holds(*l.collider, t)) {
        l.shape = memo.shape;
        box.min = memo.min;
        box.max = memo.max;
        return;
    }
    if (l.collider->kind_ == ColliderShape::Kind::Sphere)
        MeasureSphere(static_cast<const SphereCollider&>(*l.collider), t, l.shape);
    else
        MeasureBox(static_cast<const BoxCollider&>(*l.collider), t, l.shape);
    const Bounds bounds = l.shape.bounds();
    box.min = bounds.min();
    box.max = bounds.max();
    memo.Keep(*l.collider, t, l, box);
}

// The sweep's axis: the one on which the centres of the boxes spread the most.
int PhysicsWorld::SweepAxis() const {
    Vector3 sum, sumSqr;
    for (const Box& b : boxes_) {
        Vector3 c = (b.min + b.max) * 0.5f;
        sum += c;
        sumSqr += Vector3::Scale(c, c);
    }
    float n = static_cast<float>(live_.size());
    Vector3 mean = sum / n;
    Vector3 spread = sumSqr / n - Vector3::Scale(mean, mean);
    return spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
}

// A handful of triggers and bodies among many static colliders (the money zone among the balls):
// every collider is tested against each active one, which needs no sort at all. A pair whose
// result depends on which side comes first (two spheres, two boxes) is tested in the order the
// sweep would meet them, so a contact's point comes out the same; a sphere and a box give the
// same either way, and then the sweep's axis is not even needed.
void PhysicsWorld::TestFewActive() {
    int axis = -1;
    auto ordered = [&](uint32_t a, uint32_t b) {
        if (live_[a].shape.kind != live_[b].shape.kind) {
            TestPair(a, b);
            return;
        }
        if (axis < 0) axis = SweepAxis();
        const float ka = AxisOf(boxes_[a].min, axis), kb = AxisOf(boxes_[b].min, axis);
        if (ka < kb || (ka == kb && a < b))
            TestPair(a, b);
        else
            TestPair(b, a);
    };
    auto apart = [](const Box& x, const Box& y) {
        return x.min.x > y.max.x || x.max.x < y.min.x || x.min.y > y.max.y || x.max.y < y.min.y ||
               x.min.z > y.max.z || x.max.z < y.min.z;
    };
    const Box* const boxes = boxes_.data();
    const uint32_t n = static_cast<uint32_t>(boxes_.size());
    const size_t actives = activeIndex_.size();
    for (size_t k = 0; k < actives; ++k) {
        const uint32_t a = activeIndex_[k];
        for (size_t m = k + 1; m < actives; ++m)
            if (!apart(boxes[a], boxes[activeIndex_[m]])) ordered(a, activeIndex_[m]);
        // The static colliders, one active at a time: its box stays at hand for the whole run. The
        // actives are listed in index order, so the statics are the runs between them.
        const Vector3 lo = boxes[a].min, hi = boxes[a].max;
        uint32_t i = 0;
        for (size_t next = 0; next <= actives; ++next) {
            const uint32_t end = next < actives ? activeIndex_[next] : n;
            for (; i < end; ++i) {
                const Box& b = boxes[i];
                if (lo.x > b.max.x || hi.x < b.min.x || lo.y > b.max.y || hi.y < b.min.y || lo.z > b.max.z ||
                    hi.z < b.min.z)
                    continue;
                ordered(a, i);
            }
            i = end + 1;  // past the active one
        }
    }
}

// Sorts live_ by the start of each box on `axis` (ties by slot) into order_. Colliders move little
// between steps, so last step's order is the starting point and an insertion sort finishes it in
// about one pass; a big reshuffle (the axis changed, many new colliders) falls back to a full sort.
void PhysicsWorld::SortForSweep(int axis) {
    constexpr uint32_t kNone = UINT32_MAX;
    const size_t n = live_.size();
    sweepKeys_.resize(n);
    for (size_t i = 0; i < n; ++i) sweepKeys_[i] = AxisOf(boxes_[i].min, axis);
    liveOfSlot_.assign(colliders_.size(), kNone);
    for (uint32_t i = 0; i < n; ++i) liveOfSlot_[live_[i].slot] = i;

    order_.clear();
    for (uint32_t slot : sweepSlots_) {
        if (slot >= liveOfSlot_.size() || liveOfSlot_[slot] == kNone) continue;
        order_.push_back(liveOfSlot_[slot]);
        liveOfSlot_[slot] = kNone;  // taken
    }
    for (uint32_t i = 0; i < n; ++i)
        if (liveOfSlot_[live_[i].slot] != kNone) order_.push_back(i);

    // live_ is in slot order, so the index breaks ties as the slot would.
    auto less = [&](uint32_t a, uint32_t b) {
        return sweepKeys_[a] < sweepKeys_[b] || (sweepKeys_[a] == sweepKeys_[b] && a < b);
    };
    size_t moves = 0;
    const size_t budget = 8 * n + 64;
    bool gaveUp = false;
    for (size_t k = 1; k < n && !gaveUp; ++k) {
        const uint32_t v = order_[k];
        size_t j = k;
        while (j > 0 && less(v, order_[j - 1])) {
            order_[j] = order_[j - 1];
            --j;
            if (++moves > budget) {
                gaveUp = true;
                break;
            }
        }
        order_[j] = v;
    }
    if (gaveUp) std::sort(order_.begin(), order_.end(), less);

    sweepSlots_.resize(n);
    for (size_t k = 0; k < n; ++k) sweepSlots_[k] = live_[order_[k]].slot;
}

void PhysicsWorld::TestPair(uint32_t i, uint32_t j) {
    const Live& a = live_[i];
    const Live& b = live_[j];
    const Box& ab = boxes_[i];
    const Box& bb = boxes_[j];
    if (a.object == b.object) return;
    if (a.body && a.body == b.body) return;
    // Two static solids never get here: the sweep only offers pairs with an active side.
    bool trigger = a.trigger || b.trigger;
    if (ab.min.x > bb.max.x || ab.max.x < bb.min.x || ab.min.y > bb.max.y || ab.max.y < bb.min.y ||
        ab.min.z > bb.max.z || ab.max.z < bb.min.z)
        return;
    Vector3 point;
    if (!Overlap(a.shape, b.shape, ab.min, ab.max, bb.min, bb.max, point)) return;
    const Live& first = a.sequence < b.sequence ? a : b;
    const Live& second = a.sequence < b.sequence ? b : a;
    candidates_.push_back(
        {(uint64_t{first.sequence} << 32) | second.sequence, {first.slot, second.slot}, point, trigger});
}

void PhysicsWorld::Merge() {
    auto byKey = [](const Candidate& a, const Candidate& b) { return a.key < b.key; };
    // Often found in order already (one zone against balls made one after another).
    if (!std::is_sorted(candidates_.begin(), candidates_.end(), byKey))
        std::sort(candidates_.begin(), candidates_.end(), byKey);
    nextContacts_.clear();
    enters_.clear();
    exits_.clear();
    auto leave = [&](const Contact& old) {
        exits_.push_back(nextContacts_.size());
        nextContacts_.push_back(old);
        nextContacts_.back().state = ContactState::Exiting;
    };
    auto enter = [&](const Candidate& c) {
        enters_.push_back(nextContacts_.size());
        nextContacts_.push_back(
            {c.key, {c.slots[0], c.slots[1]}, c.point, c.trigger, ContactState::Entering, 0});
    };
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < candidates_.size()) {
        if (i < contacts_.size() && contacts_[i].state != ContactState::Staying) {
            ++i;  // told its exit, or never entered
            continue;
        }
        if (j == candidates_.size() || (i < contacts_.size() && contacts_[i].key < candidates_[j].key)) {
            leave(contacts_[i++]);
        } else if (i == contacts_.size() || candidates_[j].key < contacts_[i].key) {
            enter(candidates_[j++]);
        } else {
            if (contacts_[i].trigger == candidates_[j].trigger) {
                nextContacts_.push_back(contacts_[i]);
                nextContacts_.back().point = candidates_[j].point;
            } else {
                // A collider turned into a trigger or back: one kind of contact ends, the other starts.
                leave(contacts_[i]);
                enter(candidates_[j]);
            }
            ++i;
            ++j;
        }
    }
    contacts_.swap(nextContacts_);
    slotIndexValid_ = false;
    freeSlots_.insert(freeSlots_.end(), releasedSlots_.begin(), releasedSlots_.end());
    releasedSlots_.clear();
}

void PhysicsWorld::Deliver() {
    // Callbacks may destroy colliders (which marks their contacts dead and tells their exits at
    // once) or add new ones (which waits for the next step); contacts_ itself does not move here.
    for (size_t index : exits_) {
        if (contacts_[index].state != ContactState::Exiting) continue;
        contacts_[index].state = ContactState::Dead;
        Tell(index, 0, false);
        Tell(index, 1, false);
    }
    for (size_t index : enters_) {
        Contact& contact = contacts_[index];
        if (contact.state != ContactState::Entering) continue;
        Collider* a = colliders_[contact.slots[0]];
        Collider* b = colliders_[contact.slots[1]];
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) {
            contact.state = ContactState::Dead;  // switched off by an earlier callback of this step
            continue;
        }
        contacts_[index].sides = 1;
        Tell(index, 0, true);
        if (contacts_[index].state != ContactState::Entering) continue;
        contacts_[index].sides = 3;
        Tell(index, 1, true);
        if (contacts_[index].state == ContactState::Entering) contacts_[index].state = ContactState::Staying;
    }
}

void PhysicsWorld::Tell(size_t index, int side, bool enter) {
    const uint32_t selfSlot = contacts_[index].slots[side];
    const uint32_t otherSlot = contacts_[index].slots[1 - side];
    Collider* self = colliders_[selfSlot];
    Collider* other = colliders_[otherSlot];
    if (!self || !other) return;
    const bool trigger = contacts_[index].trigger;

    // Who hears it is fixed before the first call; each call then checks that nothing it needs has
    // gone away meanwhile. The list lives on a stack shared by nested reports (a callback that
    // destroys a collider tells its exits from inside this one), so no report allocates.
    const size_t base = receivers_.size();
    struct Pop {
        std::vector<Ref<Behaviour>>& stack;
        size_t base;
        ~Pop() { stack.resize(base); }
    } pop{receivers_, base};
    // Behaviours that hear no report of this kind would only be called for nothing.
    const uint8_t kind = trigger ? Behaviour::kHearsTriggers : Behaviour::kHearsCollisions;
    auto collect = [&](const GameObject& object) {
        if (!(object.HearsContacts() & kind)) return;  // its components' memory left alone
        for (const auto& c : object.Components())
            if (c->IsBehaviour() && static_cast<const Behaviour&>(*c).Hears(kind))
                receivers_.emplace_back(static_cast<Behaviour*>(c.get()));
    };
    const GameObject& own = self->gameObject();
    collect(own);
    if (Rigidbody* body = AttachedBody(*self); body && &body->gameObject() != &own)
        collect(body->gameObject());
    const size_t end = receivers_.size();

    for (size_t r = base; r < end; ++r) {
        if (colliders_[selfSlot] != self || colliders_[otherSlot] != other) return;
        if (enter && contacts_[index].state != ContactState::Entering) return;  // ended by a callback
        Behaviour* b = receivers_[r].get();
        if (!b || !b->isActiveAndEnabled()) continue;
        if (trigger) {
            if (enter)
                b->OnTriggerEnter(*other);
            else
                b->OnTriggerExit(*other);
        } else {
            Rigidbody* selfBody = AttachedBody(*self);
            Rigidbody* otherBody = AttachedBody(*other);
            Vector3 relative = (otherBody ? otherBody->velocity : Vector3::Zero()) -
                               (selfBody ? selfBody->velocity : Vector3::Zero());
            Collision collision(*other, otherBody, relative, contacts_[index].point);
            if (enter)
                b->OnCollisionEnter(collision);
            else
                b->OnCollisionExit(collision);
        }
    }
}

void PhysicsWorld::IndexContactsBySlot() {
    if (slotIndexValid_) return;
    slotStart_.assign(colliders_.size() + 1, 0);
    for (const Contact& c : contacts_) {
        ++slotStart_[c.slots[0] + 1];
        ++slotStart_[c.slots[1] + 1];
    }
    for (size_t s = 1; s < slotStart_.size(); ++s) slotStart_[s] += slotStart_[s - 1];
    slotContacts_.resize(contacts_.size() * 2);
    std::vector<uint32_t> cursor(slotStart_.begin(), slotStart_.end() - 1);
    for (uint32_t i = 0; i < contacts_.size(); ++i) {
        slotContacts_[cursor[contacts_[i].slots[0]]++] = i;
        slotContacts_[cursor[contacts_[i].slots[1]]++] = i;
    }
    slotIndexValid_ = true;
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask,
                           bool hitTriggers) const {
    bool found = false;
    float best = maxDistance;
    for (Collider* c : colliders_) {
        if (!c || !c->isActiveAndEnabled() || (c->isTrigger && !hitTriggers)) continue;
        int layer = c->gameObject().layer();
        if (layer < 0 || layer > 31 || !(static_cast<unsigned>(layerMask) & (1u << layer))) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, best)) {
            best = h.distance;
            hit = h;
            found = true;
        }
    }
    return found;
}

namespace Physics {

PhysicsWorld& Of(World& world) {
    return world.System<PhysicsWorld>();
}

int LayerMask(std::initializer_list<std::string_view> layerNames) {
    unsigned mask = 0;
    for (std::string_view name : layerNames) {
        int layer = Layers::NameToLayer(name);
        if (layer >= 0 && layer < 32) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask) {
    return Of(World::Current()).Raycast(ray, maxDistance, hit, layerMask);
}

}  // namespace Physics

}  // namespace engine
