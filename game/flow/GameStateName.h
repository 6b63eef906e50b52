#pragma once

namespace ZPEngine::Scripts::Variables {

// The names the screens register under.
struct GameStateName {
    static constexpr const char* GameInProgress = "GameInProgress";
    static constexpr const char* GameOver = "GameOver";
    static constexpr const char* Loadout = "Loadout";
    static constexpr const char* Win = "Win";
};

}  // namespace ZPEngine::Scripts::Variables
