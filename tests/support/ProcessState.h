#pragma once
// Guards for what belongs to the whole process: the assets root and the data folder. Tests share
// one process when a binary runs whole (or shuffled), so whatever a test points elsewhere is put
// back as it was when the guard goes out of scope; the test main names any test that leaks either.
#include <string>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"

namespace testsupport {

// Puts the assets root back as it was (unloading whatever was loaded meanwhile); optionally points
// it at `root` while alive.
class AssetsRoot {
public:
    AssetsRoot() : previous_(engine::Resources::Root()) {}
    explicit AssetsRoot(std::string root) : AssetsRoot() { engine::Resources::SetRoot(std::move(root)); }
    ~AssetsRoot() { engine::Resources::SetRoot(previous_); }
    AssetsRoot(const AssetsRoot&) = delete;
    AssetsRoot& operator=(const AssetsRoot&) = delete;

private:
    std::string previous_;
};

// Puts the data folder back as it was, with the preferences read from it.
class DataFolderKept {
public:
    DataFolderKept() : previous_(engine::PersistentDataPath()) {}
    ~DataFolderKept() {
        if (engine::PersistentDataPath() == previous_) return;
        engine::SetPersistentDataPath(previous_);
        engine::Preferences::Reload();
    }
    DataFolderKept(const DataFolderKept&) = delete;
    DataFolderKept& operator=(const DataFolderKept&) = delete;

private:
    std::string previous_;
};

// Both, around a run of the app in this process (its command line sets them from its flags).
struct ProcessStateKept {
    AssetsRoot root;
    DataFolderKept data;
};

}  // namespace testsupport
