#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>

namespace engine {
namespace {

std::string Describe(const char* step, const std::string& file, int err) {
    return std::string(step) + " " + file + ": " + std::strerror(err);
}

// This process's id, asked of the system once and again after a fork: the C library no longer
// keeps it, and a save would otherwise ask twice.
std::atomic<pid_t> cachedPid{0};

pid_t ProcessId() {
    pid_t pid = cachedPid.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    static std::once_flag forks;
    std::call_once(forks, [] { ::pthread_atfork(nullptr, nullptr, [] { cachedPid.store(0); }); });
    pid = ::getpid();
    cachedPid.store(pid, std::memory_order_relaxed);
    return pid;
}

// "<name>.tmp-<pid>-<16 random hex digits>". The pid keeps two processes apart and lets a later
// run find what a killed one left; the random part means no one can guess the name and plant a link
// or a file there beforehand (the file is also created exclusively and without following links).
std::string TempPathFor(const std::string& path) {
    uint64_t r = 0;
#ifdef __EMSCRIPTEN__
    // A page's file system is in its own memory, where no one else can plant anything: a count
    // keeps its temporaries apart, without asking the browser for random bytes at each save.
    static std::atomic<uint64_t> count{0};
    r = ++count;
#else
    if (::getentropy(&r, sizeof r) != 0) {
        static std::mutex mutex;
        static std::random_device device;
        std::lock_guard lock(mutex);
        r = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
#endif
    char hex[16];
    for (int i = 15; i >= 0; --i, r >>= 4) hex[i] = "0123456789abcdef"[r & 15];
    std::string temp;
    temp.reserve(path.size() + 40);
    temp.append(path).append(".tmp-").append(std::to_string(ProcessId())).append("-").append(hex, sizeof hex);
    return temp;
}

// The process's file creation mask, read without changing it (umask() would change it for every
// thread for a moment).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// The mode the new file gets: that of the file it replaces, else what a plain create would give.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return 0666 & ~CurrentUmask();
}

// A process killed in the middle of a write leaves its temporary file behind. The first write of
// a file in each process removes those of processes that no longer run.
void RemoveStaleTempFiles(const std::string& path) {
#ifdef __EMSCRIPTEN__
    // A page starts with the files it stored, never with a temporary (they are not stored), and
    // every process there has the same id, so there is nothing to sweep.
    (void)path;
#else
    static std::mutex mutex;
    static std::set<std::string> done;
    static pid_t owner = 0;
    {
        std::lock_guard lock(mutex);
        // A forked child is a process of its own: it sweeps again.
        if (owner != ProcessId()) {
            owner = ProcessId();
            done.clear();
        }
        if (!done.insert(path).second) return;
    }
    std::filesystem::path target(path);
    std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // The pid, then (from this version on) "-" and the random part.
        std::string digits = name.substr(prefix.size());
        if (size_t dash = digits.find('-'); dash != std::string::npos) digits.resize(dash);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == ProcessId() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
#endif
}

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
FileWrittenHook& Hook() {
    static FileWrittenHook hook;
    return hook;
}

void NotifyWritten(const std::string& path) {
    FileWrittenHook hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    if (hook) hook(path);
}

bool SyncFolderOf(const std::string& path, std::string* error) {
    std::filesystem::path target(path);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error) *error = Describe("cannot flush folder", folder, errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileSync sync, std::string* error) {
    RemoveStaleTempFiles(path);
    // Threads of the process (worlds stepped in parallel) take turns at one file, so one writer's
    // rename never lands between another's steps; each write has its own temporary file. Writers of
    // different files mostly hold different locks, so worlds that each save their own file run on.
    static std::mutex writing[64];
    std::unique_lock turn(writing[std::hash<std::string>{}(path) % 64]);
    std::string temp;
    int fd = -1;
    // Only the owner can touch the file while it is written; it gets its final mode before the rename.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TempPathFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (error) *error = Describe("cannot create", temp, errno);
        return false;
    }
    auto fail = [&](const char* step, const std::string& file) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        if (error) *error = Describe(step, file, err);
        return false;
    };
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", temp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fchmod(fd, ModeFor(path)) != 0) return fail("cannot set the mode of", temp);
    if (sync == FileSync::Data && ::fdatasync(fd) != 0) return fail("cannot flush", temp);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot close", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace", path);
    turn.unlock();
    // The file has its new content from here on, whether or not the folder flush works.
    const bool flushed = sync != FileSync::Data || SyncFolderOf(path, error);
    NotifyWritten(path);
    return flushed;
}

void SetFileWrittenHook(FileWrittenHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

// No flush by default. The rename alone keeps the old or the new file whole when the process is
// killed, which is what happens to a phone game; flushing only adds protection against a power cut
// or a kernel crash. It costs: BM_SaveToDisk measured 0.61 ms flushed against 0.17 ms not flushed
// on an idle ext4 disk, and 10 ms against 2 ms under load, for a store that saves several times a
// second on the main thread while money comes in. (ext4 also starts writing a file out when it is
// renamed over another, which narrows the power-cut window without a flush.)
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    return WriteFileAtomically(path, bytes, FileSync::None, error);
}

}  // namespace engine
