#pragma once
// Shared pieces of the fuzz targets: a private temporary folder, and a log sink that checks every
// line the code under test writes is one line.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/Log.h"

namespace fuzz {

// A folder of its own under the temp dir, made once per process.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("munch-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// Empties the folder again (files the code under test kept aside, say).
inline void Clear(const std::filesystem::path& dir) {
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Silences the log and aborts on any line that is not one line.
inline void CheckLogLines() {
    static const bool installed = [] {
        engine::Log::SetDefaultSinkEnabled(false);
        engine::Log::AddSink([](const engine::LogLine& line) {
            if (line.text.empty() || line.text.find('\n') != std::string::npos) std::abort();
        });
        return true;
    }();
    (void)installed;
}

inline bool OneLine(const std::string& message) {
    return !message.empty() && message.find('\n') == std::string::npos;
}

}  // namespace fuzz
