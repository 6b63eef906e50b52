// The broad phase starts each step from the last step's order: bodies passing each other, joining
// and leaving must still give exactly the pairs that overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

TEST(SweepOrder, BodiesPassingJoiningAndLeavingGiveTheOverlappingPairs) {
    World world;
    world.SetFixedDeltaTime(0.02f);
    struct Ball {
        GameObject* object;
        float speed;
    };
    std::vector<Ball> balls;
    auto add = [&](float x, float speed) {
        GameObject& o = world.CreateObject("ball");
        o.transform().SetPosition({x, 0, 0});
        o.AddComponent<SphereCollider>().radius = 0.3f;
        o.AddComponent<Rigidbody>().isKinematic = true;
        balls.push_back({&o, speed});
    };
    for (int i = 0; i < 40; ++i) add(-4.0f + 0.2f * static_cast<float>(i), i % 2 ? 3.0f : -2.0f);
    int checked = 0;
    for (int step = 0; step < 200; ++step) {
        for (Ball& b : balls) {
            Vector3 p = b.object->transform().Position();
            if (std::abs(p.x) > 4.0f) b.speed = p.x > 0 ? -std::abs(b.speed) : std::abs(b.speed);
            b.object->transform().SetPosition({p.x + b.speed * 0.02f, 0, 0});
        }
        if (step % 25 == 10) add(static_cast<float>(step % 7) - 3.0f, 1.5f);
        if (step % 30 == 20 && balls.size() > 5) {
            world.DestroyImmediate(*balls[3].object);
            balls.erase(balls.begin() + 3);
        }
        world.Step(0.02f);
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
        if (touching) continue;
        ASSERT_EQ(Physics::Of(world).ContactCount(), overlapping) << "step " << step;
        ++checked;
    }
    EXPECT_GT(checked, 100) << "too few steps without a touching pair to tell";
}

}  // namespace
