#pragma once
// Plays a scene in a window: real time (or one 60th of a second per drawn frame with --fixed-step),
// real input beside the script of the headless run, sound, screenshots, and the same summary at the
// end. Minimising pauses the application; closing the window (or --seconds running out) quits it.
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessRun.h"

namespace app {

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::optional<double> seconds;  // game time after which the run ends; none: until closed
    bool fixedStep = false;         // 1/60 s of game time per step, frames as fast as they draw
    int stepsPerFrame = 1;          // with fixedStep: world steps between drawn frames (fast-forward)
    // PNG files to write from the first frame drawn at or after the given game time.
    std::vector<std::pair<double, std::string>> screenshots;
};

// Whether a window can be opened here; `why` tells the player what is missing.
bool CanOpenWindow(std::string& why);

// Reads "SECONDS:FILE" (e.g. "2.5:shot.png"); false for anything else.
bool ParseScreenshotOption(const std::string& text, std::pair<double, std::string>& out);

// Returns the process exit code; the summary goes to `out` (with a "window" entry: frames drawn,
// median frame time, time to the first frame), problems to `err`.
int RunWindowed(const RunOptions& run, const WindowOptions& window, std::ostream& out, std::ostream& err);

}  // namespace app
