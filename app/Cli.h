#pragma once

namespace app {
// The longest run --seconds and --screenshot take: about eleven and a half days of game time.
inline constexpr double kMaxSeconds = 1'000'000;

// Parses the command line and runs the chosen mode; returns the process exit code.
int RunCommandLine(int argc, char** argv);
}  // namespace app
