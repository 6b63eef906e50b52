#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace engine {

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
