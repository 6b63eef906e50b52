#include "game/persistence/SaveLoadManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "game/persistence/Nrbf.h"

namespace ZPEngine::Scripts::Managers::Helpers {

namespace fs = std::filesystem;

bool ReadSaveFile(const std::string& path, std::string& bytes, std::string* error) {
    return engine::ReadRegularFile(path, bytes, error, kMaxSaveFileBytes);
}

std::string SaveLoadManager::DetermineSavePath(const std::string& folderName) {
    return engine::PersistentDataPath() + folderName + "/";
}

std::string SaveLoadManager::PathOf(const std::string& fileName, const std::string& folderName) {
    return DetermineSavePath(folderName) + fileName;
}

bool SaveLoadManager::Save(const GameData& data, const std::string& fileName, const std::string& folderName,
                           std::string* error) {
    const std::string folder = DetermineSavePath(folderName);
    const std::string path = folder + fileName;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        else
            engine::Log::Error("Could not save " + path + ": " + why + "; the previous save is kept");
        return false;
    };
    // The game saves at every credit: the record is encoded into a buffer kept between saves, and
    // the folder is only looked at (and made) when the replace could not create its file.
    thread_local std::string bytes;
    Nrbf::WriteTo(data, bytes);
    std::string why;
    if (engine::WriteFileAtomically(path, bytes, &why)) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return fail(why);
    ec.clear();
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return fail("cannot create the folder " + folder + ": " +
                    (ec ? ec.message() : std::string("a file is in the way")));
    why.clear();
    if (!engine::WriteFileAtomically(path, bytes, &why)) return fail(why);
    return true;
}

std::string SaveLoadManager::KeepCopyAside(const std::string& fileName, const std::string& folderName,
                                           std::string_view bytes, std::string_view reason,
                                           std::string* error) {
    const std::string path = PathOf(fileName, folderName);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + "." + std::string(reason) + "-" + stamp;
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
        while (done < bytes.size()) {
            ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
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

LoadResult SaveLoadManager::Load(const std::string& fileName, const std::string& folderName) {
    const std::string folder = DetermineSavePath(folderName);
    const std::string path = folder + fileName;
    LoadResult result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return result;
    fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return result;

    std::string bytes;
    std::string error;
    Nrbf::ReadResult read;
    if (!ReadSaveFile(path, bytes, &error)) {
        read.Status = Nrbf::ReadStatus::Damaged;
        read.Message = "cannot read it: " + error;
    } else {
        read = Nrbf::Read(bytes);
    }

    switch (read.Status) {
        case Nrbf::ReadStatus::Ok:
            result.Status = LoadStatus::Ok;
            result.Data = std::move(read.Data);
            result.Bytes = std::move(bytes);
            return result;
        case Nrbf::ReadStatus::NotGameData:
            // Most likely the game's own record with a damaged class name: as good as any other
            // damage to the player, so it is kept in the same way.
            result.Status = LoadStatus::NotGameData;
            break;
        case Nrbf::ReadStatus::Damaged:
            result.Status = LoadStatus::Damaged;
            break;
    }
    // Keep the player's file for a later look or repair rather than overwriting it at the next save.
    result.Message = read.Message;
    const std::string what = result.Status == LoadStatus::NotGameData ? "holds no GameData" : "is damaged";
    std::string moveError;
    result.MovedTo = engine::MoveAside(path, "damaged", &moveError);
    if (!result.MovedTo.empty()) {
        engine::Log::Error("Save file " + path + " " + what + " (" + read.Message + "); moved it to " +
                           result.MovedTo + " and starting fresh");
    } else {
        engine::Log::Error("Save file " + path + " " + what + " (" + read.Message +
                           "); could not move it aside (" + moveError + "), the next save will replace it");
    }
    return result;
}

void SaveLoadManager::DeleteSave(const std::string& fileName, const std::string& folderName) {
    const std::string path = DetermineSavePath(folderName) + fileName;
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return;
    if (!fs::remove(path, ec) && ec) engine::Log::Error("Could not delete " + path + ": " + ec.message());
}

void SaveLoadManager::DeleteSaveFolder(const std::string& folderName) {
    const std::string folder = DetermineSavePath(folderName);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) DeleteDirectory(folder);
}

void SaveLoadManager::DeleteDirectory(const std::string& targetDir) {
    std::error_code ec;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(targetDir, ec), end; !ec && it != end; it.increment(ec)) {
        // A link to a folder is removed as a link: what it points to is not ours to delete.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
        else
            files.push_back(it->path());
    }
    if (ec) {
        engine::Log::Error("Could not delete " + targetDir + ": " + ec.message());
        return;
    }
    for (const fs::path& file : files) {
        std::error_code ignored;
        if (!fs::is_symlink(file, ignored))
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                            ignored);
        if (!fs::remove(file, ec) && ec) {
            engine::Log::Error("Could not delete " + file.string() + ": " + ec.message());
            return;
        }
    }
    for (const fs::path& folder : folders) DeleteDirectory(folder.string());
    if (!fs::remove(targetDir, ec) && ec)
        engine::Log::Error("Could not delete " + targetDir + ": " + ec.message());
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
