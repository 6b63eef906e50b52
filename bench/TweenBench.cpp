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

}  // namespace

BENCHMARK_CAPTURE(TweenPass, LocalAxis, Mix::LocalAxis)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, WorldMove, Mix::WorldMove)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Scale, Mix::Scale)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Rotation, Mix::Rotation)->Arg(10000);
BENCHMARK_CAPTURE(TweenPass, Everything, Mix::Everything)->Arg(10000)->Arg(100000);
