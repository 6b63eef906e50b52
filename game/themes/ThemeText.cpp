/*
 * Converts between colours and their text codes, cuts text into pieces, and collects the problems
 * met while reading. The parsing functions keep no state, while a report groups problems by kind
 * and builds its summary from those groups. The pieces from Split are views into the caller's
 * text, which must outlive them.
 */
#include "game/themes/ThemeText.h"

#include <algorithm>
#include <cmath>

namespace Quorrin::LevelDesign {

namespace ThemeText {

namespace {

int ChannelByte(float channel) {
    float scaled = channel * 255.0f;
    // NaN fails both range tests below, and casting it to int is undefined.
    if (std::isnan(scaled)) return 0;
    // The default rounding mode rounds halves to the even neighbour.
    float rounded = std::nearbyint(scaled);
    if (rounded < 0.0f) return 0;
    if (rounded > 255.0f) return 255;
    return static_cast<int>(rounded);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ColorCode(engine::Color color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(8);
    for (float channel : {color.r, color.g, color.b, color.a}) {
        int b = ChannelByte(channel);
        // The high four bits give the first digit: channel 0.5 becomes 127.5, rounds to 128 and is
        // written "80".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool ParseHtmlColor(std::string_view text, engine::Color& out) {
    if (text.empty() || text.front() != '#') return false;
    std::string_view digits = text.substr(1);
    size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    // Every digit is checked before decoding, so HexDigit's -1 never enters the arithmetic and out
    // is written only on success.
    for (char c : digits)
        if (HexDigit(c) < 0) return false;
    float channels[4] = {1, 1, 1, 1};
    bool shortForm = n <= 4;
    size_t count = shortForm ? n : n / 2;
    for (size_t i = 0; i < count; ++i) {
        // Times 17 doubles a short digit: "8" gives 136, the same as "88".
        int value =
            shortForm ? HexDigit(digits[i]) * 17 : HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]);
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The rest is added even when empty, so empty text gives one empty piece and a
            // trailing separator adds one.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace ThemeText

void ThemeTextReport::Add(const std::string& what, std::string_view kind) {
    std::string text = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
    // Few kinds exist (one per sentence of the reader), so a linear search is enough.
    auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.kind == kind; });
    // A new kind keeps its own copy of the first sentence, because text may be moved into problems
    // below.
    if (it == kinds_.end()) it = kinds_.insert(kinds_.end(), Kind{std::string(kind), text, 0, 0});
    ++it->count;
    it->lastLine = line;
    if (it->count <= kKeptPerKind) problems.push_back(std::move(text));
}

std::vector<std::string> ThemeTextReport::Summary() const {
    std::vector<std::string> lines;
    for (const Kind& k : kinds_) {
        std::string text = k.first;
        // The first problem is already quoted, so a count of 7 reads "and 6 more like it".
        if (k.count > 1) {
            text += " (and " + std::to_string(k.count - 1) + " more like it";
            if (k.lastLine > 0) text += ", the last on line " + std::to_string(k.lastLine);
            text += ")";
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

}  // namespace Quorrin::LevelDesign
