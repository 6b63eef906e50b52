#pragma once
// The saved progress record. Member names, types and order are those of the save file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZPEngine::Scripts::Managers {

struct GameData {
    int32_t Version = 1;
    int32_t Level = 1;
    float Coins = 0;
    float Weight = 0;
    int32_t HighScore = 0;
    int32_t SpeedUp = 0;
    int32_t InCome = 0;
    int32_t AddMergable = 0;
    // Empty optionals are the null values of the stream.
    std::optional<std::string> LastActivatedItem;
    std::optional<std::vector<std::string>> UnlockedPlayers;
    std::optional<std::vector<std::string>> UnlockedShopItems;

    friend bool operator==(const GameData&, const GameData&) = default;
};

// The members' names in their order, as both save forms write them.
inline constexpr std::array<std::string_view, 11> kGameDataMembers = {"Version",
                                                                      "Level",
                                                                      "Coins",
                                                                      "Weight",
                                                                      "HighScore",
                                                                      "SpeedUp",
                                                                      "InCome",
                                                                      "AddMergable",
                                                                      "LastActivatedItem",
                                                                      "UnlockedPlayers",
                                                                      "UnlockedShopItems"};

}  // namespace ZPEngine::Scripts::Managers
