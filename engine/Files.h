#pragma once
// Small file helpers shared by the stores.
#include <string>
#include <string_view>

namespace engine {

// Renames `path` to "<path>.<reason>-YYYYMMDD-HHMMSS" (local time) next to it, adding "-2", "-3"...
// if that name is taken. Returns the new path, or an empty string (and `error`) when it failed.
std::string MoveAside(const std::string& path, std::string_view reason, std::string* error = nullptr);

// The most any file the game reads may hold (scenes, data assets, scripts, theme text, the
// preferences, the settings file, the save): far above what the game writes or ships, and low
// enough that a hostile file cannot take the memory.
inline constexpr size_t kMaxReadBytes = 16u << 20;

// Reads a whole regular file of at most `maxBytes` bytes. The file is opened without blocking and
// checked to be a regular file before a byte is read, so a FIFO, a device or a folder in its place
// is refused at once instead of hanging or filling the memory. False with `error` (if given) saying
// why: "it is a folder", "not a regular file", "larger than 16 MiB" or the system's reason.
bool ReadRegularFile(const std::string& path, std::string& out, std::string* error = nullptr,
                     size_t maxBytes = kMaxReadBytes);

// ReadRegularFile with the usual limit.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// "16 MiB", "512 KiB" or "100 bytes", for error lines.
std::string SizeText(size_t bytes);

}  // namespace engine
