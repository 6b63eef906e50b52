// The balance lab's throughput: player-hours of the feeding game per second of wall time, on one core
// and on every core (aim: 1 000 player-hours within 60 s on 15 cores, and at least 0.8 x cores x the
// one-core rate). Each player keeps its saves in memory, as every balance run does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>
#include <thread>
#include <vector>

#include "app/Balance.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BalancePlayerHours(benchmark::State& state) {
    const int threads = state.range(0) > 0
                            ? static_cast<int>(state.range(0))
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app::BalanceOptions options;
    options.minutes = 60;
    options.strategies = {"casual"};
    // Four players a thread, as a real run has more players than cores: each thread takes the next
    // player when it is done, so the run's end waits on one player's tail, not on every thread's.
    constexpr int kPlayersPerThread = 4;
    options.players = threads * kPlayersPerThread;
    options.jobs = threads;
    // The best of three runs: on a shared machine a run that loses a core to another process says
    // more about that process than about the lab. The CPU time tells the two apart: the lab's own
    // cost per player-hour, and how many cores the best run had.
    constexpr int kRounds = 3;
    double bestWall = 0, bestCpu = 0;
    std::vector<double> cpus, walls;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::ostringstream out, err;
            const double cpu0 = ProcessCpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            if (app::RunBalance(options, out, err) != 0) state.SkipWithError(err.str().c_str());
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            const double cpu = ProcessCpuSeconds() - cpu0;
            cpus.push_back(cpu);
            walls.push_back(wall);
            if (bestWall == 0 || wall < bestWall) bestWall = wall, bestCpu = cpu;
        }
    }
    // The cost per player-hour is the median run's, not the fastest's: one core's speed swings
    // between runs far more than the average over every core does, so a best pick would favour the
    // one-thread run and show a cost growing with the threads that the lab does not have.
    // For the same reason the rate that thread counts are compared by is the median run's too.
    std::sort(cpus.begin(), cpus.end());
    std::sort(walls.begin(), walls.end());
    const double medianCpu = cpus.empty() ? 0 : cpus[cpus.size() / 2];
    const double medianWall = walls.empty() ? 0 : walls[walls.size() / 2];
    const double playerHours = options.players * options.minutes / 60;
    state.counters["threads"] = threads;
    state.counters["player_hours_per_s"] = playerHours / bestWall;
    state.counters["median_player_hours_per_s"] = medianWall > 0 ? playerHours / medianWall : 0;
    state.counters["cpu_s_per_player_hour"] = medianCpu / playerHours;
    state.counters["cores_busy"] = bestCpu / bestWall;
}
// 0: every core; 2, 4 and 8 show how the rate grows with the threads.
BENCHMARK(BalancePlayerHours)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
