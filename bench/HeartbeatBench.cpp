// The feeding game's heartbeat, headless: how fast an hour of play runs (ten balls, a tap every half
// second, every save made: written to a real folder, or kept in memory), what one frame costs per
// ball, and that the pop-ups made per credit and per bite leave the number of live objects bounded.
//
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/flow/Screens.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "game/persistence/SaveMedium.h"

namespace {

using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::MemorySaveMedium;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
using ZPEngine::Scripts::Managers::Helpers::UseSaveMedium;

constexpr float kFrame = 1.0f / 60.0f;

// A data folder of its own for the run, pointed at as the persistent data folder while alive: on
// the disk (the system temp folder), or in /dev/shm for the preferences of a run whose saves are
// kept in memory.
class DataFolder {
public:
    explicit DataFolder(bool inMemory) : previous_(engine::PersistentDataPath()) {
        std::error_code ec;
        std::filesystem::path root = inMemory && std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::random_device rd;
        path_ = root / ("munch-heartbeat-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        engine::SetPersistentDataPath(path_.string());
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

// Counts file writes (the save file's) and pop-ups made.
struct WriteCounter {
    static inline long writes = 0;
    WriteCounter() {
        writes = 0;
        engine::SetFileWrittenHook([](const std::string&) { ++writes; });
    }
    ~WriteCounter() { engine::SetFileWrittenHook({}); }
};

// The feeding scene as shipped, started (upgrade panel shown), with `balls` balls from the start:
// the ball upgrade's stored level gives up to ten, more are made by the pace controller.
struct Feeding {
    DataFolder data;
    engine::LogCapture quiet;
    std::unique_ptr<engine::World> world;
    MergeableController* pace = nullptr;

    // With saves in memory the save file is encoded as for the disk, every save, and kept in the
    // world's memory medium: the figure is the game's own work, and the hour on disk adds to it
    // only the file replaces.
    std::shared_ptr<MemorySaveMedium> memory;

    Feeding(int balls, bool inMemory) : data(inMemory) {
        engine::Resources::SetRoot(app::DefaultAssetsDir());
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        if (inMemory) UseSaveMedium(*world, memory = std::make_shared<MemorySaveMedium>());
        GameData record;
        record.AddMergable = std::min(balls, 10);
        SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName);
        engine::Random::InitState(12345);  // the world's own generator
        world->LoadScene(app::DefaultAssetsDir() + "/scenes/Feeding.json");
        pace = world->FindObjectOfType<MergeableController>(true);
        world->Step(kFrame);  // the upgrades make their balls before the first frame
        if (auto* loadout = world->FindObjectOfType<LoadoutState>(true)) loadout->StartGame();
        if (balls > 10) pace->CreateNewMergeable(balls - 10);
    }
    void Show(const char* path, bool shown) {
        if (engine::GameObject* o = world->Find(path)) o->SetActive(shown);
    }
};

size_t CountPopups(const engine::World& world) {
    return world.FindObjectsOfType<MoneyParticle>().size();
}

// One hour of play per iteration: ten balls, a tap every half second, every save made.
// Arguments: saves in memory (1) or written to the disk (0); the bag (the shop grid) open (1) or
// closed (0).
void BM_HourOfPlay(benchmark::State& state) {
    const bool inMemory = state.range(0) != 0;
    Feeding game(10, inMemory);
    // The scene starts with the bag closed: the open-bag figure opens it, as BAG does.
    game.Show("Canvas/Hud/ShopPanel", state.range(1) != 0);
    WriteCounter counter;
    const long savesBefore = game.memory ? game.memory->Replaces() : 0;
    size_t maxObjects = 0, maxTweens = 0, maxPopups = 0;
    const size_t startObjects = game.world->ObjectCount();
    const auto frames = static_cast<long>(3600 * 60);
    double wall = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        double census = 0;  // the bench's own once-a-second count of pop-ups, a search of the world
        for (long f = 0; f < frames; ++f) {
            if (f % 30 == 0) game.pace->Clicking();
            game.world->Step(kFrame);
            maxObjects = std::max(maxObjects, game.world->ObjectCount());
            if (f % 60 == 0) {
                auto counting = std::chrono::steady_clock::now();
                maxTweens = std::max(maxTweens, engine::Tweens::Of(*game.world).ActiveCount());
                maxPopups = std::max(maxPopups, CountPopups(*game.world));
                census += std::chrono::duration<double>(std::chrono::steady_clock::now() - counting).count();
            }
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() - census;
    }
    const double hours = static_cast<double>(state.iterations());
    state.counters["wall_s_per_hour"] = wall / hours;
    state.counters["game_s_per_wall_s"] = 3600.0 * hours / wall;
    const long saves = game.memory ? game.memory->Replaces() - savesBefore : WriteCounter::writes;
    state.counters["saves_per_hour"] = static_cast<double>(saves) / hours;
    state.counters["objects_start"] = static_cast<double>(startObjects);
    state.counters["objects_max"] = static_cast<double>(maxObjects);
    state.counters["objects_end"] = static_cast<double>(game.world->ObjectCount());
    state.counters["popups_max"] = static_cast<double>(maxPopups);
    state.counters["tweens_max"] = static_cast<double>(maxTweens);
}
BENCHMARK(BM_HourOfPlay)
    ->ArgNames({"memory", "bag"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame of the feeding scene with N balls; ns_per_ball is the frame's cost divided by N. With
// the money zone (zone 1) every ball that crosses it credits, saves and makes a pop-up; without it
// (zone 0) a frame is the balls' motion and the physics alone. Saves are kept in memory.
void BM_FrameWithBalls(benchmark::State& state) {
    const int balls = static_cast<int>(state.range(0));
    Feeding game(balls, true);
    if (state.range(1) == 0) game.Show("Game/MoneyZone", false);
    for (int i = 0; i < 120; ++i) game.world->Step(kFrame);  // balls spread, pop-ups in flight
    const long savesBefore = game.memory->Replaces();
    for (auto _ : state) game.world->Step(kFrame);
    state.counters["ns_per_ball"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * balls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["saves_per_frame"] = static_cast<double>(game.memory->Replaces() - savesBefore) /
                                        static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWithBalls)
    ->ArgNames({"balls", "zone"})
    ->ArgsProduct({{1, 10, 100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
