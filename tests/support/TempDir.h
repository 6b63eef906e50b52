#pragma once
// A fresh folder under the system temp dir, removed again at the end of the test; optionally the
// persistent data folder for the duration.
#include <filesystem>
#include <random>
#include <string>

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

}  // namespace testsupport
