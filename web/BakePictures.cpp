// Paints every interface and food picture into the file the page ships (platform::BakePictures), at
// build time and with the page's own compiler, so the page uploads the very texels it would have
// painted on its first frame.
// usage: node munch_bake_pictures.js SIZE OUT
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/Pictures.h"

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (argc != 3 || size < 8 || size > 1024) {
        std::cerr << "usage: munch_bake_pictures SIZE OUT (SIZE 8 to 1024 texels)\n";
        return 2;
    }
    const std::string bytes = platform::BakePictures(size);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "munch_bake_pictures: cannot write " << argv[2] << "\n";
        return 1;
    }
    // Read back as the page reads it: a bake the reader refuses fails the build, not the page.
    platform::BakedPictures check;
    std::string error;
    if (!check.Read(argv[2], size, error)) {
        std::cerr << "munch_bake_pictures: " << error << "\n";
        return 1;
    }
    return 0;
}
