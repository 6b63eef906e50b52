#pragma once
// Runs a scene without a window at a fixed 60 frames per second of game time, replaying a script of
// player actions, and reports on it. The script is read and checked in full before the run. The
// session below is also what the window and the browser page step, one frame at a time.
#include <cstdint>
#include <functional>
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
class AudioOut;
class ParticleSim;
class UiPointer;
}  // namespace platform

namespace app {

struct RunOptions {
    std::string scene = "Feeding";  // a name in the scenes folder, never a path
    std::string sceneFile;          // a scene file anywhere (--scene-file), in place of `scene`
    double seconds = 60;
    std::string scriptPath;  // empty: no script
    bool json = false;
    std::optional<uint64_t> randomStart;
    std::string assetsDir;
    // The screen the interface is laid out for, in pixels; none: the canvases' own reference size.
    std::optional<std::pair<int, int>> size;
    std::string sceneText;  // when set, loaded instead of the scene's file (designer values changed)
    // Called with the new world before its scene loads (e.g. to choose where its saves go).
    std::function<void(engine::World&)> prepareWorld;
};

// Reads "WIDTHxHEIGHT" (e.g. "390x844"), each 1 to 16384; false for anything else.
bool ParseSizeOption(const std::string& text, std::pair<int, int>& out);

// What a frame drives besides the world, for a player in front of a screen; the headless run has
// only a pointer of its own, so that scripted presses and drags reach the interface as a finger's.
struct FrameParts {
    platform::UiPointer* pointer = nullptr;  // the pointer on the interface, read before each step
    platform::ParticleSim* particles = nullptr;
    platform::AudioOut* audio = nullptr;
};

// How much game time a frame covers; the drivers choose it (a fixed 60th, real time, fast-forward).
struct FrameTiming {
    float dt = 1.0f / 60.0f;      // game time of each world step
    int steps = 1;                // world steps in the frame (more than one: fast-forward)
    std::optional<double> until;  // no further step once the game time reaches this
};

// A loaded scene and its script, stepped frame by frame. The headless run, the window and the
// browser page all drive one, so a frame is the same everywhere; they only choose its timing.
class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession();
    // Reads and checks the script, loads the scene; 0, or the exit code after one line on `err`.
    int Load(const RunOptions& options, std::ostream& err);
    // The window's or the page's pointer, particles and sound, used by every frame from now on.
    void Attach(const FrameParts& parts);
    // One frame. For each world step: the script actions due by the step's game time, the pointer
    // against the interface as it is, the step, the release of scripted keys; then particles and sound
    // follow the world once. Returns the game time it covered.
    float Frame(const FrameTiming& timing);
    // Steps the world for `seconds` more of game time at 60 frames per second, replaying the script.
    void Run(double seconds);
    // The run's own length (--seconds).
    void Run() { Run(options_.seconds); }
    // A player action from outside the script (the page's), performed now; a key is a tap here too.
    ActionOutcome Perform(const ScriptAction& action);
    // The application pause (minimised, or the page out of sight): the world's callbacks and sound.
    void Pause(bool paused);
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
    // The first kKeptIgnored ignored actions; a long run only counts the rest.
    static constexpr size_t kKeptIgnored = 20;
    std::vector<Ignored> ignored_;
    uint64_t ignoredCount_ = 0;
    std::vector<std::string> keysDown_;  // scripted keys, released after the next step
    FrameParts parts_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<platform::UiPointer> ownPointer_;  // until a driver attaches its own
};

// Returns the process exit code; the summary goes to `out`, problems to `err` (one line each).
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

// The exit code of a run whose last save failed, so its progress is not on disk.
inline constexpr int kExitNotSaved = 4;
// After a run has closed: kExitNotSaved with one line on `err` when the last save failed, else 0.
int ProgressExitCode(const engine::World& world, std::ostream& err);

// What the summary reports of a world running the feeding game: screen, money, weight, income,
// pace, balls, foods, upgrades, the save file's path and how many saves failed (saveErrors). A runner
// scene (one with a RunTracker) reports screen, distance, coins and deaths instead of the feeding
// game's figures, with the same save entries.
nlohmann::json Summarize(const engine::World& world);

// The folder that holds scenes/ and resources/.
std::string DefaultAssetsDir();

}  // namespace app
