// Frame loop costs: every-frame callbacks, a routine resumed every frame, cloning a template.
#include <benchmark/benchmark.h>

#include "engine/Registry.h"
#include "engine/World.h"

using namespace engine;

namespace {

class Ticker : public Behaviour {
public:
    int ticks = 0;
    void OnFrame() override { ++ticks; }
};
MUNCH_REGISTER(Ticker);

class Resumer : public Behaviour {
public:
    int resumes = 0;
    Routine Loop() {
        // The loop has no exit, so a started routine stays alive for the whole run and its count
        // rises by one per resumption.
        for (;;) {
            ++resumes;
            co_await NextFrame();
        }
    }
};
MUNCH_REGISTER(Resumer);

class Linked : public Behaviour {
public:
    float Speed = 1;
    Ref<GameObject> Other;
    std::vector<int> Values{1, 2, 3};
    // Hands the visitor three kinds of field: a plain number, a reference to another object and a
    // list that owns heap memory.
    void Fields(FieldVisitor& v) override {
        v("Speed", Speed);
        v("Other", Other);
        v("Values", Values);
    }
};
MUNCH_REGISTER(Linked);

void EveryFrameCallbacks(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("t").AddComponent<Ticker>();
    // One step runs untimed, so work done only on the objects' first step stays out of the figure.
    world.Step(1.0f / 60);
    for (auto _ : state) world.Step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
    // Rate plus invert gives elapsed time divided by the count: 10000 objects at 600 microseconds
    // a step come out as 60 ns each. The world's fixed cost per step is included.
    state.counters["ns_per_callback"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EveryFrameCallbacks)->Arg(10000)->Unit(benchmark::kMicrosecond);

void RoutineResumedEveryFrame(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto& r = world.CreateObject("r").AddComponent<Resumer>();
        r.StartRoutine(r.Loop());
    }
    for (auto _ : state) world.Step(1.0f / 60);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// With one routine the figure carries the whole cost of a step; with 1000 that cost is spread
// thin.
BENCHMARK(RoutineResumedEveryFrame)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Time per iteration: one clone of a 10-object hierarchy plus its destruction.
void CloneTenObjectTemplate(benchmark::State& state) {
    World world;
    GameObject& root = world.CreateObject("root");
    root.SetActive(false);
    GameObject* previous = &root;
    for (int i = 0; i < 9; ++i) {
        GameObject& child = world.CreateObject("child", &root.transform());
        // All nine children hang directly off the root, but their references form a chain: the
        // first points to the root, the second to the first child, and so on. Every reference
        // therefore stays inside the template.
        child.AddComponent<Linked>().Other = previous;
        previous = &child;
    }
    for (auto _ : state) {
        GameObject& copy = world.Instantiate(root);
        // Destroying the copy within the iteration keeps clones from piling up, so later
        // iterations meet a world of the same size.
        world.DestroyImmediate(copy);
    }
}
BENCHMARK(CloneTenObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
