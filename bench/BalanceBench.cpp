// The balance lab's throughput: player-hours of the feeding game per second of wall time, on one core
// and on every core (aim: 1 000 player-hours within 60 s on 15 cores, and at least 0.8 x cores x the
// one-core rate). Each player keeps its saves in memory, as every balance run does.
#include <benchmark/benchmark.h>

#include <sstream>
#include <thread>

#include "app/Balance.h"

namespace {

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
    for (auto _ : state) {
        std::ostringstream out, err;
        if (app::RunBalance(options, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    state.counters["threads"] = threads;
    state.counters["player_hours_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * options.players, benchmark::Counter::kIsRate);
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
