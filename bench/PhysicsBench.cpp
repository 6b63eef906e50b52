// Physics step costs with one trigger zone: n balls crossing it as in the game (static spheres moved
// by their transforms, all on one short stretch of x), and n kinematic bodies spread on a grid.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// Back and forth along x between -1.5 and 1.5, like the game's balls.
class Shuttle : public Behaviour {
public:
    float direction = 1;
    void OnFrame() override {
        Vector3 p = transform().Position();
        if (p.x > 1.5f) direction = -1;
        if (p.x < -1.5f) direction = 1;
        transform().SetPosition(p + Vector3{direction * 2.0f * kDt, 0, 0});
    }
};
MUNCH_REGISTER(Shuttle);

class EntryCounter : public Behaviour {
public:
    long entries = 0;
    void OnTriggerEnter(Collider&) override { ++entries; }
};
MUNCH_REGISTER(EntryCounter);

GameObject& MakeZone(World& world) {
    GameObject& zone = world.CreateObject("zone");
    auto& box = zone.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {0.5f, 1, 1};
    zone.AddComponent<EntryCounter>();
    return zone;
}

void Report(benchmark::State& state, World& world, long entries, int n) {
    state.counters["ns_per_collider"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["contacts"] = static_cast<double>(Physics::Of(world).ContactCount());
    state.counters["entries_per_step"] =
        static_cast<double>(entries) / static_cast<double>(state.iterations());
}

// The game's scene: balls without rigid bodies share the zone's stretch of x, so nearly all of
// them overlap each other; static pairs must cost nothing.
void BallsCrossingTheZone(benchmark::State& state) {
    World world;
    world.SetFixedDeltaTime(kDt);
    auto& counter = *MakeZone(world).GetComponent<EntryCounter>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject& ball = world.CreateObject("ball");
        ball.transform().SetPosition(
            {-1.5f + 3.0f * static_cast<float>(i) / static_cast<float>(std::max(1, n - 1)), 0, 0});
        ball.AddComponent<SphereCollider>().radius = 0.1f;
        ball.AddComponent<Shuttle>().direction = i % 2 ? 1.0f : -1.0f;
    }
    world.Step(kDt);
    long before = counter.entries;
    for (auto _ : state) world.Step(kDt);
    Report(state, world, counter.entries - before, n);
}
BENCHMARK(BallsCrossingTheZone)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Bodies pair with each other as well: the sweep has to keep that near linear when they are apart.
void KinematicBodiesOnAGrid(benchmark::State& state) {
    World world;
    world.SetFixedDeltaTime(kDt);
    auto& counter = *MakeZone(world).GetComponent<EntryCounter>();
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) {
        GameObject& ball = world.CreateObject("body");
        ball.transform().SetPosition(
            {2.0f * static_cast<float>(i % side), 0, 2.0f * static_cast<float>(i / side)});
        ball.AddComponent<SphereCollider>().radius = 0.5f;
        auto& body = ball.AddComponent<Rigidbody>();
        body.isKinematic = true;
    }
    world.Step(kDt);
    long before = counter.entries;
    for (auto _ : state) world.Step(kDt);
    Report(state, world, counter.entries - before, n);
}
BENCHMARK(KinematicBodiesOnAGrid)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
