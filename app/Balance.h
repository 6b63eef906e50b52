#pragma once
// The balance lab: simulated players on the feeding scene, each in a world of its own on its own
// thread, driven only through the buttons a player presses (the script verbs). It records when each
// food and upgrade level is bought, each sale, and money and weight over time, and reports the spread
// per strategy as a table, CSV timelines and an HTML page of charts.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace app {

// Designer values changed for a run: PATH=VALUE, where PATH is
//   OBJECT:Component.field   a field of the first component of that type on the object at that path
//                            from the scene's roots ("$Template/Child" for a template), e.g.
//                            Game/Upgrades/Income:Income.Price
//   food:ID.Field            a field of the shop's food with that id, e.g. food:banana.Price
// VALUE is read as JSON (40, 1.5, true, "text", [1, 2]); anything else is taken as a string.
struct SceneOverride {
    std::string path;
    std::string value;  // as given
};

struct Sweep {
    std::string path;
    double from = 0, to = 0, step = 1;
    std::vector<double> Values() const;
};

struct BalanceOptions {
    double minutes = 60;
    int players = 10;
    std::vector<std::string> strategies;  // idle, casual, eager or a script file; none: all three
    uint64_t seed = 1;
    std::vector<SceneOverride> sets;
    std::optional<Sweep> sweep;
    int shardIndex = 1, shardCount = 1;  // 1-based
    int jobs = 0;                        // 0: every core
    std::string csvDir;
    std::string reportFile;
    std::string assetsDir;
    bool progress = false;  // a progress bar on `err` (the caller checks it is a terminal)
};

// One thing that happened to a player, at a game time in seconds.
struct BalanceEvent {
    double time = 0;
    std::string kind;   // "food", "upgrade", "sale"
    std::string name;   // food id, upgrade kind; empty for a sale
    int level = 0;      // upgrade level reached
    double amount = 0;  // the price paid or the money a sale brought
};

struct BalanceSample {
    double time = 0;
    double money = 0, weight = 0;
    int foods = 0;  // foods owned
};

// One simulated player's run.
struct PlayerRun {
    int job = 0;       // place in the whole run's order (variant, strategy, player)
    int variant = 0;   // index of the swept value; 0 without a sweep
    double value = 0;  // the swept value
    std::string strategy;
    int player = 0;
    uint64_t seed = 0;
    std::vector<BalanceEvent> events;
    std::vector<BalanceSample> samples;
};

// What the table and the charts are made of: every player's run in job order, and what is needed to
// read them (the foods and upgrades of the scene, in scene order).
struct BalanceResult {
    double minutes = 60;
    std::string sweepPath;          // empty without a sweep
    std::vector<std::string> sets;  // "PATH=VALUE" of each --set, in order
    std::vector<std::string> strategies;
    std::vector<std::string> foods;  // ids, shop order, the first (owned from the start) included
    std::vector<std::pair<std::string, int>> upgrades;  // kind and top level
    std::vector<PlayerRun> runs;
};

// `munch balance`: returns the exit code; the table goes to `out`, problems (one line) to `err`.
int RunBalance(const BalanceOptions& options, std::ostream& out, std::ostream& err);

// `munch balance merge DIR...`: reads the CSV folders of shards, prints the table of the whole run
// and, with `outDir`, writes the merged CSV there; `reportFile` as for a run.
int MergeBalance(const std::vector<std::string>& dirs, const std::string& outDir,
                 const std::string& reportFile, std::ostream& out, std::ostream& err);

// The `balance` subcommand of the command line: added before the parse, run after it.
struct BalanceCommand {
    struct State;
    std::shared_ptr<State> state;
    bool parsed() const;
};
BalanceCommand AddBalanceCommand(CLI::App& cli);
int RunBalanceCommand(const BalanceCommand& command, const std::string& assetsDir, std::ostream& out,
                      std::ostream& err);

// The parts, for tests.
// Applies the overrides to a scene file's JSON text; "" or one line saying what is wrong.
std::string ApplyOverrides(std::string& sceneText, const std::vector<SceneOverride>& sets);
bool ParseOverride(const std::string& text, SceneOverride& out);
bool ParseSweep(const std::string& text, Sweep& out, std::string& why);
bool ParseShard(const std::string& text, int& index, int& count);
void PrintTable(const BalanceResult& result, std::ostream& out);
bool WriteCsv(const BalanceResult& result, const std::string& dir, std::string& why);
bool ReadCsv(const std::string& dir, BalanceResult& into, std::string& why);
bool WriteReport(const BalanceResult& result, const std::string& file, std::string& why);

}  // namespace app
