// The broad phase starts each step from the last step's order: bodies passing each other, joining
// and leaving must still give exactly the pairs that overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

TEST(SweepOrder, BodiesPassingJoiningAndLeavingGiveTheOverlappingPairs) {
    World world;
    world.SetFixedDeltaTime(0.02f);
    // The object pointer is kept beside the speed because the test moves each ball by hand; a ball
    // leaves this list in the same step in which its object is destroyed.
    struct Ball {
        GameObject* object;
        float speed;
    };
    std::vector<Ball> balls;
    // Kinematic bodies go just where the test puts them. A simulated body would be pushed apart on
    // contact, and the count worked out below from the positions would no longer describe what the
    // step saw.
    auto add = [&](float x, float speed) {
        GameObject& o = world.CreateObject("ball");
        o.transform().SetPosition({x, 0, 0});
        o.AddComponent<SphereCollider>().radius = 0.3f;
        o.AddComponent<Rigidbody>().isKinematic = true;
        balls.push_back({&o, speed});
    };
    // Forty balls start 0.2 apart from -4 to 3.8. Odd ones move right at 3 and even ones left at
    // 2, so neighbours cross at once and the order along x keeps changing.
    for (int i = 0; i < 40; ++i) add(-4.0f + 0.2f * static_cast<float>(i), i % 2 ? 3.0f : -2.0f);
    int checked = 0;
    for (int step = 0; step < 200; ++step) {
        for (Ball& b : balls) {
            Vector3 p = b.object->transform().Position();
            // The sign is set from the side the ball is on, not flipped. A ball still beyond 4
            // after a slower step back would otherwise be turned outwards again and leave the
            // crowd.
            if (std::abs(p.x) > 4.0f) b.speed = p.x > 0 ? -std::abs(b.speed) : std::abs(b.speed);
            b.object->transform().SetPosition({p.x + b.speed * 0.02f, 0, 0});
        }
        // Joins happen at steps 10, 35, 60 and so on, at varying places inside the crowd: step 10
        // gives 3 - 3 = 0, step 35 gives -3, step 60 gives 1.
        if (step % 25 == 10) add(static_cast<float>(step % 7) - 3.0f, 1.5f);
        if (step % 30 == 20 && balls.size() > 5) {
            // The object is destroyed first, because the list entry holds the pointer needed to
            // reach it. Index 3 is among the oldest balls, so the leaver comes from the remembered
            // order and not from its newest end.
            world.DestroyImmediate(*balls[3].object);
            balls.erase(balls.begin() + 3);
        }
        world.Step(0.02f);
        // Brute force over all pairs is the reference. Two radii of 0.3 meet at a distance of 0.6,
        // and since y and z stay 0 the distance along x is the whole distance.
        size_t overlapping = 0;
        bool touching = false;  // a pair just touching: either answer is fair
        for (size_t i = 0; i < balls.size(); ++i)
            for (size_t j = i + 1; j < balls.size(); ++j) {
                float d = std::abs(balls[i].object->transform().Position().x -
                                   balls[j].object->transform().Position().x);
                if (d <= 0.6f - 1e-4f)
                    ++overlapping;
                else if (d < 0.6f + 1e-4f)
                    touching = true;
            }
        // Only the comparison is skipped. The world has already stepped, so the order carried into
        // the next step is still put to use.
        if (touching) continue;
        ASSERT_EQ(Physics::Of(world).ContactCount(), overlapping) << "step " << step;
        ++checked;
    }
    // Guards against a run in which nearly every step was skipped and the test passed without
    // comparing anything.
    EXPECT_GT(checked, 100) << "too few steps without a touching pair to tell";
}

// Writes every report as "<id> <event> <other id>".
std::vector<std::string> g_reports;
// Turns both trigger and collision callbacks into one list of lines, so that their order across
// different objects can be compared as well as their content.
class Reporter : public Behaviour {
public:
    int id = -1;
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }
    void OnCollisionEnter(const Collision& c) override { Note("hit", c.collider()); }
    void OnCollisionExit(const Collision& c) override { Note("unhit", c.collider()); }

private:
    // The other collider's object must carry a Reporter too, since the result is used without a
    // check. The add helper of the test below gives one to each object it makes.
    void Note(const char* what, const Collider& other) {
        g_reports.push_back(std::to_string(id) + " " + what + " " +
                            std::to_string(other.GetComponent<Reporter>()->id));
    }
};

// Static balls, triggers and kinematic bodies wander on a grid of eighths along x, so that no two
// ever just touch. Bodies join past the point where the broad phase stops testing each active
// collider against all the others and starts sweeping, then leave again: every step's reports must
// be exactly those of the overlaps, exits before enters, pairs in the order their colliders were
// made, the earlier collider's side first.
TEST(SweepOrder, ReportsAreTheSameWithAFewOrManyActiveColliders) {
    World world;
    world.SetFixedDeltaTime(0.02f);
    // The list is shared by the whole file, so lines left from an earlier run must go before the
    // first comparison.
    g_reports.clear();
    enum class Kind { Static, Trigger, Body };
    struct Entry {
        GameObject* object;
        Kind kind;
        // Eighths are exact in binary, so the positions carry no rounding. Four cells are 0.5 and
        // overlap, five are 0.625 and do not; nothing lands on the limit of 0.6.
        int cell;  // x in eighths
        bool gone = false;
    };
    std::vector<Entry> all;
    uint32_t seed = 12345;
    auto next = [&] {
        // A fixed seed makes each run the same. Unsigned overflow wraps by definition, and the
        // upper half is returned because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    auto add = [&](Kind kind, int cell) {
        GameObject& o = world.CreateObject("o");
        o.transform().SetPosition({static_cast<float>(cell) / 8.0f, 0, 0});
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = 0.3f;
        sphere.isTrigger = kind == Kind::Trigger;
        if (kind == Kind::Body) o.AddComponent<Rigidbody>().isKinematic = true;
        // The id is the index the entry is about to get, so it must be read before the push.
        // Entries are marked gone instead of erased, which keeps ids and indices equal throughout.
        o.AddComponent<Reporter>().id = static_cast<int>(all.size());
        all.push_back({&o, kind, cell});
    };
    for (int i = 0; i < 30; ++i) add(Kind::Static, static_cast<int>(next() % 64) - 32);
    // These three take indices 30 to 32, so the bodies joining at step 30 begin at 33, the index
    // that the parking and destroying loops below rely on.
    add(Kind::Trigger, 0);  // the three start overlapping in a row
    add(Kind::Trigger, 4);
    add(Kind::Body, 8);

    using Pair = std::pair<size_t, size_t>;
    std::set<Pair> touching;  // i < j
    // Because i is below j and the set is sorted, walking the result gives pairs in the order the
    // colliders were made, which is the order the reports must have.
    auto overlaps = [&] {
        std::set<Pair> now;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                if (all[i].gone || all[j].gone) continue;
                // Two static colliders never report each other, even where they overlap.
                if (all[i].kind == Kind::Static && all[j].kind == Kind::Static) continue;
                if (std::abs(all[i].cell - all[j].cell) * 0.125f <= 0.6f) now.insert({i, j});
            }
        return now;
    };
    auto words = [&](const Pair& p, bool enter) {
        // One trigger in the pair is enough to make the reports trigger events for both sides.
        bool trigger = all[p.first].kind == Kind::Trigger || all[p.second].kind == Kind::Trigger;
        return std::string(trigger ? (enter ? "enter" : "exit") : (enter ? "hit" : "unhit"));
    };
    int reportsSeen = 0;
    for (int step = 0; step < 120; ++step) {
        if (step == 30)
            for (int k = 0; k < 10; ++k) add(Kind::Body, static_cast<int>(next() % 64) - 32);
        for (size_t i = 0; i < all.size(); ++i) {
            Entry& e = all[i];
            if (e.gone) continue;
            if (step >= 70 && i >= 33) {
                // Index 33 goes to cell 10640, and neighbours are 80 cells or 10 units apart. All
                // their exits are thus due at step 70, and destroying them at step 72 ends no
                // overlap that would need a report.
                e.cell = 8000 + static_cast<int>(i) * 80;  // parked far apart, then destroyed
            } else {
                e.cell += static_cast<int>(next() % 3) - 1;
                e.cell = std::clamp(e.cell, -40, 40);
            }
            e.object->transform().SetPosition({static_cast<float>(e.cell) / 8.0f, 0, 0});
        }
        if (step == 72)
            for (size_t i = 33; i < all.size(); ++i) {
                world.DestroyImmediate(*all[i].object);
                all[i].gone = true;
            }
        world.Step(0.02f);

        std::set<Pair> now = overlaps();
        std::vector<std::string> expected;
        // Pairs that ended are written before pairs that began, and both sides of a pair stand
        // next to each other, lower index first. Changing these loops changes the order the test
        // demands.
        for (const Pair& p : touching)
            if (!now.count(p)) {
                expected.push_back(std::to_string(p.first) + " " + words(p, false) + " " +
                                   std::to_string(p.second));
                expected.push_back(std::to_string(p.second) + " " + words(p, false) + " " +
                                   std::to_string(p.first));
            }
        for (const Pair& p : now)
            if (!touching.count(p)) {
                expected.push_back(std::to_string(p.first) + " " + words(p, true) + " " +
                                   std::to_string(p.second));
                expected.push_back(std::to_string(p.second) + " " + words(p, true) + " " +
                                   std::to_string(p.first));
            }
        reportsSeen += static_cast<int>(expected.size());
        // The exchange empties the list for the next step while handing over this step's lines.
        // Comparing whole vectors checks order and duplicates too.
        ASSERT_EQ(std::exchange(g_reports, {}), expected) << "step " << step;
        touching = std::move(now);
    }
    EXPECT_GT(reportsSeen, 100) << "too little happened to tell";
}

}  // namespace
