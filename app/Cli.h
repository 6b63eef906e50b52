#pragma once

namespace app {
// Parses the command line and runs the chosen mode; returns the process exit code.
int RunCommandLine(int argc, char** argv);
}  // namespace app
