// Any bytes as the baked pictures (the browser build ships the interface's pictures so): reading
// never crashes, a refusal is one line and keeps nothing, and every picture a bake it takes hands
// out is whole inside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    if (!baked.Read(path, kSize, error)) {
        if (!fuzz::OneLine(error) || !baked.Empty()) std::abort();
        for (std::string_view recipe : platform::PictureRecipes())
            if (baked.Find(recipe)) std::abort();
        return 0;
    }
    if (baked.Size() != kSize) std::abort();
    // Every texel read: the address checks catch a picture that runs past the file's bytes.
    volatile unsigned sum = 0;
    for (std::string_view recipe : platform::PictureRecipes())
        if (const uint8_t* texels = baked.Find(recipe))
            for (size_t i = 0; i < kSize * kSize * 4; ++i) sum = sum + texels[i];
    return 0;
}
