#pragma once
// Pictures drawn in code from the recipe key a sprite names ("picture": "Apple"): interface shapes
// (rounded panels, circles and badges, the pointing hand, a gear, coins, stars, arrows, locks) in
// white so an image's colour tints them, and food pictures shaded in their own colours.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel, alpha not premultiplied
};

// Texels across a picture as the renderer draws it (and as the browser build bakes it).
constexpr int kPictureSize = 128;

// Every picture recipe key, in a fixed order.
const std::vector<std::string_view>& PictureRecipes();
// The picture of a recipe key; false (and `out` untouched) for a key that is no recipe.
bool MakePicture(std::string_view recipe, Picture& out, int size = kPictureSize);
// The same picture with every shape evaluated at every pixel, which MakePicture's painting (it
// leaves out the parts of the picture a shape cannot reach) equals byte for byte.
bool MakePictureEveryPixel(std::string_view recipe, Picture& out, int size = kPictureSize);
// Starts painting every recipe at `size` on worker threads, so that the window's first frame finds
// its pictures made while the window was opening; MakePicture of that recipe and size then waits for
// the painted one (the same pixels) instead of painting it again. Calling it again does nothing.
void MakePicturesAhead(int size = kPictureSize, int threads = 2);
// Every recipe painted at `size`, as bytes BakedPictures::Read takes back: a build that ships them
// spares each start the painting. The texels are stored as painted, so they compress as well as
// the pictures allow and are handed out without a step between.
std::string BakePictures(int size = kPictureSize);

// Pictures BakePictures wrote, handed out by recipe key. Only the file's index is read at first;
// each picture's texels are read when asked for, into the caller's buffer, so a start that shows a
// few pictures copies no more than those.
class BakedPictures {
public:
    BakedPictures() = default;
    BakedPictures(const BakedPictures&) = delete;
    BakedPictures& operator=(const BakedPictures&) = delete;
    ~BakedPictures();

    // Opens a baked file and reads its index; false, with a one-line `error` naming `path`, when it
    // cannot be read, is not a bake, is damaged, or holds pictures of another size than `size`
    // (nothing is kept then).
    bool Read(const std::string& path, int size, std::string& error);
    bool Holds(std::string_view recipe) const;
    // The texels of a recipe's picture (Size() x Size(), as MakePicture's rgba) into `out`; false
    // when the bake does not hold it, or with `error` set when its bytes cannot be read.
    bool Texels(std::string_view recipe, std::vector<uint8_t>& out, std::string& error) const;
    int Size() const { return size_; }
    bool Empty() const { return keys_.empty(); }

private:
    void Close();

    int fd_ = -1;
    std::string path_;
    std::vector<std::pair<std::string_view, uint64_t>> keys_;  // recipe and the offset of its texels
    int size_ = 0;
};

// The baked pictures a build ships: MUNCH_PICTURES when set, else the file the browser build packs,
// else empty (native builds paint theirs).
std::string BakedPicturesPath();

// A round spot with a soft edge, for particles.
Picture SoftDot(int size = 64);

}  // namespace platform
