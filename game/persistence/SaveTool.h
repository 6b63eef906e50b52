#pragma once
// `munch save dump FILE` and `munch save write FILE`: a save file as JSON and back.
#include <cstddef>
#include <iosfwd>
#include <string>

namespace ZPEngine::Scripts::Managers::Helpers {

// Prints the save file at `path` as JSON on `out`. Returns the exit code: 0, or 1 with one line
// on `err` when the file cannot be read or holds no GameData.
int SaveDump(const std::string& path, std::ostream& out, std::ostream& err);

// The most JSON `save write` reads from standard input.
inline constexpr size_t kMaxSaveJsonBytes = 64u << 20;

// Reads one JSON object from `in` and writes it as the save file `path` (replacing it whole).
// Returns 0, or 1 with one line on `err` for bad JSON, wrong kinds, a target that is not a regular
// file (a link, a folder, a FIFO, a device), a record larger than the game reads back
// (kMaxSaveFileBytes) or a failed write; nothing is written then.
int SaveWrite(const std::string& path, std::istream& in, std::ostream& err);

}  // namespace ZPEngine::Scripts::Managers::Helpers
