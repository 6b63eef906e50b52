#pragma once
// Runs a scene without a window at a fixed 60 frames per second of game time and reports on it.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct RunOptions {
    std::string scene = "Feeding";
    double seconds = 60;
    std::string scriptPath;  // empty: no script
    bool json = false;
    std::optional<uint64_t> randomStart;
    std::string assetsDir;
};

// Returns the process exit code; the summary goes to `out`, problems to `err` (one line each).
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

// The folder that holds scenes/ and resources/.
std::string DefaultAssetsDir();

}  // namespace app
