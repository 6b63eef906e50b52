// The `munch balance` subcommand: its options and their checks, before anything runs.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <ostream>

#include "app/Balance.h"

namespace app {

// Declares the `balance` command line and turns what was typed into either a simulation or a merge
// of CSV folders. The parse writes straight into the fields of one shared State, so the order is
// fixed: add the subcommand, let the app parse, then run. Options with a grammar of their own stay
// as text until the run, where a bad one ends with a line on `err` and exit code 2.
struct BalanceCommand::State {
    CLI::App* command = nullptr;
    CLI::App* merge = nullptr;
    BalanceOptions options;
    std::vector<std::string> sets;
    std::string sweep;
    std::string shard;
    std::vector<std::string> mergeDirs;
    std::string mergeCsv, mergeReport;
};

// A default-made command has no state and counts as not parsed.
bool BalanceCommand::parsed() const {
    return state && state->command->parsed();
}

BalanceCommand AddBalanceCommand(CLI::App& cli) {
    // CLI11 holds references to the fields bound below until the parse, so State lives on the
    // heap: returning or copying the command copies the pointer and leaves those addresses valid.
    BalanceCommand c{std::make_shared<BalanceCommand::State>()};
    BalanceCommand::State& s = *c.state;
    s.command =
        cli.add_subcommand("balance", "Simulated players on the feeding scene: when each thing is bought");
    CLI::App* b = s.command;
    b->add_option("--minutes", s.options.minutes, "Minutes of play per player (default 60)")
        ->check(CLI::PositiveNumber);
    b->add_option("--players", s.options.players, "Players per strategy, each with its own seed (default 10)")
        ->check(CLI::Range(1, 100000));
    b->add_option("--strategy", s.options.strategies,
                  "idle, casual, eager or a headless script FILE (repeatable)");
    b->add_option("--seed", s.options.seed, "Seed the players' seeds come from (default 1)");
    b->add_option("--set", s.sets, "PATH=VALUE: a designer value for the run (repeatable)");
    b->add_option("--sweep", s.sweep, "PATH=FROM:TO:STEP: one run for each value of the grid");
    b->add_option("--shard", s.shard, "I/N: play only the I-th of N shares of the players");
    b->add_option("--jobs", s.options.jobs, "Threads (default: every core)")->check(CLI::Range(1, 1024));
    b->add_option("--csv", s.options.csvDir, "Folder for the CSV timelines");
    b->add_option("--report", s.options.reportFile, "HTML page with the charts");
    s.merge =
        b->add_subcommand("merge", "Merge the CSV folders of shards and print the table of the whole run");
    s.merge->add_option("DIR", s.mergeDirs, "CSV folders of the shards")
        ->required()
        ->check(CLI::ExistingDirectory);
    s.merge->add_option("--csv", s.mergeCsv, "Folder for the merged CSV");
    s.merge->add_option("--report", s.mergeReport, "HTML page with the charts");
    return c;
}

int RunBalanceCommand(const BalanceCommand& command, const std::string& assetsDir, std::ostream& out,
                      std::ostream& err) {
    BalanceCommand::State& s = *command.state;
    // Merge is checked first because parsing it marks its parent `balance` as parsed too.
    if (s.merge->parsed()) return MergeBalance(s.mergeDirs, s.mergeCsv, s.mergeReport, out, err);
    // A copy, because the loop below appends to `sets`: a second call on the shared State would
    // otherwise apply each override twice.
    BalanceOptions options = s.options;
    options.assetsDir = assetsDir;
    for (const std::string& text : s.sets) {
        SceneOverride set;
        if (!ParseOverride(text, set)) {
            err << "munch: --set takes PATH=VALUE, not " << text << "\n";
            return 2;
        }
        options.sets.push_back(set);
    }
    if (!s.sweep.empty()) {
        Sweep sweep;
        std::string why;
        if (!ParseSweep(s.sweep, sweep, why)) {
            err << "munch: " << why << "\n";
            return 2;
        }
        options.sweep = sweep;
    }
    // Without --shard the defaults of 1/1 stand, which is the whole run.
    if (!s.shard.empty() && !ParseShard(s.shard, options.shardIndex, options.shardCount)) {
        err << "munch: --shard takes I/N with 1 <= I <= N, not " << s.shard << "\n";
        return 2;
    }
    // Both tests are needed: a caller may pass another stream as `err` while the process still has
    // a terminal.
    options.progress = ::isatty(STDERR_FILENO) != 0 && &err == &std::cerr;
    return RunBalance(options, out, err);
}

}  // namespace app
