#pragma once
// Runs a scene without a window at a fixed 60 frames per second of game time, replaying a script of
// player actions, and reports on it. The script is read and checked in full before the run.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Script.h"

namespace engine {
class World;
}
namespace platform {
class UiPointer;
}

namespace app {

struct RunOptions {
    std::string scene = "Feeding";
    double seconds = 60;
    std::string scriptPath;  // empty: no script
    bool json = false;
    std::optional<uint64_t> randomStart;
    std::string assetsDir;
    // The screen the interface is laid out for, in pixels; none: the canvases' own reference size.
    std::optional<std::pair<int, int>> size;
};

// Reads "WIDTHxHEIGHT" (e.g. "390x844"), each 1 to 16384; false for anything else.
bool ParseSizeOption(const std::string& text, std::pair<int, int>& out);

// One headless run, in steps, so tests can look at the world before it goes away.
class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession();
    // Reads and checks the script, loads the scene; 0, or the exit code after one line on `err`.
    int Load(const RunOptions& options, std::ostream& err);
    // Steps the world for `seconds` more of game time at 60 frames per second, replaying the script.
    void Run(double seconds);
    // The run's own length (--seconds).
    void Run() { Run(options_.seconds); }
    // The application's pause and quit callbacks, as when a player closes the game.
    void Close();
    nlohmann::json Summary() const;
    engine::World& world() { return *world_; }

private:
    struct Ignored {
        int line;
        std::string verb;
        double time;
        std::string why;
    };
    RunOptions options_;
    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    int performed_ = 0;
    std::vector<Ignored> ignored_;
    std::unique_ptr<engine::World> world_;
    // Scripted presses reach the interface as a finger's would.
    std::unique_ptr<platform::UiPointer> pointer_;
};

// Returns the process exit code; the summary goes to `out`, problems to `err` (one line each).
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

// What the summary reports of a world running the feeding game: screen, money, weight, income,
// pace, balls, foods, upgrades and the save file's path.
nlohmann::json Summarize(const engine::World& world);

// The folder that holds scenes/ and resources/.
std::string DefaultAssetsDir();

}  // namespace app
