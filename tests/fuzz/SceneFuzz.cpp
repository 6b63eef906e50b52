// Any bytes as a scene file, with every component type of the game registered: building it must
// either give the objects or throw one SceneError line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    static engine::World world;
    try {
        engine::BuiltScene scene = engine::BuildScene(
            world, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        (void)scene;
    } catch (const engine::SceneError& e) {
        if (!fuzz::OneLine(e.what())) std::abort();
    }
    return 0;
}
