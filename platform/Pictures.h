#pragma once
// Pictures drawn in code for sprites that have no image file: interface shapes (rounded panels,
// circles and badges, the pointing hand, a gear, coins, stars, arrows, locks) in white so an image's colour
// tints them, and food pictures shaded in their own colours, chosen by words in the sprite's name.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel, alpha not premultiplied
};

enum class PictureKind { Panel, Circle, Hand, Coin, Star, Heart, Arrow, Lock, Check, Gear, Food };

PictureKind KindOfPicture(std::string_view spriteName);
Picture MakePicture(std::string_view spriteName, int size = 128);
// A round spot with a soft edge, for particles.
Picture SoftDot(int size = 64);

}  // namespace platform
