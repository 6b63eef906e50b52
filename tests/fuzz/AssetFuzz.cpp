// Any bytes as a data asset file, next to the game's own assets (so references to them resolve):
// loading gives the asset or nothing with one error line.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "tests/fuzz/FuzzSupport.h"

#ifndef MUNCH_ASSETS_DIR
#error "MUNCH_ASSETS_DIR names the game's assets folder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    static const std::filesystem::path root = [] {
        std::filesystem::path r = fuzz::Folder() / "assets";
        std::filesystem::create_directories(r);
        std::filesystem::copy(
            std::filesystem::path(MUNCH_ASSETS_DIR) / "resources", r / "resources",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        engine::Resources::SetRoot(r.string());
        return r;
    }();
    fuzz::WriteFile(root / "resources" / "FuzzInput.json",
                    std::string_view(reinterpret_cast<const char*>(data), size));
    engine::Resources::UnloadAll();
    engine::Resources::LoadAny("FuzzInput");
    engine::Resources::LoadAll<engine::DataAsset>("GameThemes");
    return 0;
}
