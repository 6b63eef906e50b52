// Any bytes as a baked font atlas (the browser build ships the interface font so): reading never
// crashes, a refusal is one line, and an atlas it takes bakes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Font.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    const std::string path = (fuzz::Folder() / "font.atlas").string();
    // The tag first, most of the time: without it the bytes go to the TrueType reader, which only
    // ever reads the installed font or one a developer named.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(path, std::string("munch-font-atlas-1\n") + std::string(bytes));
    platform::Font font;
    std::string error;
    if (!font.Load(path, error)) {
        if (!fuzz::OneLine(error) || font.Loaded()) std::abort();
        return 0;
    }
    const std::string baked = font.Bake();
    fuzz::WriteFile(path, baked);
    platform::Font again;
    if (!again.Load(path, error) || again.Bake() != baked) std::abort();
    if (static_cast<size_t>(font.AtlasHeight()) * platform::Font::kAtlasSize != font.Atlas().size()) std::abort();
    return 0;
}
