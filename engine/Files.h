#pragma once
// Small file helpers shared by the stores.
#include <string>
#include <string_view>

namespace engine {

// Renames `path` to "<path>.<reason>-YYYYMMDD-HHMMSS" (local time) next to it, adding "-2", "-3"...
// if that name is taken. Returns the new path, or an empty string (and `error`) when it failed.
std::string MoveAside(const std::string& path, std::string_view reason, std::string* error = nullptr);

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace engine
