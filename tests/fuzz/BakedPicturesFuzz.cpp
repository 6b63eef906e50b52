// Any bytes as the baked pictures (the browser build ships the interface's pictures so): reading
// never crashes, a refusal is one line and keeps nothing, and a bake it takes hands out every
// picture it holds whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Pictures.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
constexpr int kSize = 8;  // small pictures, so that whole bakes are within the fuzzer's reach
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    const std::string path = (fuzz::Folder() / "pictures.baked").string();
    // The tag and the size first: without them every input is refused at its first bytes.
    std::string bytes("munch-pictures-1\n");
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((kSize >> (8 * i)) & 0xFF));
    bytes.append(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(path, bytes);
    platform::BakedPictures baked;
    std::string error;
    std::vector<uint8_t> texels;
    if (!baked.Read(path, kSize, error)) {
        if (!fuzz::OneLine(error) || !baked.Empty()) std::abort();
        for (std::string_view recipe : platform::PictureRecipes())
            if (baked.Texels(recipe, texels, error)) std::abort();
        return 0;
    }
    if (baked.Size() != kSize) std::abort();
    // A bake it takes hands out every picture it holds whole.
    for (std::string_view recipe : platform::PictureRecipes()) {
        const bool held = baked.Holds(recipe);
        if (baked.Texels(recipe, texels, error) != held) std::abort();
        if (held && texels.size() != kSize * kSize * 4) std::abort();
    }
    return 0;
}
