// Cost of the per-frame tween pass with many live tweens (endless yo-yo loops, so none ends).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

namespace {

enum class Mix { LocalAxis, WorldMove, Scale, Rotation, Everything };

void TweenPass(benchmark::State& state, Mix mix) {
    const int count = static_cast<int>(state.range(0));
    World world;
    TweenManager& tweens = Tweens::Of(world);
    for (int i = 0; i < count; ++i) {
        Transform& t = world.CreateObject("o").transform();
        t.SetLocalPosition({static_cast<float>(i % 17), 0.0f, 0.0f});
        int kind = mix == Mix::Everything ? i % 4 : static_cast<int>(mix);
        Tween tween;
        switch (kind) {
            case 0:
                tween = Tweens::MoveLocalX(t, 200.0f, 2.0f);
                break;
            case 1:
                tween = Tweens::Move(t, {1, 2, 3}, 1.5f);
                break;
            case 2:
                tween = Tweens::Scale(t, {2, 2, 2}, 0.5f);
                break;
            default:
                tween = Tweens::Rotate(t, Quaternion::Euler(0, 170, 30), 1.0f);
                break;
        }
        tween.SetLoops(-1, LoopType::Yoyo).SetEase(static_cast<Ease>(i % 32));
    }
    tweens.Step(1.0f / 60.0f);  // start values taken
    for (auto _ : state) {
        tweens.Step(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Pop-ups as the money zone makes them: a world-height glide on an object two levels down, a few
// dozen started each frame and as many finishing, so the live set churns every pass.
void PopUpChurn(benchmark::State& state) {
    const int perFrame = static_cast<int>(state.range(0));
    constexpr float kFrame = 1.0f / 60.0f, kGlide = 1.0f;
    World world;
    TweenManager& tweens = Tweens::Of(world);
    Transform& root = world.CreateObject("canvas").transform();
    root.SetLocalPosition({3, 1, 0});
    Transform& layer = world.CreateObject("layer").transform();
    layer.SetParent(&root);
    layer.SetLocalScale({0.5f, 0.5f, 1});
    // A ring of targets reused in turn, long enough that each one's glide has ended before reuse.
    std::vector<Transform*> ring;
    const int ringSize = perFrame * 70;
    for (int i = 0; i < ringSize; ++i) {
        Transform& t = world.CreateObject("pop").transform();
        t.SetParent(&layer);
        ring.push_back(&t);
    }
    int next = 0;
    int finished = 0;
    auto frame = [&] {
        for (int i = 0; i < perFrame; ++i) {
            Transform& t = *ring[next];
            next = (next + 1) % ringSize;
            t.SetLocalPosition({static_cast<float>(i), 10.0f, 0.0f});
            Tweens::MoveY(t, 2.0f, kGlide).OnComplete([&finished] { ++finished; });
        }
        tweens.Step(kFrame);
    };
    for (int i = 0; i < 70; ++i) frame();  // the live set at its steady size
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["live"] = static_cast<double>(tweens.ActiveCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tweens.ActiveCount()));
}

}  // namespace

BENCHMARK(PopUpChurn)->Arg(60);
BENCHMARK_CAPTURE(TweenPass, LocalAxis, Mix::LocalAxis)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, WorldMove, Mix::WorldMove)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Scale, Mix::Scale)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Rotation, Mix::Rotation)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Everything, Mix::Everything)->Arg(10000)->Arg(100000);
