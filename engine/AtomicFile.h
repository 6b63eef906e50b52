#pragma once
// Replacing a file so that a crash or kill at any moment leaves either the old or the new content.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class FileSync {
    None,  // rename only: whole against a killed process, not against a power cut
    Data,  // also flush the bytes before the rename and the folder after it
};

// Writes `bytes` to a temporary file next to `path` and renames it over `path`. On failure the old
// file is untouched, the temporary file is removed and `error` (if given) says what went wrong.
// Uses FileSync::None: see the comment at its definition for why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileSync sync,
                         std::string* error = nullptr);

// Called with the path each time WriteFileAtomically has replaced the file, on the writing thread;
// none by default. The browser build copies the data folder to the browser's storage from here.
using FileWrittenHook = std::function<void(const std::string& path)>;
void SetFileWrittenHook(FileWrittenHook hook);

}  // namespace engine
