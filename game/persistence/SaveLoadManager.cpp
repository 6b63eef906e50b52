/*
 * Turns a GameData record into bytes and back through Nrbf and hands those bytes to the medium
 * chosen for the current world. Saving encodes first and then asks the medium to replace the file;
 * loading reads, decodes and sorts the outcome into a LoadStatus, moving a file it cannot use out
 * of the way. The two functions at the end work directly on the file system, and the disk medium
 * calls back into them for its deletions.
 */
#include "game/persistence/SaveLoadManager.h"

#include <filesystem>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "game/persistence/Nrbf.h"
#include "game/persistence/SaveMedium.h"

namespace ZPEngine::Scripts::Managers::Helpers {

namespace fs = std::filesystem;

bool ReadSaveFile(const std::string& path, std::string& bytes, std::string* error) {
    return engine::ReadRegularFile(path, bytes, error, kMaxSaveFileBytes);
}

// The folder name is joined without a separator, so it brings its own leading slash: "/GD" gives
// the data path followed by "/GD/".
std::string SaveLoadManager::DetermineSavePath(const std::string& folderName) {
    return engine::PersistentDataPath() + folderName + "/";
}

std::string SaveLoadManager::PathOf(const std::string& fileName, const std::string& folderName) {
    return DetermineSavePath(folderName) + fileName;
}

bool SaveLoadManager::Save(const GameData& data, const std::string& fileName, const std::string& folderName,
                           std::string* error) {
    // The game saves at every credit: the names and the record are made in buffers kept between
    // saves, so a save allocates nothing.
    thread_local std::string folder, path, bytes;
    // Builds the same path as DetermineSavePath does for Load; if the two drifted apart, a save
    // would be written where loading does not look.
    folder.assign(engine::PersistentDataPath()).append(folderName).append("/");
    path.assign(folder).append(fileName);
    Nrbf::WriteTo(data, bytes);
    std::string why;
    if (CurrentSaveMedium().Replace(folder, path, bytes, &why)) return true;
    if (error)
        *error = why;
    else
        engine::Log::Error("Could not save " + path + ": " + why + "; the previous save is kept");
    return false;
}

std::string SaveLoadManager::KeepCopyAside(const std::string& fileName, const std::string& folderName,
                                           std::string_view bytes, std::string_view reason,
                                           std::string* error) {
    return CurrentSaveMedium().KeepCopyAside(PathOf(fileName, folderName), bytes, reason, error);
}

LoadResult SaveLoadManager::Load(const std::string& fileName, const std::string& folderName) {
    const std::string folder = DetermineSavePath(folderName);
    const std::string path = folder + fileName;
    LoadResult result;
    SaveMedium& medium = CurrentSaveMedium();
    std::string bytes;
    std::string error;
    const ReadStatus found = medium.Read(folder, path, bytes, &error);
    if (found == ReadStatus::Missing) return result;
    Nrbf::ReadResult read;
    // A file that is there but cannot be read, one over the size limit for instance, is given the
    // Damaged status by hand so it takes the same route through the switch as one that fails to
    // decode.
    if (found == ReadStatus::Unreadable) {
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
    result.MovedTo = medium.MoveAside(path, "damaged", &moveError);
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
    CurrentSaveMedium().Remove(DetermineSavePath(folderName) + fileName);
}

void SaveLoadManager::DeleteSaveFolder(const std::string& folderName) {
    CurrentSaveMedium().RemoveFolder(DetermineSavePath(folderName));
}

void SaveLoadManager::DeleteOneFile(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone is still found and
    // removed.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return;
    if (!fs::remove(path, ec) && ec) engine::Log::Error("Could not delete " + path + ": " + ec.message());
}

// Lists the folder completely before deleting, so the iterator does not walk a folder that is
// changing. Files go first, then subfolders by recursion, then the emptied folder itself.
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
    // A listing that broke off is incomplete, so nothing of this folder is deleted on the strength
    // of it.
    if (ec) {
        engine::Log::Error("Could not delete " + targetDir + ": " + ec.message());
        return;
    }
    for (const fs::path& file : files) {
        std::error_code ignored;
        // permissions follows links, so a link is skipped here: otherwise the mode of the file it
        // points to would change.
        if (!fs::is_symlink(file, ignored))
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                            ignored);
        // The folder cannot become empty once a file stays, so the work stops here with its
        // subfolders untouched.
        if (!fs::remove(file, ec) && ec) {
            engine::Log::Error("Could not delete " + file.string() + ": " + ec.message());
            return;
        }
    }
    for (const fs::path& folder : folders) DeleteDirectory(folder.string());
    // remove takes a folder only when it is empty: if a recursive call left something behind, this
    // fails too and logs a further line for the parent.
    if (!fs::remove(targetDir, ec) && ec)
        engine::Log::Error("Could not delete " + targetDir + ": " + ec.message());
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
