#pragma once
// GameData as one JSON object with the record's eleven member names as keys, for people who
// want to read or edit a save. Lists are arrays, missing values null; Coins and Weight that are
// not finite numbers are the strings "NaN", "Infinity" and "-Infinity".
#include <nlohmann/json.hpp>
#include <string>

#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers::Helpers {

nlohmann::json GameDataToJson(const GameData& data);

// Every key must be there and no other; false with a one-line `error` otherwise.
bool GameDataFromJson(const nlohmann::json& json, GameData& data, std::string* error);

}  // namespace ZPEngine::Scripts::Managers::Helpers
