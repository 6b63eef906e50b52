#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
// A page's packed files live in its memory file system: a plain file there is found by walking its
// folders by name from the root and copied straight into the string, where open, stat, read and
// close would each walk the path again through the general lookup. Anything else (".", "..", a
// link, the IndexedDB-backed data folder or another mount on the way, a device, a folder, a missing
// file) takes the system calls and their errors. The body is JavaScript, kept as written.
// clang-format off
EM_JS(double, munch_memory_file_size, (const char* path), {
    Module.munchMemoryFile = null;
    try {
        if (typeof MEMFS === 'undefined' || !FS.root) return -1;
        var names = UTF8ToString(path).split('/');
        if (names[0] !== '') return -1;
        var node = FS.root;
        for (var i = 1; i < names.length; i++) {
            var name = names[i];
            if (!name || name === '.' || name === '..' || node.mounted || !node.mount ||
                node.mount.type !== MEMFS || !FS.isDir(node.mode) || !node.contents)
                return -1;
            node = Object.prototype.hasOwnProperty.call(node.contents, name) ? node.contents[name] : null;
            if (!node) return -1;
        }
        if (node.mounted || !node.mount || node.mount.type !== MEMFS || !FS.isFile(node.mode)) return -1;
        Module.munchMemoryFile = MEMFS.getFileDataAsTypedArray(node);
        return Module.munchMemoryFile.length;
    } catch (e) {
        return -1;
    }
});
EM_JS(void, munch_copy_memory_file, (char* out), {
    HEAPU8.set(Module.munchMemoryFile, out);
    Module.munchMemoryFile = null;
});
// clang-format on

bool ReadMemoryFile(const std::string& path, std::string& out, size_t maxBytes) {
    const double size = munch_memory_file_size(path.c_str());
    if (size < 0 || size > static_cast<double>(maxBytes))
        return false;  // the limit's error comes from the system calls
    std::string bytes(static_cast<size_t>(size), '\0');
    munch_copy_memory_file(bytes.data());
    out = std::move(bytes);
    return true;
}
}  // namespace
#endif

std::string MoveAside(const std::string& path, std::string_view reason, std::string* error) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + "." + std::string(reason) + "-" + stamp;
    std::string target = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n)
        target = base + "-" + std::to_string(n);
    std::filesystem::rename(path, target, ec);
    if (ec) {
        if (error) *error = ec.message();
        return {};
    }
    return target;
}

std::string SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool ReadRegularFile(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.find('\0') != std::string::npos) return fail("the name holds a NUL character");
#ifdef __EMSCRIPTEN__
    if (ReadMemoryFile(path, out, maxBytes)) return true;
#endif
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    auto failClosed = [&](const std::string& why) {
        ::close(fd);
        return fail(why);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failClosed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failClosed("it is a folder");
    if (!S_ISREG(st.st_mode)) return failClosed("not a regular file");
    const std::string tooLarge = "larger than " + SizeText(maxBytes);
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return failClosed(tooLarge);
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    // The file can grow or shrink while it is read: read to its end, never past the limit.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) return failClosed(tooLarge);
            bytes.resize(std::min(maxBytes + 1, std::max<size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failClosed(std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) return fail(tooLarge);
    bytes.resize(got);
    out = std::move(bytes);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
    return ReadRegularFile(path, out, error, kMaxReadBytes);
}

}  // namespace engine
