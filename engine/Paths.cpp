#include "engine/Paths.h"

#include <cstdlib>
#include <mutex>

namespace engine {
namespace {
// The process's one data folder: set before worlds run (tests, the command line), read by all.
std::string& Current() {
    static std::string path = DefaultPersistentDataPath();
    return path;
}

std::mutex& PathMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

std::string DefaultPersistentDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/munch";
}

const std::string& PersistentDataPath() {
    return Current();
}

void SetPersistentDataPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::lock_guard lock(PathMutex());
    Current() = std::move(path);
}

}  // namespace engine
