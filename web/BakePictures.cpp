// Paints every interface and food picture into the file the page ships (platform::BakePictures), at
// the size the renderer draws them, at build time and with the page's own compiler, so the page
// uploads the very texels it would have painted on its first frame.
// usage: node munch_bake_pictures.js OUT
#include <iostream>
#include <string>

#include "platform/Pictures.h"
#include "web/BakeOutput.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: munch_bake_pictures OUT\n";
        return 2;
    }
    if (const int failed = WriteBake("munch_bake_pictures", argv[1], platform::BakePictures())) return failed;
    // Read back as the page reads it: a bake the reader refuses fails the build, not the page.
    platform::BakedPictures check;
    std::string error;
    if (!check.Read(argv[1], platform::kPictureSize, error)) {
        std::cerr << "munch_bake_pictures: " << error << "\n";
        return 1;
    }
    return 0;
}
