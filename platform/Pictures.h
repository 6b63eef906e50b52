#pragma once
// Pictures drawn in code from the recipe key a sprite names ("picture": "Apple"): interface shapes
// (rounded panels, circles and badges, the pointing hand, a gear, coins, stars, arrows, locks) in
// white so an image's colour tints them, and food pictures shaded in their own colours.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel, alpha not premultiplied
};

// Every picture recipe key, in a fixed order.
const std::vector<std::string_view>& PictureRecipes();
// The picture of a recipe key; false (and `out` untouched) for a key that is no recipe.
bool MakePicture(std::string_view recipe, Picture& out, int size = 128);
// The same picture with every shape evaluated at every pixel, which MakePicture's painting (it
// leaves out the parts of the picture a shape cannot reach) equals byte for byte.
bool MakePictureEveryPixel(std::string_view recipe, Picture& out, int size = 128);
// Starts painting every recipe at `size` on worker threads, so that the window's first frame finds
// its pictures made while the window was opening; MakePicture of that recipe and size then waits for
// the painted one (the same pixels) instead of painting it again. Calling it again does nothing.
void MakePicturesAhead(int size = 128, int threads = 2);
// A round spot with a soft edge, for particles.
Picture SoftDot(int size = 64);

}  // namespace platform
