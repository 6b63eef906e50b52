/*
 * Provides the two places a save can live and picks between them for each world. Disk works on
 * real files and replaces them through an atomic write, while MemorySaveMedium keeps a map from
 * full path to content behind one mutex. SaveLoadManager reaches either through CurrentSaveMedium,
 * which takes the medium that UseSaveMedium stored in the current world and otherwise the shared
 * disk object. Disk in turn uses ReadSaveFile and the delete functions of SaveLoadManager, so
 * calls run both ways.
 */
#include "game/persistence/SaveMedium.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/World.h"
#include "game/persistence/SaveLoadManager.h"

namespace ZPEngine::Scripts::Managers::Helpers {

namespace fs = std::filesystem;

// The stamp counts whole seconds, so two files set aside within one second can get the same name
// here; the callers in this file add a number to tell them apart.
std::string AsideName(const std::string& path, std::string_view reason) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + "." + std::string(reason) + "-" + stamp;
}

namespace {

class Disk final : public SaveMedium {
public:
    bool Replace(const std::string& folder, const std::string& path, std::string_view bytes,
                 std::string* error) override {
        // The folder is only looked at (and made) when the replace could not create its file: the
        // game saves at every credit.
        std::string why;
        if (engine::WriteFileAtomically(path, bytes, &why)) return true;
        auto fail = [&](std::string reason) {
            if (error) *error = std::move(reason);
            return false;
        };
        std::error_code ec;
        // With the folder in place, a missing folder was not the cause, so the first reason is the
        // one to report.
        if (fs::is_directory(folder, ec)) return fail(why);
        // The look at a missing folder may have left an error in ec; if mkdir then succeeds
        // nothing else resets it, and the check below would report a failure.
        ec.clear();
        // Mostly only the save's own folder is missing (a first run), which one call makes; the
        // whole chain is looked at only when that is not enough.
        if (::mkdir(folder.c_str(), 0777) != 0) fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec))
            return fail("cannot create the folder " + folder + ": " +
                        (ec ? ec.message() : std::string("a file is in the way")));
        why.clear();
        if (!engine::WriteFileAtomically(path, bytes, &why)) return fail(why);
        return true;
    }

    ReadStatus Read(const std::string& folder, const std::string& path, std::string& bytes,
                    std::string* error) override {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) return ReadStatus::Missing;
        // A link whose target is gone counts as present, so it goes on to the read instead of
        // passing for a first run.
        if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return ReadStatus::Missing;
        return ReadSaveFile(path, bytes, error) ? ReadStatus::Found : ReadStatus::Unreadable;
    }

    std::string MoveAside(const std::string& path, std::string_view reason, std::string* error) override {
        return engine::MoveAside(path, reason, error);
    }

    std::string KeepCopyAside(const std::string& path, std::string_view bytes, std::string_view reason,
                              std::string* error) override {
        const std::string base = AsideName(path, reason);
        auto fail = [&](int err) {
            if (error) *error = std::strerror(err);
            return std::string();
        };
        for (int n = 1; n < 1000; ++n) {
            const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
            // A new file only: whatever already has the name, a link included, stays as it is.
            int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) return fail(errno);
            size_t done = 0;
            // write may take fewer bytes than offered: of 10 bytes with 4 taken, done is 4 and the
            // next call offers the other 6. An interrupted call is simply repeated.
            while (done < bytes.size()) {
                ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    // Saved before close and unlink, which can set errno themselves; the
                    // half-written copy is removed so it is not mistaken for a whole one.
                    int err = errno;
                    ::close(fd);
                    ::unlink(target.c_str());
                    return fail(err);
                }
                done += static_cast<size_t>(w);
            }
            if (::close(fd) != 0) {
                int err = errno;
                ::unlink(target.c_str());
                return fail(err);
            }
            return target;
        }
        return fail(EEXIST);
    }

    void Remove(const std::string& path) override { SaveLoadManager::DeleteOneFile(path); }
    void RemoveFolder(const std::string& folder) override {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) SaveLoadManager::DeleteDirectory(folder);
    }
};

struct Choice {
    std::shared_ptr<SaveMedium> medium;
};

}  // namespace

SaveMedium& DiskSaveMedium() {
    static Disk disk;
    return disk;
}

// No current world, no stored Choice and a null medium all lead to the disk. The reference owns
// nothing: the world's Choice holds the medium, so look it up again after UseSaveMedium rather
// than keeping it.
SaveMedium& CurrentSaveMedium() {
    if (engine::World* world = engine::World::CurrentOrNull())
        if (Choice* choice = world->SystemIfMade<Choice>(); choice && choice->medium) return *choice->medium;
    return DiskSaveMedium();
}

void UseSaveMedium(engine::World& world, std::shared_ptr<SaveMedium> medium) {
    world.System<Choice>().medium = std::move(medium);
}

// ---- In memory ----

bool MemorySaveMedium::Replace(const std::string&, const std::string& path, std::string_view bytes,
                               std::string*) {
    std::lock_guard lock(mutex_);
    files_[path].assign(bytes);
    ++replaces_;
    return true;
}

ReadStatus MemorySaveMedium::Read(const std::string&, const std::string& path, std::string& bytes,
                                  std::string* error) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) return ReadStatus::Missing;
    if (it->second.size() > kMaxSaveFileBytes) {
        if (error) *error = "larger than 16 MiB";
        return ReadStatus::Unreadable;
    }
    bytes = it->second;
    return ReadStatus::Found;
}

// The caller must hold mutex_, since this reads files_ without locking. With base and base-2 taken
// it returns base-3.
std::string MemorySaveMedium::FreeName(const std::string& base) const {
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (!files_.count(name)) return name;
    }
}

std::string MemorySaveMedium::MoveAside(const std::string& path, std::string_view reason,
                                        std::string* error) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) {
        if (error) *error = std::strerror(ENOENT);
        return "";
    }
    const std::string target = FreeName(AsideName(path, reason));
    // Adding an entry to a std::map leaves other iterators valid, so `it` still points at the old
    // entry here.
    files_[target] = std::move(it->second);
    files_.erase(path);
    return target;
}

std::string MemorySaveMedium::KeepCopyAside(const std::string& path, std::string_view bytes,
                                            std::string_view reason, std::string*) {
    std::lock_guard lock(mutex_);
    const std::string target = FreeName(AsideName(path, reason));
    files_[target].assign(bytes);
    return target;
}

void MemorySaveMedium::Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.erase(path);
}

void MemorySaveMedium::RemoveFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    std::string prefix = folder;
    // The closing slash keeps "/GD" from matching "/GD2/a". An empty folder name stays an empty
    // prefix, which matches every file.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    // Keys are sorted, so those sharing the prefix stand together from lower_bound on and the loop
    // can stop at the first that differs.
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.rfind(prefix, 0) == 0;)
        it = files_.erase(it);
}

// The pointer leads to the stored string itself: a later Replace changes its content, and moving
// aside or removing the file leaves it dangling.
const std::string* MemorySaveMedium::Find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

long MemorySaveMedium::Replaces() const {
    std::lock_guard lock(mutex_);
    return replaces_;
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
