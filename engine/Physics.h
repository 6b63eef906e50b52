#pragma once
// Physics: box and sphere colliders, triggers, rigid bodies with gravity, contact callbacks and ray
// queries. Just enough for trigger zones, falls and contact reports: there is no solver, so solid
// shapes pass through each other and only report that they touch.
//
// The rules:
// - Contacts are found once per fixed step, after the physics-step callbacks (rigid bodies move
//   first). Enter is reported once when an overlap starts, exit once when it ends; touching counts.
// - A pair with at least one trigger reports OnTriggerEnter/Exit, with or without rigid bodies (the
//   money zone and the balls have none). Two solid colliders report OnCollisionEnter/Exit only when
//   at least one has a rigid body, kinematic or not; two static solids never pair, and cost nothing.
// - Colliders on the same object, or attached to the same rigid body, never pair.
// - A callback goes to the behaviours of the collider's object and of its rigid body's object when
//   that is another one, and only to behaviours that are enabled on active objects, as every other
//   callback of the world. So a behaviour that is going away (deactivated, being destroyed) is
//   never called.
// - A collider that is disabled, or whose object is deactivated, leaves its contacts at the next
//   fixed step. A destroyed one leaves them at once, while it still exists; the other side hears
//   the exit, its own side only if that side stays.
// - Exits come before enters within a step, pairs in the order their colliders were first enabled,
//   and each pair tells the side of the earlier collider first.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Plane.h"
#include "engine/World.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace Physics {
// A layer mask has bit (1 << layer) set for each layer it takes in.
inline constexpr int AllLayers = ~0;
}  // namespace Physics

// A collider's shape in world space: an oriented box or a sphere.
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere };
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};  // box: its turned x, y, z
    Vector3 halfExtents;                                                      // box
    float radius = 0;                                                         // sphere

    // The axis-aligned box around the shape (for a turned box, around all its corners).
    Bounds bounds() const;
    // The point of the shape nearest to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

// Base of the colliders. The enabled flag is the behaviour's; a disabled collider touches nothing.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger = false;
    Vector3 center;  // of the shape, in the object's own space

    // The shape under the object's current transform (position, rotation and lossy scale).
    virtual ColliderShape worldShape() const = 0;
    // Axis-aligned world box around the shape; measured from the transform even while disabled.
    Bounds bounds() const { return worldShape().bounds(); }
    Vector3 ClosestPoint(Vector3 p) const { return worldShape().ClosestPoint(p); }
    // The enabled rigid body on this object or the nearest ancestor that has one.
    Rigidbody* attachedRigidbody() const;
    // This collider alone; a ray that starts inside the shape does not hit it.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void Fields(FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("isTrigger", isTrigger);
        v("center", center);
    }

    void OnEnabled() final;
    void OnDestroyed() final;

protected:
    explicit Collider(ColliderShape::Kind kind) : kind_(kind) {}

private:
    friend class PhysicsWorld;
    ColliderShape::Kind kind_;         // which of the two final kinds this is, for calls without a virtual
    PhysicsWorld* physics_ = nullptr;  // set while registered with its world's physics
    uint32_t slot_ = 0;
    uint32_t sequence_ = 0;  // registration order in its world
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(ColliderShape::Kind::Box) {}
    Vector3 size = Vector3::One();
    ColliderShape worldShape() const override;
    void Fields(FieldVisitor& v) override {
        Collider::Fields(v);
        v("size", size);
    }
};

// Scaled by the largest of the object's three lossy scale factors.
class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(ColliderShape::Kind::Sphere) {}
    float radius = 0.5f;
    ColliderShape worldShape() const override;
    void Fields(FieldVisitor& v) override {
        Collider::Fields(v);
        v("radius", radius);
    }
};

// What a collision callback is told about the other side.
struct Collision {
public:
    Collision(Collider& other, Rigidbody* otherBody, Vector3 relativeVelocity_, Vector3 contactPoint_)
        : relativeVelocity(relativeVelocity_),
          contactPoint(contactPoint_),
          collider_(&other),
          body_(otherBody) {}

    Collider& collider() const { return *collider_; }
    // The other collider's object (not its rigid body's).
    GameObject& gameObject() const { return collider_->gameObject(); }
    Transform& transform() const { return collider_->transform(); }
    Rigidbody* rigidbody() const { return body_; }

    // The other body's velocity minus this side's (a side without a rigid body stands still).
    Vector3 relativeVelocity;
    // A point where the two shapes overlap (for two boxes, the middle of their boxes' overlap).
    Vector3 contactPoint;

private:
    Collider* collider_;
    Rigidbody* body_;
};

// A body moved by the physics: gravity and its velocity at every fixed step unless kinematic.
// Kinematic bodies move only by their transform or MovePosition, and still make their colliders
// report collisions. A disabled rigid body is as if absent.
class Rigidbody final : public Behaviour {
public:
    ~Rigidbody() override;

    float mass = 1.0f;  // kept for scenes; nothing reads it
    bool useGravity = true;
    bool isKinematic = false;
    Vector3 velocity;  // world units per second

    // Puts the body at `position` (world) at the next fixed step, before contacts are found.
    void MovePosition(Vector3 position) {
        moveTarget_ = position;
        hasMove_ = true;
    }

    void Fields(FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("mass", mass);
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
    }

    void OnEnabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* physics_ = nullptr;
    uint32_t slot_ = 0;
    bool hasMove_ = false;
    Vector3 moveTarget_;
};

// The physics of one world: its colliders, bodies and contacts. Reach it through Physics::Of; it
// registers itself with the world and goes away with it.
class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world) : world_(&world) {}
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vector3 gravity{0.0f, -9.81f, 0.0f};

    // The nearest enabled collider on a layer of the mask that the ray hits within maxDistance.
    // Every collider is tested: meant for the odd query, not for every object every frame.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = Physics::AllLayers,
                 bool hitTriggers = true) const;

    // Pairs whose enter has been reported and whose exit has not.
    size_t ContactCount() const;
    size_t ColliderCount() const;

    void PhysicsStep(World& world) override;

private:
    friend class Collider;
    friend class Rigidbody;

    enum class ContactState : uint8_t { Entering, Staying, Exiting, Dead };
    // A pair is keyed by the registration numbers of its colliders, earlier one first, so that
    // reports come in registration order and a reused slot can never be taken for the old pair.
    struct Contact {
        uint64_t key;
        uint32_t slots[2];  // of the earlier and the later collider
        Vector3 point;
        bool trigger;
        ContactState state;
        uint8_t sides;  // which sides have heard the enter: 1 the earlier collider's, 2 the later's
    };
    struct Candidate {
        uint64_t key;
        uint32_t slots[2];
        Vector3 point;
        bool trigger;
    };
    // A collider taking part in this step. Its axis-aligned box is kept apart, in boxes_ at the
    // same index: the passes over every collider read only the boxes, several to a cache line, and
    // the rest only for the pairs whose boxes meet.
    struct Box {
        Vector3 min, max;
    };
    struct Live {
        ColliderShape shape;
        const GameObject* object;
        const Rigidbody* body;
        Collider* collider;
        uint32_t slot;
        uint32_t sequence;
        bool trigger;
        bool active;  // a trigger or on a body: the only kind that pairs with static solids
    };

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool tell);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);

    void Integrate(float dt);
    void FindCandidates();
    // Up to this many triggers and bodies, each is tested against every collider instead of sweeping.
    static constexpr size_t kFewActive = 8;
    void TestFewActive();
    int SweepAxis() const;
    void TestPair(uint32_t i, uint32_t j);
    void Merge();
    void Deliver();
    // Tells one side of a contact (0 the earlier collider's, 1 the later's) of an enter or an exit.
    void Tell(size_t contact, int side, bool enter);
    const Rigidbody* BodyOf(const GameObject& object) const;
    // The collider's attached rigid body, as it is at this moment.
    Rigidbody* AttachedBody(const Collider& c) const;
    void IndexContactsBySlot();

    World* world_;
    std::vector<Collider*> colliders_;  // by slot; null where free
    // What a collider keeps for as long as it is registered, by slot: its object and that object's
    // transform (a component never changes object), its kind and its registration number. The step
    // reads them here, in a row, and goes to the collider itself only for what can change.
    struct Fixed {
        const Transform* transform;
        const GameObject* object;
        uint32_t sequence;
        ColliderShape::Kind kind;
    };
    std::vector<Fixed> fixed_;
    std::vector<uint32_t> freeSlots_, releasedSlots_;
    std::vector<Rigidbody*> bodies_;
    std::vector<uint32_t> freeBodySlots_;
    size_t bodyCount_ = 0;  // registered: every enabled one, and disabled ones not yet destroyed
    uint32_t nextSequence_ = 0;
    bool stepping_ = false;

    std::vector<Contact> contacts_, nextContacts_;  // sorted by key
    std::vector<size_t> enters_, exits_;            // into contacts_, for this step's reports
    // contacts_ by slot, built on demand when a collider goes away between steps.
    std::vector<uint32_t> slotStart_, slotContacts_;
    bool slotIndexValid_ = false;

    // The shape of a collider below another object or of a box (what costs more than a top-level
    // sphere to measure), with what it was measured from; kept between steps, one per slot that
    // ever had such a collider.
    struct ShapeMemo {
        static constexpr int kDepth = 4;  // transforms up to the root; deeper ones are always measured
        struct Level {
            const Transform* transform;
            Vector3 position;
            Quaternion rotation;
            Vector3 scale;
        };
        Level levels[kDepth];
        int depth = 0;  // levels kept; 0 while nothing is
        Vector3 center, size;
        float radius = 0;
        ColliderShape shape;
        Vector3 min, max;
        bool Holds(const Collider& c, const Transform& t) const;
        void Keep(const Collider& c, const Transform& t, const Live& l, const Box& box);
    };
    void MeasureRemembered(Live& l, Box& box, const Transform& t);
    std::vector<uint32_t> memoOfSlot_;  // into memos_, by slot
    std::vector<ShapeMemo> memos_;

    // Scratch of each step.
    std::vector<Live> live_;
    std::vector<Box> boxes_;  // of live_, by the same index
    bool measureUpFront_ = false;
    std::vector<uint32_t> order_, openActive_, openStatic_;
    std::vector<uint32_t> activeIndex_;  // into live_, in its order
    // The sweep's order of the last step, by slot: the next step starts from it, nearly sorted.
    std::vector<uint32_t> sweepSlots_, liveOfSlot_;
    std::vector<float> sweepKeys_;
    void SortForSweep(int axis);
    std::vector<Candidate> candidates_;
    std::vector<Ref<Behaviour>> receivers_;  // of the reports being told, nested ones on top
    std::vector<std::pair<const GameObject*, const Rigidbody*>> bodyIndex_;  // sorted by object
};

namespace Physics {
// The physics of that world, made and registered on first use.
PhysicsWorld& Of(World& world);
// The mask of the named layers; names no scene has defined are left out.
int LayerMask(std::initializer_list<std::string_view> layerNames);
// On the current world.
bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = AllLayers);
}  // namespace Physics

}  // namespace engine
