/*
 * Runs small worlds one fixed step at a time and checks which contact callbacks fire, in what
 * order and on which side, along with body movement, ray queries and the bounds and plane types.
 * Behaviours defined here append what they hear to one shared list, and the tests compare that
 * list line by line, so the order of the callbacks is part of what is checked. The fixture empties
 * the list before each of its tests, and taking the list also empties it, so a scenario has to
 * drain its lines before the next comparison. Colliders report in the order they joined the
 * physics, which is why creation order in a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Plane.h"
#include "engine/Registry.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Behaviours are made by AddComponent or by name from a scene, with no argument through which to
// hand them a log, so the log is global. It outlives every world and has to be emptied between
// scenarios.
std::vector<std::string> g_events;

// Writes every contact callback as "<object> <event> <other object>".
class ContactLog : public Behaviour {
public:
    // The argument is the other side of the contact, while the listener's own name comes from
    // gameObject(). A contact between two logged objects therefore gives two lines, one from each
    // side.
    void OnTriggerEnter(Collider& other) override { Note("enter", other.gameObject()); }
    void OnTriggerExit(Collider& other) override { Note("exit", other.gameObject()); }
    void OnCollisionEnter(const Collision& c) override { Note("hit", c.gameObject()); }
    void OnCollisionExit(const Collision& c) override { Note("unhit", c.gameObject()); }

private:
    void Note(const char* what, const GameObject& other) {
        g_events.push_back(gameObject().name() + " " + what + " " + other.name());
    }
};
// PhysicsScene names "ContactLog" in its scene text, so this type must be known by name. The other
// behaviours here are added only through AddComponent and are not registered.
MUNCH_REGISTER(ContactLog);

// Like the money zone: counts only objects on the layer named "Mergeable".
class LayerCounter : public Behaviour {
public:
    // Counts entries, not objects: one ball that leaves and comes back adds two.
    int credits = 0;
    void OnTriggerEnter(Collider& other) override {
        // The layer is looked up by name at each entry, so a test may define "Mergeable" after
        // adding this behaviour, as DisabledBehavioursHearNothing does.
        if (other.gameObject().layer() == Layers::NameToLayer("Mergeable")) ++credits;
    }
};

// Destroys whatever enters its trigger, at once.
class Eater : public Behaviour {
public:
    // Runs while the step is still reporting contacts, so the object dies before its own side has
    // been told of the enter. The reference must not be used after this call.
    void OnTriggerEnter(Collider& other) override { world().DestroyImmediate(other.gameObject()); }
};

// Removes the collider that enters its trigger, at once, and leaves its object alone.
class Disarmer : public Behaviour {
public:
    // Passes the collider and not its gameObject(), which selects removal of that one component.
    void OnTriggerEnter(Collider& other) override { world().DestroyImmediate(other); }
};

// Falls when it enters a gap, once: it disables itself, and the body gives itself to gravity.
class Faller : public Behaviour {
public:
    int falls = 0;
    void OnTriggerEnter(Collider& other) override {
        if (other.gameObject().layer() != Layers::NameToLayer("Gap")) return;
        ++falls;
        // This has to take effect at once, not at the next step: the runner in
        // RunnerFallsIntoAGapOnce has a solid box and a trigger box of equal size, and both reach
        // the gap in the same step.
        SetEnabled(false);
        // Needs a Rigidbody on the same object; the runner gets its body before this behaviour.
        GetComponent<Rigidbody>()->isKinematic = false;
    }
};

// Keeps only the latest collision. The pointers refer to things the world owns, so they are good
// only while the other object and its components live.
struct LastCollision {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
    Vector3 relativeVelocity, point;
};
class CollisionProbe : public Behaviour {
public:
    LastCollision last;
    void OnCollisionEnter(const Collision& c) override {
        // rigidbody() is already a pointer because the other side may have no body; a static road
        // gives null here, as CollisionTellsTheOtherSideItsBodyVelocityAndAPoint checks.
        last = {&c.collider(), &c.gameObject(), c.rigidbody(), c.relativeVelocity, c.contactPoint};
    }
};

// Compares each axis by itself, so a failure names the axis that is off. The tolerance absorbs
// rounding from turns, where a quarter turn leaves a tiny remainder in place of an exact zero.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct PhysicsTest : ::testing::Test {
    static constexpr float kDt = 0.02f;
    void SetUp() override {
        // The list may still hold lines from an earlier test, because it is not part of the
        // fixture.
        g_events.clear();
        // The fixed step must equal the frame length that Step() passes. That equality is what
        // makes one frame run one fixed step, and so one round of contact reports.
        world.SetFixedDeltaTime(kDt);
    }
    // One frame with exactly one fixed step.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    // Makes a box that logs its contacts. No Rigidbody is added, so a solid one is static and
    // pairs with triggers but not with other static solids until a test gives one side a body.
    // Size and trigger flag are set after the collider joins, yet before any step measures it.
    GameObject& Box(const std::string& name, Vector3 position, Vector3 size = Vector3::One(),
                    bool trigger = false) {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        o.AddComponent<ContactLog>();
        return o;
    }
    // Same arrangement as Box() with a sphere. With the default radius of 0.25 a ball touches a
    // unit box at the origin once its centre is within 0.75 along an axis.
    GameObject& Ball(const std::string& name, Vector3 position, float radius = 0.25f, bool trigger = false) {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = trigger;
        o.AddComponent<ContactLog>();
        return o;
    }
    // Hands over the lines gathered so far and leaves the list empty, so the next comparison sees
    // only what happened since.
    std::vector<std::string> Take() { return std::exchange(g_events, {}); }

    // A new world for each test: objects, contacts and freed slots of one test cannot reach
    // another.
    World world;
};

using Events = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------- value kinds

TEST(BoundsTest, CornersSizeAndGrowth) {
    // The constructor takes a centre and a full size, and the sign of the size is dropped: -6 in z
    // gives an extent of 3, so z runs from 3 - 3 = 0 to 3 + 3 = 6.
    Bounds b({1, 2, 3}, {2, 4, -6});
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    EXPECT_EQ(b.min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.max(), Vector3(2, 4, 6));
    EXPECT_EQ(Bounds::FromMinMax({2, 4, 6}, {0, 0, 0}), b) << "corners in any order";

    Bounds grown = b;
    grown.Encapsulate(Vector3{1, 1, 1});
    EXPECT_EQ(grown, b) << "a point inside changes nothing";
    // Each axis grows by itself: x = -2 lowers the minimum from 0, y = 5 raises the maximum from
    // 4, and z = 3 already lies within 0 to 6.
    grown.Encapsulate(Vector3{-2, 5, 3});
    EXPECT_EQ(grown.min(), Vector3(-2, 0, 0));
    EXPECT_EQ(grown.max(), Vector3(2, 5, 6));
    // The added box spans -1 to 1 in x and y and 9 to 11 in z. Only z at the top and y at the
    // bottom reach past what is there, so the maximum x of 2 and minimum x of -2 stay.
    grown.Encapsulate(Bounds({0, 0, 10}, {2, 2, 2}));
    EXPECT_EQ(grown.max(), Vector3(2, 5, 11));
    EXPECT_EQ(grown.min(), Vector3(-2, -1, 0));
}

TEST(BoundsTest, ContainsAndIntersectsIncludeTheFaces) {
    const Bounds unit({0, 0, 0}, {2, 2, 2});
    struct Case {
        Vector3 point;
        bool inside;
    };
    // The faces lie at 1 and -1 on each axis. A corner counts as inside, while 1.001 on a single
    // axis is enough to be outside.
    for (const Case& c : std::vector<Case>{{{0, 0, 0}, true},
                                           {{1, 1, 1}, true},
                                           {{1, -1, 0.5f}, true},
                                           {{1.001f, 0, 0}, false},
                                           {{0, 0, -1.5f}, false}})
        EXPECT_EQ(unit.Contains(c.point), c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;

    EXPECT_TRUE(unit.Intersects(Bounds({2, 0, 0}, {2, 2, 2}))) << "touching faces";
    EXPECT_TRUE(unit.Intersects(Bounds({0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.1f}))) << "one inside the other";
    // The second box starts at 2.01 - 1 = 1.01, just past the face at 1. At a centre of 2 it
    // started exactly on the face and counted.
    EXPECT_FALSE(unit.Intersects(Bounds({2.01f, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(unit.Intersects(Bounds({0, 0, 3}, {2, 2, 2}))) << "apart on one axis only";
}

TEST(BoundsTest, RayEntersAtTheNearFace) {
    const Bounds box({0, 0, 5}, {2, 2, 2});
    // Starts at a value that no hit below gives, so a distance that was not written would show.
    float d = -1;
    // The direction has length 3 but the distance is in world units: the near face is at z = 5 - 1
    // = 4. Measured in multiples of the given direction it would be 4 / 3.
    EXPECT_TRUE(box.IntersectRay(Ray({0, 0, 0}, {0, 0, 3}), d));
    EXPECT_FLOAT_EQ(d, 4.0f);
    // From the centre the far face is 1 away, but a start inside reports 0, not the way out.
    EXPECT_TRUE(box.IntersectRay(Ray({0, 0, 5}, {1, 0, 0}), d));
    EXPECT_FLOAT_EQ(d, 0.0f) << "starting inside";
    EXPECT_FALSE(box.IntersectRay(Ray({0, 0, 0}, {0, 0, -1}), d)) << "box behind";
    EXPECT_FALSE(box.IntersectRay(Ray({0, 3, 0}, {0, 0, 1}), d)) << "passes above";
}

TEST(PlaneTest, DistanceSideAndClosestPoint) {
    // Built from a normal and a point on the plane. The stored distance is minus the dot product
    // of the unit normal and the point: -(1 * 2) = -2. A point's distance is then its y minus 2,
    // so y = 5 gives 3.
    Plane ground(Vector3{0, 5, 0}, Vector3{7, 2, -3});
    EXPECT_EQ(ground.normal, Vector3(0, 1, 0)) << "normal kept at unit length";
    EXPECT_FLOAT_EQ(ground.distance, -2.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({3, 5, 1}), 3.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({0, -1, 0}), -3.0f);
    EXPECT_TRUE(ground.GetSide({0, 2.5f, 0}));
    EXPECT_FALSE(ground.GetSide({0, 2, 0})) << "a point on the plane is on neither side";
    EXPECT_FALSE(ground.GetSide({0, 1, 0}));
    // Signed distances of 1 and 7: the signs agree, however far apart the points are.
    EXPECT_TRUE(ground.SameSide({0, 3, 0}, {9, 9, 9}));
    // The point is 7 above the plane and moves back by that much along the normal, so x and z
    // stay.
    EXPECT_EQ(ground.ClosestPointOnPlane({4, 9, 4}), Vector3(4, 2, 4));
    EXPECT_FLOAT_EQ(ground.Flipped().GetDistanceToPoint({3, 5, 1}), -3.0f);

    // Origin, forward, right: clockwise seen from above in a left-handed, y-up world.
    Plane fromPoints(Vector3{0, 1, 0}, Vector3{0, 1, 1}, Vector3{1, 1, 0});
    // The edges from the first point are (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1,
    // 0). Swapping the last two points would turn the normal downwards. The plane passes through y
    // = 1, hence the distance of -1.
    ExpectNear(fromPoints.normal, {0, 1, 0});
    EXPECT_NEAR(fromPoints.distance, -1.0f, 1e-6f);
}

TEST(PlaneTest, RaycastInFrontBehindAndParallel) {
    Plane ground(Vector3::Up(), Vector3::Zero());
    Ray down({1, 8, 2}, {0, -4, 0});
    EXPECT_EQ(down.direction, Vector3(0, -1, 0)) << "direction kept at unit length";
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(down, enter));
    EXPECT_FLOAT_EQ(enter, 8.0f);
    EXPECT_EQ(down.GetPoint(enter), Vector3(1, 0, 2));

    // The direction has length 5, so the ray drops 0.6 for each unit travelled, and from a height
    // of 3 it meets the plane after 3 / 0.6 = 5.
    Ray slanted({0, 3, 0}, {4, -3, 0});
    EXPECT_TRUE(ground.Raycast(slanted, enter));
    EXPECT_FLOAT_EQ(enter, 5.0f);

    EXPECT_FALSE(ground.Raycast(Ray({0, 8, 0}, {0, 1, 0}), enter)) << "plane behind";
    // A miss still writes the distance: negative when the plane lies behind the ray, 0 when they
    // are parallel. This lets a caller tell the two apart, but the value means a hit only when the
    // call returned true.
    EXPECT_FLOAT_EQ(enter, -8.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 8, 0}, {1, 0, 0}), enter)) << "parallel";
    EXPECT_FLOAT_EQ(enter, 0.0f);
}

// ---------------------------------------------------------------- world shapes and bounds

TEST_F(PhysicsTest, BoundsOfTurnedAndScaledColliders) {
    struct Case {
        const char* what;
        // center is the collider's offset in the object's own space. expectedCenter is relative to
        // the object's position, which is added in the comparison.
        Vector3 euler, scale, size, center, expectedCenter, expectedSize;
    };
    // A unit square turned by 45 degrees is as wide as its diagonal, the square root of 2.
    const float r2 = std::sqrt(2.0f);
    const std::vector<Case> cases{
        {"plain", {0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {0, 0, 0}, {0, 0, 0}, {2, 1, 1}},
        {"quarter turn about y swaps x and z",
         {0, 90, 0},
         {1, 1, 1},
         {2, 1, 1},
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 2}},
        {"45 degrees about z", {0, 0, 45}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {r2, r2, 1}},
        {"scaled, centre offset scaled too",
         {0, 0, 0},
         {2, 3, 4},
         {1, 1, 1},
         {1, 0, 0},
         {2, 0, 0},
         {2, 3, 4}},
        {"mirrored scale", {0, 0, 0}, {-2, 1, 1}, {1, 1, 1}, {1, 0, 0}, {-2, 0, 0}, {2, 1, 1}},
        {"turned centre offset", {0, 90, 0}, {1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        GameObject& o = world.CreateObject(c.what);
        // Away from the origin, so an offset scaled or turned about the world's origin instead of
        // the object's would land elsewhere. In the scaled case the offset of 1 becomes 2 and the
        // centre is x = 12.
        o.transform().SetPosition({10, 0, 0});
        o.transform().SetEulerAngles(c.euler);
        o.transform().SetLocalScale(c.scale);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = c.size;
        box.center = c.center;
        // Read without a step, so it has to reflect the transform and the fields as they stand
        // now. A mirrored scale moves the centre to the other side, but the size must stay
        // positive.
        Bounds b = box.bounds();
        SCOPED_TRACE(c.what);
        ExpectNear(b.center, c.expectedCenter + Vector3{10, 0, 0});
        ExpectNear(b.size(), c.expectedSize);
    }

    GameObject& parent = world.CreateObject("parent");
    parent.transform().SetLocalScale({1, 3, 2});
    GameObject& child = world.CreateObject("child", &parent.transform());
    auto& sphere = child.AddComponent<SphereCollider>();
    // The diameter is 1, so the expected size is the scale factor itself. It is 3 on all axes
    // although the parent scales by 1, 3 and 2, because a sphere stays a sphere.
    sphere.radius = 0.5f;
    ExpectNear(sphere.bounds().size(), {3, 3, 3});  // the largest scale factor, from the parent
    sphere.SetEnabled(false);
    ExpectNear(sphere.bounds().size(), {3, 3, 3});  // measured even while disabled
}

TEST_F(PhysicsTest, SphereCentresFollowPositionScaleTurnAndParent) {
    struct Case {
        const char* what;
        Vector3 parentPosition, parentEuler, euler, scale, center, expectedCenter;
        float expectedRadius;
        bool child;
    };
    // The object sits at (3, 1, 0) in its parent's space. The scaled offset gives (3 + 2, 1 + 3,
    // 0) = (5, 4, 0) and a radius of 0.5 * 3 = 1.5; a scale of -2 moves the centre back by 2 but
    // doubles the radius. Below the turned parent, (4, 1, 0) turns to (0, 1, -4) and then moves by
    // 10 in x.
    const std::vector<Case> cases{
        {"top level, plain", {}, {}, {}, {1, 1, 1}, {0, 0, 0}, {3, 1, 0}, 0.5f, false},
        {"top level, scaled offset", {}, {}, {}, {2, 3, 1}, {1, 1, 0}, {5, 4, 0}, 1.5f, false},
        {"top level, mirrored offset", {}, {}, {}, {-2, 1, 1}, {1, 0, 0}, {1, 1, 0}, 1.0f, false},
        {"top level, turned offset", {}, {}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {3, 1, -1}, 0.5f, false},
        {"child of a moved, turned parent",
         {10, 0, 0},
         {0, 90, 0},
         {},
         {1, 1, 1},
         {1, 0, 0},
         {10, 1, -4},
         0.5f,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transform* parent = nullptr;
        if (c.child) {
            parent = &world.CreateObject("parent").transform();
            parent->SetPosition(c.parentPosition);
            parent->SetEulerAngles(c.parentEuler);
        }
        GameObject& o = world.CreateObject(c.what, parent);
        o.transform().SetLocalPosition({3, 1, 0});
        o.transform().SetLocalEulerAngles(c.euler);
        o.transform().SetLocalScale(c.scale);
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.center = c.center;
        // Taken straight from the collider, with no step since the transform was set.
        ColliderShape shape = sphere.worldShape();
        ExpectNear(shape.center, c.expectedCenter);
        EXPECT_NEAR(shape.radius, c.expectedRadius, 1e-5f);
    }
}

// A zone two levels down keeps its shape between steps while nothing it depends on changes; any
// change anywhere up its hierarchy, or to the collider itself, must move it at the next step.
TEST_F(PhysicsTest, ShapesBelowOtherObjectsFollowEveryChangeUpTheHierarchy) {
    GameObject& grandparent = world.CreateObject("grandparent");
    GameObject& parent = world.CreateObject("parent", &grandparent.transform());
    parent.transform().SetLocalPosition({0, 3, 0});
    GameObject& zone = world.CreateObject("zone", &parent.transform());
    auto& box = zone.AddComponent<BoxCollider>();
    box.isTrigger = true;
    zone.AddComponent<ContactLog>();
    GameObject& ball = Ball("ball", {3, 0, 0});  // the zone starts at (0, 3, 0), apart from it
    // A few quiet steps first, so the cases start from a shape already carried over from one step
    // to the next, not from one just measured.
    Step(3);
    ASSERT_EQ(Take(), Events{});

    struct Case {
        const char* what;
        // undo must restore the exact starting state, since the cases run one after another on the
        // same objects and each expects the zone to begin apart from the ball.
        std::function<void()> apply, undo;  // apply brings the zone over the ball
    };
    // The closures below capture these references, so the transforms must outlive the case list.
    Transform& g = grandparent.transform();
    Transform& p = parent.transform();
    Transform& z = zone.transform();
    const std::vector<Case> cases{
        {"the grandparent moves",
         [&] {
             // The zone's place is the sum of the chain: (3, -3, 0) + (0, 3, 0) = (3, 0, 0), the
             // ball's centre.
             g.SetLocalPosition({3, -3, 0});
         },
         [&] { g.SetLocalPosition({}); }},
        {"the parent moves",
         [&] {
             p.SetLocalPosition({3, 0, 0});
         },
         [&] {
             p.SetLocalPosition({0, 3, 0});
         }},
        {"the zone moves",
         [&] {
             z.SetLocalPosition({3, -3, 0});
         },
         [&] { z.SetLocalPosition({}); }},
        {"the grandparent turns",
         [&] {
             // A turn of -90 degrees about z carries the parent's offset (0, 3, 0) to (3, 0, 0),
             // so the zone moves although no position was written.
             g.SetLocalEulerAngles({0, 0, -90});
         },
         [&] { g.SetLocalRotation(Quaternion::Identity()); }},
        {"the parent grows",
         [&] {
             // The zone's centre stays at (0, 3, 0), but its half size becomes 3.5: it now reaches
             // x = 3.5 and y = -0.5 and covers the ball. The two growing cases that follow reach
             // the same box by other fields.
             p.SetLocalScale({7, 7, 1});
         },
         [&] { p.SetLocalScale(Vector3::One()); }},
        {"the zone grows",
         [&] {
             z.SetLocalScale({7, 7, 1});
         },
         [&] { z.SetLocalScale(Vector3::One()); }},
        {"the box grows",
         [&] {
             box.size = {7, 7, 1};
         },
         [&] { box.size = Vector3::One(); }},
        {"the box's centre moves",
         [&] {
             // The offset alone moves the shape, with every transform in the chain left as it was.
             box.center = {3, -3, 0};
         },
         [&] { box.center = {}; }},
        {"the zone goes under the ball", [&] { z.SetParent(&ball.transform(), false); },
         [&] { z.SetParent(&p, false); }},
    };
    // In the last case SetParent gets false, which keeps the zone's local position of zero, so it
    // lands on its new parent's centre. The pair still reports, since the ball has no body that
    // would make them parts of one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        Step();
        EXPECT_EQ(Take(), (Events{"zone enter ball", "ball enter zone"}));
        // A second step with nothing changed must be silent: a kept shape may neither lose the
        // contact nor report it again.
        Step();
        EXPECT_EQ(Take(), Events{}) << "nothing changed";
        c.undo();
        Step();
        EXPECT_EQ(Take(), (Events{"zone exit ball", "ball exit zone"}));
    }
}

// ---------------------------------------------------------------- triggers

TEST_F(PhysicsTest, TriggerEnterAndExitOncePerOverlapOnBothSides) {
    Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    GameObject& ball = Ball("ball", {-2, 0, 0});  // no rigid body on either side
    std::vector<std::string> perStep;
    // Strides of 0.5 put -1 outside the touching range, -0.5 as the first place inside and 1 as
    // the first beyond it, which gives the keys -5 and 10. The limit of 2.01 keeps x = 2 in the
    // run.
    for (float x = -2.0f; x <= 2.01f; x += 0.5f) {
        ball.transform().SetPosition({x, 0, 0});
        Step();
        // Labels each line with ten times x as a whole number, which keeps fractions out of the
        // text compared.
        for (auto& e : Take())
            perStep.push_back(std::to_string(static_cast<int>(std::lround(x * 10))) + " " + e);
    }
    // The ball touches the zone from x = -0.75 to 0.75; the zone registered first and hears it first.
    EXPECT_EQ(perStep,
              (Events{"-5 zone enter ball", "-5 ball enter zone", "10 zone exit ball", "10 ball exit zone"}));

    // Every entry counts again.
    ball.transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Events{"zone enter ball", "ball enter zone"}));
    Step(3);
    EXPECT_TRUE(Take().empty()) << "staying inside is not re-entering";
    // One contact is one pair of colliders, though both sides hear of it.
    EXPECT_EQ(Physics::Of(world).ContactCount(), 1u);
}

TEST_F(PhysicsTest, TouchingCountsAndTurnedShapesAreExact) {
    // A box turned 45 degrees about y is a diamond in x/z; its axis-aligned box reaches x = 0.707.
    GameObject& diamond = Box("diamond", {0, 0, 0}, {1, 1, 1}, true);
    // The diamond holds points whose x and z sizes add up to at most 0.707. The ball at (0.6, 0.6)
    // is about 0.35 from its face, more than the radius of 0.1; at (0.35, 0.35) the sum is 0.7, so
    // its centre is inside.
    diamond.transform().SetEulerAngles({0, 45, 0});
    GameObject& ball = Ball("ball", {0.6f, 0, 0.6f}, 0.1f);
    Step();
    EXPECT_TRUE(Take().empty()) << "inside the axis-aligned box, outside the turned one";
    ball.transform().SetPosition({0.35f, 0, 0.35f});
    Step();
    EXPECT_EQ(Take(), (Events{"diamond enter ball", "ball enter diamond"}));

    // Two turned boxes whose axis-aligned boxes overlap but whose shapes do not.
    GameObject& other = Box("other", {1.3f, 0, 1.3f}, {1, 1, 1}, true);
    // The axis-aligned boxes overlap because 0.707 + 0.707 is more than 1.3. Along the diagonal
    // the centres are about 1.84 apart and the half widths add up to only 1, so the shapes are
    // apart.
    other.transform().SetEulerAngles({0, 45, 0});
    ball.SetActive(false);
    Step();
    // Drops the lines about the ball leaving, so that the count and the next comparison concern
    // the two boxes alone.
    Take();
    EXPECT_EQ(Physics::Of(world).ContactCount(), 0u);
    other.transform().SetPosition({1.0f, 0, 0.0f});  // corner to corner: 0.707 + 0.707 > 1
    Step();
    EXPECT_EQ(Take(), (Events{"diamond enter other", "other enter diamond"}));

    // Exactly touching spheres.
    GameObject& a = Ball("a", {10, 0, 0}, 0.5f, true);
    Ball("b", {11, 0, 0}, 0.5f);
    Step();
    EXPECT_EQ(Take(), (Events{"a enter b", "b enter a"}));
    // The spheres met exactly at x = 10.5; a gap of 0.01 is enough to end the contact.
    a.transform().SetPosition({9.99f, 0, 0});
    Step();
    EXPECT_EQ(Take(), (Events{"a exit b", "b exit a"}));
}

TEST_F(PhysicsTest, LayerFilteringByNameInAUserBehaviour) {
    const int mergeable = Layers::Define("Mergeable");
    GameObject& zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    auto& counter = zone.AddComponent<LayerCounter>();
    GameObject& red = Ball("red", {5, 0, 0});
    // The stone keeps the layer it was created with, so the two balls differ only in what the
    // counter looks at.
    red.SetLayer(mergeable);
    GameObject& stone = Ball("stone", {5, 0, 0});
    Step();
    for (int pass = 0; pass < 2; ++pass) {
        red.transform().SetPosition({0, 0, 0});
        // Moved by 0.2 but still well inside the zone, so both balls enter in the same step.
        stone.transform().SetPosition({0, 0.2f, 0});
        Step();
        red.transform().SetPosition({5, 0, 0});
        stone.transform().SetPosition({5, 0, 0});
        Step();
    }
    EXPECT_EQ(counter.credits, 2) << "two entries of the ball on \"Mergeable\", none of the other";
}

TEST_F(PhysicsTest, TriggerReachesTheRigidBodyObjectAndCompoundPartsNeverPair) {
    GameObject& runner = world.CreateObject("runner");
    // Kinematic, so gravity does not carry the runner off while the test places the arm by hand.
    runner.AddComponent<Rigidbody>().isKinematic = true;
    runner.AddComponent<ContactLog>();
    runner.AddComponent<BoxCollider>();  // solid, and a trigger on the same object: they never pair
    runner.AddComponent<SphereCollider>().isTrigger = true;
    GameObject& arm = world.CreateObject("arm", &runner.transform());
    arm.AddComponent<BoxCollider>();  // a child part of the same body
    arm.AddComponent<ContactLog>();
    // The runner's two colliders and the arm's box all overlap at the origin, so this step would
    // report any pairing within the body.
    Step();
    EXPECT_TRUE(Take().empty());

    Box("coin", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, true);
    // Only the arm reaches the coin; the runner's own colliders stay at the origin, 5 below. The
    // runner's line can therefore come only from the arm's contact.
    arm.transform().SetLocalPosition({0, 5, 0});
    Step();
    // The arm's object and the body's object both hear the arm's contact; the coin hears the arm.
    EXPECT_EQ(Take(), (Events{"arm enter coin", "runner enter coin", "coin enter arm"}));
}

namespace {

// Each way of overriding a contact callback, writing "<tag> <event> <other object>".
void Heard(const char* tag, const char* what, const GameObject& other) {
    g_events.push_back(std::string(tag) + " " + what + " " + other.name());
}
class HearsExitOnly : public Behaviour {
public:
    void OnTriggerExit(Collider& other) override { Heard("exit-only", "exit", other.gameObject()); }
};
// The engine can call this only through the base class, as the override is protected here.
class HearsHidden : public Behaviour {
protected:
    void OnTriggerEnter(Collider& other) override { Heard("hidden", "enter", other.gameObject()); }
};
// Declares no callback of its own; its lines come from the inherited overrides and carry the
// object's name, not a tag.
class InheritsLog : public ContactLog {};
class HearsHitsOnly final : public Behaviour {
public:
    void OnCollisionEnter(const Collision& c) override { Heard("hits-only", "hit", c.gameObject()); }
};

}  // namespace

// A behaviour hears the kinds of report it overrides, however it overrides them (only the exit, a
// protected override, one inherited, a final class), in its place among its object's behaviours.
TEST_F(PhysicsTest, EveryWayOfOverridingAContactCallbackIsHeard) {
    GameObject& runner = world.CreateObject("runner");
    runner.transform().SetPosition({-3, 0, 0});
    runner.AddComponent<SphereCollider>().radius = 0.25f;
    // Needed for the wall: two solids without a body do not pair. Being kinematic also keeps the
    // runner where the cases put it.
    runner.AddComponent<Rigidbody>().isKinematic = true;
    // The order of these additions is the order of the lines expected within the runner's side.
    runner.AddComponent<HearsExitOnly>();
    runner.AddComponent<HearsHidden>();
    runner.AddComponent<InheritsLog>();
    runner.AddComponent<HearsHitsOnly>();
    Box("zone", {0, 0, 0}, Vector3::One(), true);
    Box("wall", {0, 0, 5});
    Step();
    struct Case {
        Vector3 at;
        Events heard;
    };
    // The cases are one journey: each starts where the one before left the runner, so every second
    // one checks the exits. The exit-only behaviour is silent on entry, and the hits-only one is
    // silent for the zone and for the unhit.
    const Case cases[] = {
        {{0, 0, 0}, {"hidden enter zone", "runner enter zone", "zone enter runner"}},
        {{-3, 0, 0}, {"exit-only exit zone", "runner exit zone", "zone exit runner"}},
        {{0, 0, 5}, {"runner hit wall", "hits-only hit wall", "wall hit runner"}},
        {{-3, 0, 0}, {"runner unhit wall", "wall unhit runner"}},
    };
    for (const Case& c : cases) {
        runner.transform().SetPosition(c.at);
        Step();
        EXPECT_EQ(Take(), c.heard) << "at " << c.at.x << ", " << c.at.z;
    }
}

// Who hears is known again after a component joins or leaves the object, also when one leaves and
// another joins in its place.
TEST_F(PhysicsTest, ListenersAddedOrSwappedLaterAreHeard) {
    GameObject& runner = world.CreateObject("runner");
    runner.transform().SetPosition({-3, 0, 0});
    runner.AddComponent<SphereCollider>().radius = 0.25f;
    Box("zone", {0, 0, 0}, Vector3::One(), true);
    Step();
    // One full pass in and out that starts and ends outside the zone, so it can be repeated after
    // each change of listeners and returns the lines of both steps together.
    auto crossing = [&] {
        runner.transform().SetPosition({0, 0, 0});
        Step();
        runner.transform().SetPosition({-3, 0, 0});
        Step();
        return Take();
    };
    EXPECT_EQ(crossing(), (Events{"zone enter runner", "zone exit runner"}));
    HearsHitsOnly& hits = runner.AddComponent<HearsHitsOnly>();
    // The new behaviour hears collisions only, and a trigger crossing must not reach it.
    EXPECT_EQ(crossing(), (Events{"zone enter runner", "zone exit runner"}));
    // One component leaves and another joins with no step between. Who hears cannot be judged by
    // the number of components, since that number is the same at the next step.
    world.DestroyImmediate(hits);
    runner.AddComponent<HearsExitOnly>();  // as many components as before
    EXPECT_EQ(crossing(), (Events{"zone enter runner", "exit-only exit zone", "zone exit runner"}));
    runner.AddComponent<HearsHidden>();
    EXPECT_EQ(crossing(),
              (Events{"hidden enter zone", "zone enter runner", "exit-only exit zone", "zone exit runner"}));
}

TEST_F(PhysicsTest, DisabledBehavioursHearNothing) {
    GameObject& zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    // Only this one behaviour is off. The object and its collider stay active, so the contact
    // still forms and the counter beside it still hears.
    zone.GetComponent<ContactLog>()->SetEnabled(false);
    auto& counter = zone.AddComponent<LayerCounter>();  // enabled, on the same object
    const int mergeable = Layers::Define("Mergeable");
    GameObject& ball = Ball("ball", {0, 0, 0});
    ball.SetLayer(mergeable);
    Step();
    EXPECT_EQ(Take(), (Events{"ball enter zone"}));
    EXPECT_EQ(counter.credits, 1);
}

// ---------------------------------------------------------------- collisions and bodies

TEST_F(PhysicsTest, StaticSolidsNeverPairABodyMakesThemCollide) {
    Box("road", {0, 0, 0}, {4, 1, 4});
    GameObject& cube = Box("cube", {0, 0.5f, 0});
    Step(2);
    EXPECT_TRUE(Take().empty()) << "two static solids";
    // The body joins while the boxes already overlap, the cube reaching down to y = 0 and the road
    // up to 0.5. The collision must start at the next step without any movement.
    cube.AddComponent<Rigidbody>().isKinematic = true;
    Step();
    EXPECT_EQ(Take(), (Events{"road hit cube", "cube hit road"}));
    cube.transform().SetPosition({0, 3, 0});
    Step();
    EXPECT_EQ(Take(), (Events{"road unhit cube", "cube unhit road"}));
}

TEST_F(PhysicsTest, CollisionTellsTheOtherSideItsBodyVelocityAndAPoint) {
    GameObject& road = Box("road", {0, 0, 0}, {4, 1, 4});
    auto& roadProbe = road.AddComponent<CollisionProbe>();
    GameObject& ball = Ball("ball", {1, 0.9f, 0}, 0.5f);
    auto& body = ball.AddComponent<Rigidbody>();
    // Without gravity the step moves the ball by exactly 2 * 0.02 = 0.04, from 0.9 to 0.86.
    body.useGravity = false;
    body.velocity = {0, -2, 0};
    auto& ballProbe = ball.AddComponent<CollisionProbe>();
    Step();  // moves to y = 0.86 first, then touches the road's top at 0.5
    EXPECT_EQ(ballProbe.last.object, &road);
    EXPECT_EQ(ballProbe.last.collider, road.GetComponent<BoxCollider>());
    EXPECT_EQ(ballProbe.last.body, nullptr);
    // Each side is told the other's velocity minus its own: the ball hears 0 - (-2) = 2 in y, and
    // the road hears -2.
    ExpectNear(ballProbe.last.relativeVelocity, {0, 2, 0});
    ExpectNear(ballProbe.last.point, {1, 0.5f, 0});
    EXPECT_EQ(roadProbe.last.object, &ball);
    EXPECT_EQ(roadProbe.last.body, &body);
    ExpectNear(roadProbe.last.relativeVelocity, {0, -2, 0});
    // The ball reaches down to 0.36, which is 0.14 below the road's top, and stays there: the
    // contact is reported but does not push the ball out.
    ExpectNear(ball.transform().Position(), {1, 0.86f, 0});
}

TEST_F(PhysicsTest, GravityKinematicAndMovePosition) {
    // Bodies without a collider, so those sharing a place make no contacts and the log stays empty
    // for the second half.
    auto makeBody = [&](const char* name, Vector3 at) -> Rigidbody& {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        return o.AddComponent<Rigidbody>();
    };
    Rigidbody& falling = makeBody("falling", {0, 10, 0});
    Rigidbody& still = makeBody("still", {0, 10, 0});
    still.isKinematic = true;
    still.velocity = {5, 5, 5};  // not used while kinematic
    Rigidbody& drifting = makeBody("drifting", {0, 0, 0});
    drifting.useGravity = false;
    drifting.velocity = {1, 0, 0};

    const int n = 50;
    Step(n);
    // Velocity first, then position, at every fixed step: y drops g dt^2 n (n + 1) / 2.
    const float g = 9.81f;
    // The drop is 9.81 * 0.0004 * 1275, about 5.0. Moving first and then changing the velocity
    // would give 1225 in place of 1275, a difference of about 0.2 and far beyond the tolerance.
    EXPECT_NEAR(falling.transform().Position().y, 10.0f - g * kDt * kDt * n * (n + 1) / 2.0f, 1e-3f);
    EXPECT_NEAR(falling.velocity.y, -g * kDt * n, 1e-4f);
    // Compared exactly: neither gravity nor the set velocity may touch a kinematic body.
    EXPECT_EQ(still.transform().Position(), Vector3(0, 10, 0));
    ExpectNear(drifting.transform().Position(), {kDt * n, 0, 0});

    // MovePosition lands at the next step, before contacts are found.
    Box("zone", {20, 0, 0}, {1, 1, 1}, true);
    // The collider joins after the zone's, so the zone reports first although this object is the
    // older one.
    still.gameObject().AddComponent<SphereCollider>();
    still.gameObject().AddComponent<ContactLog>();
    still.MovePosition({20, 0, 0});
    // The move is only noted by the call; the position changes within the step.
    EXPECT_EQ(still.transform().Position(), Vector3(0, 10, 0));
    Step();
    EXPECT_EQ(still.transform().Position(), Vector3(20, 0, 0));
    EXPECT_EQ(Take(), (Events{"zone enter still", "still enter zone"}));

    falling.SetEnabled(false);  // a disabled body is left alone
    Vector3 at = falling.transform().Position();
    Step(5);
    // Switched off while falling at about 9.81, so any movement carried on from that velocity
    // would show here.
    EXPECT_EQ(falling.transform().Position(), at);
}

TEST_F(PhysicsTest, RunnerFallsIntoAGapOnce) {
    const int gapLayer = Layers::Define("Gap");
    GameObject& runner = world.CreateObject("runner");
    runner.transform().SetPosition({0, 1, 0});
    runner.AddComponent<BoxCollider>();
    // Two boxes of one size on one body: both touch each gap at the same moment.
    runner.AddComponent<BoxCollider>().isTrigger = true;
    auto& body = runner.AddComponent<Rigidbody>();
    body.isKinematic = true;
    auto& faller = runner.AddComponent<Faller>();
    // The gaps adjoin, spanning z from 3.5 to 4.5 and from 4.5 to 5.5. The runner's front reaches
    // the first at z = 3 and the second at z = 4.
    for (float z : {4.0f, 5.0f}) {
        GameObject& gap = Box("gap", {0, 0, z}, {4, 2, 1}, true);
        gap.SetLayer(gapLayer);
    }
    float z = 0;
    for (int i = 0; i < 10; ++i) {
        z += 0.5f;
        // Only z is driven; y is read back, because writing a fixed height would undo the fall at
        // each step. When the runner reaches the second gap it has dropped by only about 0.01, so
        // it does touch it and the single fall is due to the disabling.
        runner.transform().SetPosition({0, runner.transform().Position().y, z});  // runs by itself
        Step();
    }
    EXPECT_EQ(faller.falls, 1) << "a disabled controller hears no second gap";
    EXPECT_FALSE(body.isKinematic);
    EXPECT_LT(runner.transform().Position().y, 1.0f) << "gravity took over";
}

// ---------------------------------------------------------------- leaving contacts

TEST_F(PhysicsTest, DeactivationAndDisablingEndContactsAtTheNextStep) {
    Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    GameObject& ball = Ball("ball", {0, 0, 0});
    Step();
    Take();

    ball.SetActive(false);
    // Deactivating reports nothing by itself; the exit waits for the next step.
    EXPECT_TRUE(Take().empty());
    Step();
    EXPECT_EQ(Take(), (Events{"zone exit ball"})) << "the deactivated side hears nothing";
    ball.SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Events{"zone enter ball", "ball enter zone"}));

    // A disabled collider on an active object: both sides hear it.
    ball.GetComponent<SphereCollider>()->SetEnabled(false);
    Step();
    EXPECT_EQ(Take(), (Events{"zone exit ball", "ball exit zone"}));

    // Off and on again between two steps: the contact never ended.
    ball.GetComponent<SphereCollider>()->SetEnabled(true);
    Step();
    Take();
    // Contacts are judged by the state the step finds, so a change undone before it leaves no
    // trace.
    ball.SetActive(false);
    ball.SetActive(true);
    Step();
    EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, DestroyedObjectsLeaveAtOnceAndAreNeverCalled) {
    Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    GameObject& a = Ball("a", {0, 0, 0});
    GameObject& b = Ball("b", {0.1f, 0, 0});
    // The child touches the zone through its own collider, so removing the parent has to end two
    // contacts.
    Ball("child", {0, 0, 0}).transform().SetParent(&a.transform());
    Step();
    Take();

    world.Destroy(a);  // with its child, at the end of the frame
    Step();
    EXPECT_EQ(Take(), (Events{"zone exit a", "zone exit child"}))
        << "the dying side and its child hear nothing, not even from each other";
    // The contact left is the one with b.
    EXPECT_EQ(Physics::Of(world).ContactCount(), 1u);

    world.DestroyImmediate(b);
    // No step is needed: the exit is reported within the call, while the dying object's name can
    // still be read.
    EXPECT_EQ(Take(), (Events{"zone exit b"}));
    EXPECT_EQ(Physics::Of(world).ContactCount(), 0u);
    Step(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, DestroyedInsideAnEnterCallback) {
    GameObject& zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    // Added after the zone's log, so the log writes the enter before this behaviour destroys the
    // ball.
    zone.AddComponent<Eater>();
    Ball("ball", {0, 0, 0});
    Ball("other", {0.2f, 0, 0});
    Step();
    // Each ball: the zone's log hears the enter, the eater destroys the ball, the exit follows at
    // once; the ball itself is gone before its side is told anything.
    EXPECT_EQ(Take(), (Events{"zone enter ball", "zone exit ball", "zone enter other", "zone exit other"}));
    // The zone alone is left, so both balls went during the step that reported them.
    EXPECT_EQ(world.ObjectCount(), 1u);
    Step();
    EXPECT_TRUE(Take().empty());

    // Only the collider goes: its object stays and hears neither the enter nor the exit.
    GameObject& field = Box("field", {10, 0, 0}, {1, 1, 1}, true);
    field.AddComponent<Disarmer>();
    GameObject& walker = Ball("walker", {10, 0, 0});
    Step();
    // The walker has a log of its own, so its silence is checked and not merely a lack of
    // listeners.
    EXPECT_EQ(Take(), (Events{"field enter walker", "field exit walker"}));
    EXPECT_EQ(walker.GetComponent<SphereCollider>(), nullptr);
}

TEST_F(PhysicsTest, DestroyingTheZoneTellsEveryBallOnceAndAColliderAloneTellsItsObject) {
    GameObject& zone = Box("zone", {0, 0, 0}, {4, 1, 1}, true);
    for (int i = 0; i < 3; ++i) Ball("ball" + std::to_string(i), {static_cast<float>(i) - 1.0f, 0, 0});
    Step();
    Take();
    // Only the collider goes. The zone's object and its log live on, so unlike a destroyed object
    // it hears its own exits.
    world.DestroyImmediate(*zone.GetComponent<BoxCollider>());
    EXPECT_EQ(Take(), (Events{"zone exit ball0", "ball0 exit zone", "zone exit ball1", "ball1 exit zone",
                              "zone exit ball2", "ball2 exit zone"}));
    Step();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Physics::Of(world).ColliderCount(), 3u);
}

// A freed slot is taken by the next collider: what the step keeps of it (object, kind) must be
// the new one's, never the old one's.
TEST_F(PhysicsTest, AReusedSlotTakesItsNewColliderObjectAndShape) {
    GameObject& zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    // Created and destroyed without a step between, which leaves a free slot behind the zone's
    // box.
    world.DestroyImmediate(Ball("far", {5, 0, 0}));
    Step();
    // The zone's own sphere takes the freed slot: on the same object, it never pairs with the zone.
    zone.AddComponent<SphereCollider>();
    Box("box", {0.9f, 0, 0});  // overlaps the zone's box by 0.1
    Step();
    EXPECT_EQ(Take(), (Events{"zone enter box", "box enter zone"}));

    // A box takes a sphere's slot, on another object: measured as the box it is.
    world.DestroyImmediate(*zone.GetComponent<SphereCollider>());
    Step();
    GameObject& wide = world.CreateObject("wide");
    wide.transform().SetPosition({-1.2f, 0, 0});
    wide.AddComponent<BoxCollider>().size = {2, 0.1f, 0.1f};  // reaches x = -0.2, inside the zone
    wide.AddComponent<ContactLog>();
    Step();
    EXPECT_EQ(Take(), (Events{"zone enter wide", "wide enter zone"}));
}

// ---------------------------------------------------------------- queries, scenes, worlds

TEST_F(PhysicsTest, RaycastFindsTheNearestOnTheMaskedLayers) {
    const int gap = Layers::Define("Gap");
    const int cube = Layers::Define("GameCube");
    Box("near", {0, 0, 5}).SetLayer(cube);
    Box("trigger", {0, 0, 3}, {1, 1, 1}, true);
    Ball("far", {0, 0, 10}, 1.0f).SetLayer(gap);
    RaycastHit hit;
    const Ray ray({0, 0, 0}, {0, 0, 1});

    // Without a mask or a trigger flag, this call considers all layers and includes triggers, so
    // the nearest face at z = 3 - 0.5 = 2.5 wins.
    ASSERT_TRUE(Physics::Raycast(ray, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "trigger");
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);

    PhysicsWorld& physics = Physics::Of(world);
    // The last argument leaves triggers out, and the solid box behind comes next at 4.5.
    ASSERT_TRUE(physics.Raycast(ray, 100.0f, hit, Physics::AllLayers, false));
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    ExpectNear(hit.point, {0, 0, 4.5f});
    ExpectNear(hit.normal, {0, 0, -1});

    // A layer name that was not defined adds nothing to the mask and does not spoil the names
    // beside it.
    ASSERT_TRUE(physics.Raycast(ray, 100.0f, hit, Physics::LayerMask({"Gap", "NoSuchLayer"})));
    EXPECT_EQ(hit.collider->gameObject().name(), "far");
    EXPECT_FLOAT_EQ(hit.distance, 9.0f);
    ExpectNear(hit.normal, {0, 0, -1});

    // The sphere's near side is at 10 - 1 = 9, past the limit of 8.5, although the mask lets it
    // through.
    EXPECT_FALSE(physics.Raycast(ray, 8.5f, hit, Physics::LayerMask({"Gap"}))) << "beyond the distance";
    // The mask has one bit per layer number. A collider that holds the ray's start is not hit,
    // whereas Bounds::IntersectRay reports 0 for such a start.
    EXPECT_FALSE(physics.Raycast(Ray({0, 0, 5}, {0, 0, 1}), 3.0f, hit, 1 << cube)) << "starts inside";
    (void)gap;
}

TEST(PhysicsScene, ComponentsAndFieldsLoadByNameAndClonesJoinThePhysics) {
    World world;
    world.SetFixedDeltaTime(0.02f);
    world.LoadSceneFromText(R"({
      "layers": ["Mergeable"],
      "objects": [
        {"name": "Zone", "components": [
           {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 1, 1], "center": [0, 0.5, 0]}},
           {"type": "ContactLog"}]},
        {"name": "Runner", "position": [0, 10, 0], "components": [
           {"type": "SphereCollider", "fields": {"radius": 0.3}},
           {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false, "mass": 2}}]}
      ],
      "templates": [{"name": "Ball", "layer": "Mergeable", "components": [
           {"type": "SphereCollider", "fields": {"radius": 0.25}}, {"type": "ContactLog"}]}]
    })",
                            "physics.json");
    // Each field is given a value in the text and read back from the component, so a name that was
    // not matched would show as a default.
    auto* zone = world.Find("Zone")->GetComponent<BoxCollider>();
    EXPECT_TRUE(zone->isTrigger);
    EXPECT_EQ(zone->size, Vector3(4, 1, 1));
    EXPECT_EQ(zone->center, Vector3(0, 0.5f, 0));
    auto* body = world.Find("Runner")->GetComponent<Rigidbody>();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    EXPECT_FLOAT_EQ(body->mass, 2.0f);
    EXPECT_FLOAT_EQ(world.Find("Runner")->GetComponent<SphereCollider>()->radius, 0.3f);

    // This test does not use the fixture, so it empties the list itself.
    g_events.clear();
    // The zone's offset of 0.5 in y puts its centre level with the ball, and its width of 4
    // reaches x = 2. The clone carries the template's radius and gains "(Clone)" in its name.
    GameObject& ball = world.Instantiate(*world.FindTemplate("Ball"), {1, 0.5f, 0}, Quaternion::Identity());
    EXPECT_FLOAT_EQ(ball.GetComponent<SphereCollider>()->radius, 0.25f);
    world.Step(0.02f);
    EXPECT_EQ(g_events, (Events{"Zone enter Ball(Clone)", "Ball(Clone) enter Zone"}));
    // The three are the zone's box, the runner's sphere and the clone's sphere.
    EXPECT_EQ(Physics::Of(world).ColliderCount(), 3u) << "templates take no part";
}

TEST(PhysicsWorlds, EachWorldHasItsOwnAndTeardownWithContactsIsSafe) {
    for (int round = 0; round < 3; ++round) {
        // Physics kept under a dead world's address would bring old colliders or contacts into the
        // later rounds, and the counts below would no longer be 4.
        auto world = std::make_unique<World>();  // often at the address of the previous one
        world->SetFixedDeltaTime(0.02f);
        GameObject& zone = world->CreateObject("zone");
        zone.AddComponent<BoxCollider>().isTrigger = true;
        auto& counter = zone.AddComponent<LayerCounter>();
        for (int i = 0; i < 4; ++i) {
            GameObject& ball = world->CreateObject("ball");
            ball.SetLayer(Layers::Define("Mergeable"));
            // The balls and the zone all sit at the origin. The balls are solids without a body,
            // so they pair with the zone but not with each other, which makes 4 contacts.
            ball.AddComponent<SphereCollider>();
            ball.AddComponent<ContactLog>();
        }
        world->Step(0.02f);
        EXPECT_EQ(counter.credits, 4) << "round " << round;
        EXPECT_EQ(Physics::Of(*world).ContactCount(), 4u);
        g_events.clear();
        // The world goes while all four contacts stand and the balls' logs could still be told.
        // The next round then has to start from nothing.
        world.reset();  // the zone and the balls go with their contacts
    }
}
