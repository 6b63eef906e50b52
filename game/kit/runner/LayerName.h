#pragma once

namespace ZPEngine::Scripts::Variables {

// The physics layers of the runner kit. The character controller tests GameCube and Gap; the others
// are there for scenes and tools.
struct LayerName {
    static constexpr const char* GameCube = "GameCube";
    static constexpr const char* GameCubeFalling = "GameCubeFalling";
    static constexpr const char* Player = "Player";
    static constexpr const char* Spawner = "Spawner";
    static constexpr const char* Gap = "Gap";
};

}  // namespace ZPEngine::Scripts::Variables
