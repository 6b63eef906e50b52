#pragma once
// A fresh folder under the system temp dir, removed again at the end of the test; optionally the
// persistent data folder for the duration.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "support/ProcessState.h"

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("munch-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Points the persistent data folder (and the preference store) at a temp folder while alive.
class TempDataFolder : public TempDir {
public:
    TempDataFolder() : previous_(engine::PersistentDataPath()) {
        engine::SetPersistentDataPath(str());
        engine::Preferences::Reload();
    }
    ~TempDataFolder() {
        engine::SetPersistentDataPath(previous_);
        engine::Preferences::Reload();
    }

private:
    std::string previous_;
};

// A data folder for a run of the game in this process: the run points the assets root at its
// assets, which is put back as it was with the data folder.
class TempRunFolder : public TempDataFolder {
private:
    AssetsRoot root_;
};

// Every entry under `dir`, relative to it and sorted, each with its kind (so a FIFO or a link turned
// into a plain file shows); empty when there is no such folder.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        names.push_back(fs::relative(e.path(), dir).string() + ":" +
                        std::to_string(static_cast<int>(fs::symlink_status(e.path()).type())));
    std::sort(names.begin(), names.end());
    return names;
}

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` as the whole file, making its folders.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testsupport
