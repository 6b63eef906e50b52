// Rasterises the interface font into the atlas the page ships (platform::Font::Bake), at build time
// and with the page's own compiler, so the page reads the very texels it would have made itself.
// usage: node munch_bake_font.js FONT.ttf OUT
#include <iostream>
#include <string>

#include "platform/Font.h"
#include "web/BakeOutput.h"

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
    return WriteBake("munch_bake_font", argv[2], font.Bake());
}
