// World values read through the hierarchy: what a transform keeps between reads must always be, bit
// for bit, what walking up the hierarchy from the local values computes at that moment.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/World.h"

using namespace engine;

namespace {

// The walk up the hierarchy, from the local values alone (nothing kept).
bool Unturned(Quaternion q) {
    // The w part is not looked at, and -0 compares equal to 0, so axes of negative zero count as
    // unturned as well.
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
}
// Carries a point from the space of t to the world: scale, turn, then move, at t itself and then
// at each parent. A null t returns the point as it came, which is what a root's surroundings need.
Vector3 WalkPoint(const Transform* t, Vector3 p) {
    for (; t; t = t->Parent()) {
        Vector3 scaled = Vector3::Scale(t->LocalScale(), p);
        // The turn is left out for an unturned level because multiplying by an identity quaternion
        // can still change bits: a zero may lose its sign, and infinity times zero gives NaN. The
        // comparison is bitwise, so the walk must take the same branch as the values it is checked
        // against.
        p = t->LocalPosition() + (Unturned(t->LocalRotation()) ? scaled : t->LocalRotation() * scaled);
    }
    return p;
}
// A local position lives in the parent's space, so the walk starts at the parent, not at t. A
// root's world position is its local one, untouched by any arithmetic.
Vector3 WalkPosition(const Transform& t) {
    return t.Parent() ? WalkPoint(t.Parent(), t.LocalPosition()) : t.LocalPosition();
}
Quaternion WalkRotation(const Transform& t) {
    // The parent's rotation stands on the left, and the product is normalised at every level below
    // the root. Normalising once at the end would round differently and fail the bitwise
    // comparison. A root's rotation is returned as it was set.
    return t.Parent() ? Quaternion::Normalize(WalkRotation(*t.Parent()) * t.LocalRotation())
                      : t.LocalRotation();
}
Vector3 WalkScale(const Transform& t) {
    // Multiplies axis by axis from the object upwards and ignores rotations. The direction
    // matters: float products are not associative, so starting from the root could give other last
    // bits.
    Vector3 s = t.LocalScale();
    for (const Transform* p = t.Parent(); p; p = p->Parent()) s = Vector3::Scale(s, p->LocalScale());
    return s;
}
Vector3 WalkInverse(const Transform& t, Vector3 world) {
    // The recursion reaches the root before anything is undone, so the point passes down level by
    // level. Each level then undoes its own steps in reverse: move, turn, scale.
    Vector3 p = t.Parent() ? WalkInverse(*t.Parent(), world) : world;
    p -= t.LocalPosition();
    if (!Unturned(t.LocalRotation())) p = Quaternion::Inverse(t.LocalRotation()) * p;
    // An axis scaled to 0 has lost its coordinate, so 0 is returned for it instead of an infinity
    // or NaN. The chain test below uses such levels on purpose.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(p.x, t.LocalScale().x), div(p.y, t.LocalScale().y), div(p.z, t.LocalScale().z)};
}

// Hex text of the raw bits makes the comparison stricter than float equality: 0 is 00000000 but -0
// is 80000000. It also lets equal NaN patterns match, which float equality would refuse. The text
// needs 26 characters and the terminator.
std::string Bits(Vector3 v) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x %08x %08x", std::bit_cast<uint32_t>(v.x),
                  std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z));
    return text;
}
std::string Bits(Quaternion q) {
    // Four groups of eight digits with three spaces make 35 characters, plus the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%08x %08x %08x %08x", std::bit_cast<uint32_t>(q.x),
                  std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z), std::bit_cast<uint32_t>(q.w));
    return text;
}
std::string Named(const char* prefix, int n) {
    std::string name = prefix;
    name.append(std::to_string(n));
    return name;
}
std::string Noted(const char* what, const char* note) {
    std::string text = what;
    text.append(note);
    return text;
}

// Every world value of `t` as the walk computes it, bit for bit.
void ExpectFresh(const Transform& t, const std::string& where) {
    // The traces add the case and the object's name to any failure, since the helper is called
    // from loops where a line number alone says little.
    SCOPED_TRACE(where);
    SCOPED_TRACE(t.gameObject().name());
    EXPECT_EQ(Bits(t.Position()), Bits(WalkPosition(t)));
    EXPECT_EQ(Bits(t.Rotation()), Bits(WalkRotation(t)));
    EXPECT_EQ(Bits(t.LossyScale()), Bits(WalkScale(t)));
}

// Root (turned, scaled unevenly) > Mid > Leaf > Tip, and a second root Other > Side.
struct Scene {
    // Must stay the first member. The references below are initialised in declaration order by
    // calls to Make, which uses the world, and each parent has to be declared before its children.
    World world;
    Transform& root = Make("Root", nullptr);
    Transform& mid = Make("Mid", &root);
    Transform& leaf = Make("Leaf", &mid);
    Transform& tip = Make("Tip", &leaf);
    Transform& other = Make("Other", nullptr);
    Transform& side = Make("Side", &other);

    Transform& Make(const char* name, Transform* parent) {
        Transform& t = world.CreateObject(name, parent).transform();
        // The first two letters give each of the six objects its own numbers. For Root, 82 + 111
        // gives k = 1.93, hence the position (2.23, -3.281, 0.17). A value taken from the wrong
        // object therefore shows up as a difference.
        float k = static_cast<float>(name[0] + name[1]) * 0.01f;
        t.SetLocalPosition({0.3f + k, -1.7f * k, 2.1f - k});
        t.SetLocalRotation(Quaternion::Euler(17.0f * k, 33.0f + k, -9.0f * k));
        t.SetLocalScale({1.1f + k, 0.7f, 1.3f - 0.2f * k});
        return t;
    }
    // The results are thrown away; reading is the point, since it gives each transform the
    // occasion to keep its world values before something changes.
    void ReadAll() {
        for (Transform* t : {&root, &mid, &leaf, &tip, &other, &side}) {
            (void)t->Position();
            (void)t->Rotation();
            (void)t->LossyScale();
        }
    }
    void ExpectAllFresh(const std::string& where) {
        for (Transform* t : {&root, &mid, &leaf, &tip, &other, &side}) ExpectFresh(*t, where);
    }
};

TEST(KeptWorldValues, FollowEveryChangeAboveOrAtTheObject) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        // When set, mid, leaf and tip are not read after the change, because mid's object has been
        // handed to Destroy.
        bool destroysMid = false;  // then only the roots are left to read
    };
    const std::vector<Case> cases{
        {"root moved",
         [](Scene& s) {
             s.root.SetLocalPosition({5, 6, 7});
         }},
        {"root turned", [](Scene& s) { s.root.SetLocalRotation(Quaternion::Euler(0, 90, 10)); }},
        {"root turned by angles",
         [](Scene& s) {
             s.root.SetLocalEulerAngles({40, 0, 5});
         }},
        {"root scaled",
         [](Scene& s) {
             s.root.SetLocalScale({2, 3, 0.5f});
         }},
        {"mid placed in the world",
         [](Scene& s) {
             s.mid.SetPosition({-4, 2, 9});
         }},
        {"mid turned in the world", [](Scene& s) { s.mid.SetRotation(Quaternion::Euler(10, 20, 30)); }},
        {"mid turned about itself",
         [](Scene& s) {
             s.mid.Rotate({0, 45, 0});
         }},
        {"mid turned about the world",
         [](Scene& s) {
             s.mid.Rotate({0, 45, 0}, Transform::Space::World);
         }},
        {"mid turned around a point",
         [](Scene& s) {
             s.mid.RotateAround({1, 1, 1}, Vector3::Up(), 30);
         }},
        {"mid moved along itself",
         [](Scene& s) {
             s.mid.Translate({0, 0, 2});
         }},
        {"mid looking at a point",
         [](Scene& s) {
             s.mid.LookAt({10, 0, 0});
         }},
        {"leaf moved itself",
         [](Scene& s) {
             s.leaf.SetLocalPosition({0, 0, 0});
         }},
        {"leaf scaled to nothing",
         [](Scene& s) {
             // A zero on one axis must reach the tip as well: its world scale on x becomes 0, and
             // its position loses the offset along the leaf's x axis.
             s.leaf.SetLocalScale({0, 1, 1});
         }},
        {"leaf taken to the other root", [](Scene& s) { s.leaf.SetParent(&s.other); }},
        {"leaf taken keeping its locals", [](Scene& s) { s.leaf.SetParent(&s.side, false); }},
        {"leaf made a root", [](Scene& s) { s.leaf.SetParent(nullptr); }},
        {"mid taken under the other, then the other moved",
         [](Scene& s) {
             // Two changes in a row: after the move to a new parent, a change of the new root must
             // reach mid and what hangs below it. Following only the old parent would miss the
             // second one.
             s.mid.SetParent(&s.side);
             s.other.SetLocalPosition({1, 2, 3});
         }},
        {"leaf taken under a side never read, then read, then the side's root turned",
         [](Scene& s) {
             // The new parent is made after the first reads, so it has kept nothing when the leaf
             // arrives. Reading the tip then goes through it, and turning the root two levels
             // above must still undo what that read kept.
             Transform& fresh = s.world.CreateObject("Fresh", &s.side).transform();
             s.leaf.SetParent(&fresh);
             (void)s.tip.Position();
             s.other.SetLocalRotation(Quaternion::Euler(0, 0, 70));
         }},
        {"root made a child of the other, then the other scaled",
         [](Scene& s) {
             // A former root now has ancestors of its own, so the scaling of the other root has to
             // pass through side and root down to the tip.
             s.root.SetParent(&s.side);
             s.other.SetLocalScale({0.25f, 4, 1});
         }},
        {"tip read alone, then mid moved",
         [](Scene& s) {
             (void)s.tip.Position();
             s.mid.SetLocalPosition({9, 9, 9});
         }},
        {"mid destroyed: the other side unchanged", [](Scene& s) { s.world.Destroy(s.mid.gameObject()); },
         true},
    };
    for (const Case& c : cases) {
        // Each case gets a new scene, so no change carries over into the next one.
        Scene s;
        // Without this read nothing would have been kept yet, and a change that fails to refresh
        // kept values could go unnoticed.
        s.ReadAll();  // everything kept
        s.ExpectAllFresh(Noted(c.name, " (before)"));
        c.change(s);
        if (c.destroysMid) {
            // Root lost a child and side had no part in the change; both must still read as the
            // walk computes them.
            ExpectFresh(s.root, c.name);
            ExpectFresh(s.side, c.name);
            continue;
        }
        s.ExpectAllFresh(c.name);
        // The first check after the change may compute values anew. Reading again covers the
        // values kept as a result of that, which could be wrong even when the first answer was
        // right.
        s.ReadAll();  // kept again, after the change
        s.ExpectAllFresh(Noted(c.name, " (read twice)"));
    }
}

// Random changes and reads over a forest: each read matches the walk at that moment.
TEST(KeptWorldValues, MatchTheWalkThroughRandomChangesAndReparenting) {
    World world;
    // A fixed seed, so that the step named in a failure can be reached again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    std::vector<Transform*> nodes;
    for (int i = 0; i < 24; ++i) {
        // The first three are roots. Later nodes choose a parent among those already made, so the
        // list is not empty when it is indexed and no cycle can arise here.
        Transform* parent = i < 3 ? nullptr : nodes[rng() % nodes.size()];
        Transform& t = world.CreateObject(Named("n", i), parent).transform();
        t.SetLocalPosition({any(rng), any(rng), any(rng)});
        // About half the nodes stay unturned and half keep unit scale, so plain and altered levels
        // end up mixed along the same chains.
        if (rng() % 2) t.SetLocalRotation(Quaternion::Euler(any(rng) * 30, any(rng) * 30, any(rng) * 30));
        // The drawn scales lie between 0.4 and 1.6. Staying away from 0 keeps world positions
        // reachable when they are written through a parent.
        if (rng() % 2) t.SetLocalScale({1.0f + any(rng) * 0.2f, 1.0f + any(rng) * 0.2f, 1.0f});
        nodes.push_back(&t);
    }
    for (int step = 0; step < 3000; ++step) {
        Transform& t = *nodes[rng() % nodes.size()];
        // Values 6 and 7 both fall to the reads, so about a quarter of the steps only read and
        // leave kept values behind for later changes to outdate.
        switch (rng() % 8) {
            case 0:
                t.SetLocalPosition({any(rng), any(rng), any(rng)});
                break;
            case 1:
                t.SetPosition({any(rng), any(rng), any(rng)});
                break;
            case 2:
                t.SetLocalRotation(Quaternion::Euler(any(rng) * 60, any(rng) * 60, 0));
                break;
            case 3:
                t.SetRotation(Quaternion::Euler(0, any(rng) * 60, any(rng) * 60));
                break;
            case 4:
                t.SetLocalScale({1.0f + any(rng) * 0.3f, 1.0f, 1.0f + any(rng) * 0.3f});
                break;
            case 5: {
                // One time in five the node becomes a root. Otherwise the target is any node,
                // including t itself or one below it, which are the choices that would close a
                // cycle.
                Transform* to = rng() % 5 == 0 ? nullptr : nodes[rng() % nodes.size()];
                t.SetParent(to, rng() % 2 == 0);  // a cycle is refused, the rest happen
                break;
            }
            default:
                for (int r = 0; r < 3; ++r) {
                    Transform& read = *nodes[rng() % nodes.size()];
                    (void)read.Position();
                    (void)read.Rotation();
                    (void)read.LossyScale();
                }
                break;
        }
        // The checked node is drawn anew, so it is often one that was changed only through an
        // ancestor, or not at all.
        Transform& check = *nodes[rng() % nodes.size()];
        ExpectFresh(check, Named("step ", step));
        // Stops at the first wrong step, because one stale value would go on to spoil many later
        // checks and bury the step that caused it.
        if (HasFailure()) return;
    }
    for (Transform* t : nodes) ExpectFresh(*t, "end");
}

// Points in and out go through every level, however deep, as the walk does.
TEST(KeptWorldValues, PointsGoThroughChainsOfEveryDepth) {
    World world;
    Transform* parent = nullptr;
    std::vector<Transform*> chain;
    for (int depth = 0; depth < 24; ++depth) {
        Transform& t = world.CreateObject(Named("d", depth), parent).transform();
        // The values differ at each depth: depth 0 gives (0, -0.25, 1) and depth 3 gives (1.5,
        // -0.25, 0.25).
        t.SetLocalPosition({0.5f * depth, -0.25f, 1.0f / (depth + 1)});
        if (depth % 3 == 1) t.SetLocalRotation(Quaternion::Euler(0, 10.0f * depth, 5));
        // Depths 2, 6, 10 and so on flatten the x axis. From depth 2 down the way back cannot
        // recover x, so those levels exercise the rule that dividing by a zero scale gives 0.
        t.SetLocalScale({depth % 4 == 2 ? 0.0f : 1.0f + 0.01f * depth, 0.9f, 1.05f});
        chain.push_back(&t);
        parent = &t;
    }
    const Vector3 point{1.25f, -3.5f, 0.75f};
    for (Transform* t : chain) {
        SCOPED_TRACE(t->gameObject().name());
        EXPECT_EQ(Bits(t->TransformPoint(point)), Bits(WalkPoint(t, point)));
        EXPECT_EQ(Bits(t->InverseTransformPoint(point)), Bits(WalkInverse(*t, point)));
        // A child of the current level shows that writing a world position stores the same bits as
        // the inverse walk through that level, and that reading the position back agrees with the
        // walk.
        Transform& probe = world.CreateObject("probe", t).transform();
        probe.SetPosition(point);
        EXPECT_EQ(Bits(probe.LocalPosition()), Bits(WalkInverse(*t, point)));
        ExpectFresh(probe, "probe");
    }
}

}  // namespace

namespace {

// A top-level object at the origin, unturned and unscaled is passed by on the walk; nearly plain
// ones are not, and a plain one that moves (or a moved one made plain) is walked as it now is.
TEST(KeptWorldValues, PlainTopLevelsGiveTheWalksBits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // Applied once the whole hierarchy exists, so the top level may change after its children
        // were attached to it.
        std::function<void(Transform&)> top;  // made to the top-level object before the reads
    };
    const std::vector<Case> cases{
        {"plain", [](Transform&) {}},
        {"at -0",
         [](Transform& t) {
             // Equal to the origin in a float comparison, yet different in effect: -0 + -0 stays
             // -0, while 0 + -0 gives +0. Treating the two tops alike would show in the bits.
             t.SetLocalPosition({-0.0f, 0.0f, 0.0f});
         }},
        {"nearly unit scale",
         [](Transform& t) {
             // The next float above 1 is the smallest departure from unit scale upwards, so a test
             // for plainness with any tolerance would be caught here.
             t.SetLocalScale({1.0f, std::nextafter(1.0f, 2.0f), 1.0f});
         }},
        {"unturned with -0 axes",
         [](Transform& t) {
             t.SetLocalRotation({-0.0f, 0.0f, -0.0f, 1.0f});
         }},
        {"turned", [](Transform& t) { t.SetLocalRotation(Quaternion::Euler(0, 90, 0)); }},
        {"moved, read, then back at the origin",
         [](Transform& t) {
             // The read in between lets something be kept for the moved state, which must not
             // survive the return to the origin.
             t.SetLocalPosition({1, 2, 3});
             (void)t.TransformPoint({1, 1, 1});
             t.SetLocalPosition({0, 0, 0});
         }},
        {"plain, read, then moved",
         [](Transform& t) {
             (void)t.TransformPoint({1, 1, 1});
             t.SetLocalScale({2, 2, 2});
         }},
    };
    // An ordinary point, one of signed zeros, and one with infinities and a value below the
    // smallest normal float. The last two expose shortcuts that agree only for everyday numbers.
    const std::vector<Vector3> points{{1.25f, -3.5f, 0.75f}, {-0.0f, 0.0f, -0.0f}, {inf, -inf, 1e-42f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Transform& top = world.CreateObject("Top").transform();
        Transform& zone = world.CreateObject("Zone", &top).transform();
        // With a plain top the walk adds 0 to this -0 and gets +0. Passing the top level by
        // without that addition would leave the sign bit set.
        zone.SetLocalPosition({-0.0f, 0.62f, 0.55f});  // a -0 that reaches the top level
        zone.SetLocalScale({0.05f, 1, 1});
        Transform& popup = world.CreateObject("Popup", &zone).transform();
        popup.SetLocalRotation(Quaternion::Euler(0, 180, 0));
        popup.SetLocalScale({0.004f, 0.004f, 0.004f});
        Transform& deep = world.CreateObject("Deep", &popup).transform();
        c.top(top);
        // Taken by value because the glide below moves the point on; the list itself must stay the
        // same for the remaining cases.
        for (Vector3 point : points) {
            for (Transform* t : {&top, &zone, &popup, &deep}) {
                SCOPED_TRACE(t->gameObject().name());
                EXPECT_EQ(Bits(t->TransformPoint(point)), Bits(WalkPoint(t, point)));
                EXPECT_EQ(Bits(t->InverseTransformPoint(point)), Bits(WalkInverse(*t, point)));
            }
            // A glide as the pop-ups make: written in the world, read back, written again.
            for (int step = 0; step < 3; ++step) {
                popup.SetPosition(point);
                EXPECT_EQ(Bits(popup.LocalPosition()), Bits(WalkInverse(zone, point)));
                ExpectFresh(popup, "glide");
                ExpectFresh(deep, "glide");
                // Each new target is built from the position read back, so any rounding in the
                // write and the read feeds into the next round, as it does in a real glide.
                point = popup.Position() + Vector3{0, 0.01f, 0};
            }
        }
    }
}

}  // namespace
