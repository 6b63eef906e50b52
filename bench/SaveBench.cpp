// The save stream and the save store: what one save and one load cost. The disk figures with and
// without flushing are the grounds for WriteFileAtomically not flushing (see engine/AtomicFile.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "game/persistence/Nrbf.h"
#include "game/persistence/SaveLoadManager.h"

namespace {

using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
namespace Nrbf = ZPEngine::Scripts::Managers::Helpers::Nrbf;

// A player some hours in: bench/save_mono.cs builds the same record.
GameData TypicalRecord() {
    GameData d;
    d.Level = 12;
    d.Coins = 15234.75f;
    d.Weight = 87.5f;
    d.HighScore = 3;
    d.SpeedUp = 9;
    d.InCome = 14;
    d.AddMergable = 4;
    d.LastActivatedItem = "Burger";
    d.UnlockedPlayers = std::vector<std::string>{"Default", "Chef"};
    d.UnlockedShopItems =
        std::vector<std::string>{"Apple", "Banana", "Donut", "Pizza", "Burger", "Cake", "IceCream", "Sushi"};
    return d;
}

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("munch-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_SaveEncode(benchmark::State& state) {
    const GameData d = TypicalRecord();
    std::string out;
    for (auto _ : state) {
        Nrbf::WriteTo(d, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_SaveEncode);

void BM_SaveDecode(benchmark::State& state) {
    const std::string bytes = Nrbf::Write(TypicalRecord());
    for (auto _ : state) {
        Nrbf::ReadResult r = Nrbf::Read(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveDecode);

// One whole save to disk: temporary file, write, optional flush, rename.
void BM_SaveToDisk(benchmark::State& state) {
    const auto sync = state.range(0) ? engine::FileSync::Data : engine::FileSync::None;
    TempFolder folder;
    const std::string path = (folder.path() / "ZP.dat").string();
    const GameData d = TypicalRecord();
    std::string error;
    for (auto _ : state) {
        if (!engine::WriteFileAtomically(path, Nrbf::Write(d), sync, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetLabel(state.range(0) ? "flushed" : "not flushed");
}
BENCHMARK(BM_SaveToDisk)->Arg(0)->Arg(1)->ArgName("flush")->UseRealTime();

// What the game pays per save and at start-up, through the store.
void BM_SaveStoreSaveAndLoad(benchmark::State& state) {
    TempFolder folder;
    const std::string previous = engine::PersistentDataPath();
    engine::SetPersistentDataPath(folder.path().string());
    const GameData d = TypicalRecord();
    for (auto _ : state) {
        SaveLoadManager::Save(d, "ZP.dat", SaveLoadManager::DefaultFolderName);
        auto loaded = SaveLoadManager::Load("ZP.dat", SaveLoadManager::DefaultFolderName);
        benchmark::DoNotOptimize(loaded);
    }
    engine::SetPersistentDataPath(previous);
}
BENCHMARK(BM_SaveStoreSaveAndLoad)->UseRealTime();

}  // namespace
