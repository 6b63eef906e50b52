#include "game/persistence/SaveLoadManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool SaveLoadManager::Save(const GameData& data, const std::string& fileName, const std::string& folderName) {
    const std::string folder = DetermineSavePath(folderName);
    const std::string path = folder + fileName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        engine::Log::Error("Could not save " + path + ": cannot create the folder " + folder + ": " +
                           (ec ? ec.message() : std::string("a file is in the way")));
        return false;
    }
    std::string error;
    if (!engine::WriteFileAtomically(path, Nrbf::Write(data), &error)) {
        engine::Log::Error("Could not save " + path + ": " + error + "; the previous save is kept");
        return false;
    }
    return true;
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
            return result;
        case Nrbf::ReadStatus::NotGameData:
            result.Status = LoadStatus::NotGameData;
            result.Message = read.Message;
            engine::Log::Warning("Save file " + path + " holds no GameData (" + read.Message +
                                 "); starting fresh");
            return result;
        case Nrbf::ReadStatus::Damaged:
            break;
    }
    // Keep the player's file for a later look or repair rather than overwriting it at the next save.
    result.Status = LoadStatus::Damaged;
    result.Message = read.Message;
    std::string moveError;
    result.MovedTo = engine::MoveAside(path, "damaged", &moveError);
    if (!result.MovedTo.empty()) {
        engine::Log::Error("Save file " + path + " is damaged (" + read.Message + "); moved it to " +
                           result.MovedTo + " and starting fresh");
    } else {
        engine::Log::Error("Save file " + path + " is damaged (" + read.Message +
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
