#include "app/HeadlessRun.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace app {

std::string DefaultAssetsDir() { return MUNCH_ASSETS_DIR; }

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    constexpr float kFrame = 1.0f / 60.0f;
    std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    std::string scenePath = assets + "/scenes/" + options.scene + ".json";
    if (!std::filesystem::exists(scenePath)) {
        err << "munch: no scene named " << options.scene << " (looked for " << scenePath << ")\n";
        return 2;
    }
    if (options.randomStart) engine::Random::InitState(*options.randomStart);

    engine::World world;
    world.MakeCurrent();
    try {
        world.LoadScene(scenePath);
    } catch (const engine::SceneError& e) {
        err << "munch: " << e.what() << "\n";
        return 2;
    }
    auto frames = static_cast<uint64_t>(options.seconds * 60.0 + 0.5);
    for (uint64_t i = 0; i < frames; ++i) world.Step(kFrame);
    // As when a player closes the game.
    world.ApplicationPause(true);
    world.ApplicationQuit();

    nlohmann::json summary = {
        {"scene", world.SceneName()},
        {"time", world.Time()},
        {"frames", world.FrameCount()},
        {"objects", world.ObjectCount()},
    };
    if (options.json) {
        out << summary.dump() << "\n";
    } else {
        out << "scene " << world.SceneName() << ": " << world.FrameCount() << " frames, " << world.Time()
            << " s of game time, " << world.ObjectCount() << " objects\n";
    }
    return 0;
}

}  // namespace app
