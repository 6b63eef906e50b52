// Rasterises the interface font into the atlas the page ships (platform::Font::Bake), at build time
// and with the page's own compiler, so the page reads the very texels it would have made itself.
// usage: node munch_bake_font.js FONT.ttf OUT
#include <fstream>
#include <iostream>
#include <string>

#include "platform/Font.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: munch_bake_font FONT.ttf OUT\n";
        return 2;
    }
    platform::Font font;
    std::string error;
    if (!font.Load(argv[1], error)) {
        std::cerr << "munch_bake_font: " << error << "\n";
        return 1;
    }
    const std::string bytes = font.Bake();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "munch_bake_font: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
