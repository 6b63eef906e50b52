#pragma once
// The save store: one GameData per file in a folder of the persistent data folder.
#include <string>

#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers::Helpers {

enum class LoadStatus {
    Ok,
    Missing,      // no folder or no file: a first run, nothing logged
    NotGameData,  // a readable file that holds something else: a first run as well
    Damaged,      // unreadable: the file was moved aside (see LoadResult::MovedTo) and logged
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Missing;
    GameData Data;        // the record read when Ok (both lists present), otherwise defaults
    std::string Message;  // why the file was not used (empty when Ok or Missing)
    std::string MovedTo;  // Damaged: where the file now is; empty when it could not be moved

    bool Ok() const { return Status == LoadStatus::Ok; }
};

// Save files larger than this are not read: the game's own files stay far below it.
inline constexpr size_t kMaxSaveFileBytes = 16u << 20;

// Reads a whole save file of at most kMaxSaveFileBytes; false with `error` when it cannot.
bool ReadSaveFile(const std::string& path, std::string& bytes, std::string* error);

struct SaveLoadManager {
    static constexpr const char* DefaultFolderName = "/GD";
    static constexpr bool UseBinary = true;

    // Writes the whole record to a temporary file and renames it over the old one, so the old
    // save stays whole whatever happens meanwhile. False (and one error line) when it failed.
    static bool Save(const GameData& data, const std::string& fileName, const std::string& folderName);
    static LoadResult Load(const std::string& fileName, const std::string& folderName);
    static void DeleteSave(const std::string& fileName, const std::string& folderName);
    static void DeleteSaveFolder(const std::string& folderName);
    // Deletes the folder with everything in it, read-only files included.
    static void DeleteDirectory(const std::string& targetDir);

private:
    static std::string DetermineSavePath(const std::string& folderName);
};

}  // namespace ZPEngine::Scripts::Managers::Helpers
