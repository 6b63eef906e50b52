#pragma once
// The bridge between the progress holder and the save-file store.
#include <optional>
#include <string>

#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers::persistence {

// The record in the save folder, or none for a first run (no file, another record type, or a
// damaged file, which the store has moved aside and logged).
std::optional<GameData> LoadRecord(const std::string& fileName);
// False (logged by the store) when the file could not be written; the previous save stays.
bool SaveRecord(const GameData& record, const std::string& fileName);

}  // namespace ZPEngine::Scripts::Managers::persistence
