#pragma once
// The save store: one GameData per file in a folder of the persistent data folder, kept on the
// current world's medium (the disk unless the world was given another: SaveMedium.h).
#include <string>
#include <string_view>

#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers::Helpers {

enum class LoadStatus {
    Ok,
    Missing,      // no folder or no file: a first run, nothing logged
    NotGameData,  // a readable file that holds something else: moved aside as a damaged one is
    Damaged,      // unreadable: the file was moved aside (see LoadResult::MovedTo) and logged
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Missing;
    GameData Data;        // the record read when Ok (both lists present), otherwise defaults
    std::string Message;  // why the file was not used (empty when Ok or Missing)
    std::string MovedTo;  // Damaged, NotGameData: where the file now is; empty when it could not be moved
    std::string Bytes;    // Ok: the file as it was read, for KeepCopyAside should a value need repair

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
    // save stays whole whatever happens meanwhile. False when it failed: with `error` given, the
    // reason goes there and nothing is logged; without, one error line is logged.
    static bool Save(const GameData& data, const std::string& fileName, const std::string& folderName,
                     std::string* error = nullptr);
    static LoadResult Load(const std::string& fileName, const std::string& folderName);
    // Writes `bytes` (a save file as it was read) next to the save file under a new name,
    // "<file>.<reason>-YYYYMMDD-HHMMSS" (local time, "-2", "-3"... when taken), never replacing
    // anything. The new path, or empty (and `error`) when it could not be written.
    static std::string KeepCopyAside(const std::string& fileName, const std::string& folderName,
                                     std::string_view bytes, std::string_view reason, std::string* error);
    // The save file's path.
    static std::string PathOf(const std::string& fileName, const std::string& folderName);
    static void DeleteSave(const std::string& fileName, const std::string& folderName);
    static void DeleteSaveFolder(const std::string& folderName);
    // Deletes the folder with everything in it, read-only files included (on the disk).
    static void DeleteDirectory(const std::string& targetDir);
    // Deletes one file (or link) on the disk; nothing when there is none.
    static void DeleteOneFile(const std::string& path);

private:
    static std::string DetermineSavePath(const std::string& folderName);
};

}  // namespace ZPEngine::Scripts::Managers::Helpers
