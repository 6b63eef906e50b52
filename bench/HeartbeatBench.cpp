// The feeding game's heartbeat, headless: how fast an hour of play runs (ten balls, a tap every half
// second, every save written to a real folder), what one frame costs per ball, and that the
// pop-ups made per credit and per bite leave the number of live objects bounded.
//
// The data folder is a fresh folder under MUNCH_BENCH_DATA_DIR when set (e.g. /dev/shm to take the
// disk out of the figure), else under the system temp folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/HeadlessRun.h"
#include "engine/AtomicFile.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/EnhancementsController.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"

namespace {

using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

constexpr float kFrame = 1.0f / 60.0f;

// A data folder of its own for the run, pointed at as the persistent data folder while alive.
class DataFolder {
public:
    DataFolder() : previous_(engine::PersistentDataPath()) {
        const char* base = std::getenv("MUNCH_BENCH_DATA_DIR");
        std::filesystem::path root =
            base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::random_device rd;
        path_ = root / ("munch-heartbeat-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        engine::SetPersistentDataPath(path_.string() + "/");
        engine::Preferences::Reload();
    }
    ~DataFolder() {
        engine::SetPersistentDataPath(previous_);
        engine::Preferences::Reload();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::string previous_;
    std::filesystem::path path_;
};

// Counts save-file writes.
struct WriteCounter {
    static inline long writes = 0;
    WriteCounter() {
        writes = 0;
        engine::SetFileWrittenHook([](const std::string&) { ++writes; });
    }
    ~WriteCounter() { engine::SetFileWrittenHook({}); }
};

// The feeding scene with `balls` balls from the start (the ball upgrade's stored level) and a
// quiet log.
struct Feeding {
    DataFolder data;
    engine::LogCapture quiet;
    std::unique_ptr<engine::World> world;
    MergeableController* pace = nullptr;

    explicit Feeding(int balls) {
        GameData record;
        record.AddMergable = std::min(balls, 10);
        SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName);
        engine::Random::InitState(12345);
        engine::Input::Reset();
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        world->LoadScene(app::DefaultAssetsDir() + "/scenes/Feeding.json");
        pace = world->FindObjectOfType<MergeableController>(true);
        world->Step(kFrame);  // the upgrades create their balls before the first frame
        if (balls > 10) pace->CreateNewMergeable(balls - 10);
    }
};

// One hour of play per iteration: ten balls, a tap every half second.
void BM_HourOfPlay(benchmark::State& state) {
    Feeding game(10);
    WriteCounter counter;
    size_t maxObjects = 0, maxTweens = 0;
    const size_t startObjects = game.world->ObjectCount();
    const auto frames = static_cast<long>(3600 * 60);
    double wall = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        for (long f = 0; f < frames; ++f) {
            if (f % 30 == 0) game.pace->Clicking();
            game.world->Step(kFrame);
            maxObjects = std::max(maxObjects, game.world->ObjectCount());
            maxTweens = std::max(maxTweens, engine::Tweens::Of(*game.world).ActiveCount());
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double hours = static_cast<double>(state.iterations());
    state.counters["wall_s_per_hour"] = wall / hours;
    state.counters["game_s_per_wall_s"] = 3600.0 * hours / wall;
    state.counters["saves_per_hour"] = static_cast<double>(WriteCounter::writes) / hours;
    state.counters["objects_start"] = static_cast<double>(startObjects);
    state.counters["objects_max"] = static_cast<double>(maxObjects);
    state.counters["objects_end"] = static_cast<double>(game.world->ObjectCount());
    state.counters["tweens_max"] = static_cast<double>(maxTweens);
}
BENCHMARK(BM_HourOfPlay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the feeding scene with N balls; ns_per_ball is the frame's cost divided by N.
void BM_FrameWithBalls(benchmark::State& state) {
    const int balls = static_cast<int>(state.range(0));
    Feeding game(balls);
    game.world->Step(kFrame);
    for (int i = 0; i < 120; ++i) game.world->Step(kFrame);  // balls spread, pop-ups in flight
    for (auto _ : state) game.world->Step(kFrame);
    state.counters["ns_per_ball"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * balls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithBalls)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
