/*
 * Loads and saves one GameData record by file name in the GD folder under the persistent data
 * path, with Nrbf turning the record into bytes and back.
 */
#include "game/persistence/SaveStore.h"

#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "engine/Paths.h"
#include "game/persistence/Nrbf.h"

namespace ZPEngine::Scripts::Managers::persistence {

namespace {
std::string Folder() { return engine::PersistentDataPath() + "/GD/"; }
}  // namespace

// A failed read and bytes that Nrbf does not accept give the same empty result, so the caller
// cannot tell them apart.
std::optional<GameData> LoadRecord(const std::string& fileName) {
    std::string bytes;
    if (!engine::ReadWholeFile(Folder() + fileName, bytes)) return std::nullopt;
    auto result = Helpers::Nrbf::Read(bytes);
    if (!result.Ok()) return std::nullopt;
    return result.Data;
}

bool SaveRecord(const GameData& record, const std::string& fileName) {
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    std::ofstream out(Folder() + fileName, std::ios::binary | std::ios::trunc);
    out << Helpers::Nrbf::Write(record);
    return static_cast<bool>(out);
}

}  // namespace ZPEngine::Scripts::Managers::persistence
