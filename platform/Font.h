#pragma once
// Interface text: a TrueType font packed into one coverage atlas with stb_truetype, and the layout of a
// label in its rectangle (rich text colour, size and bold tags, word wrapping, the nine alignments).
// Layout is plain arithmetic, so it is tested without a window.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Ui.h"

namespace platform {

class Font {
public:
    static constexpr float kBakeSize = 64;   // pixel height the atlas holds
    static constexpr int kAtlasSize = 1024;  // the atlas's width, and the most rows it may have
    static constexpr int kAtlasPadding = 2;  // empty texels around each glyph

    struct Glyph {
        float x0, y0, x1, y1;  // quad around the pen at the bake size, y up from the baseline
        float u0, v0, u1, v1;  // atlas coordinates (v down from the atlas's first row)
        float advance;
    };

    // Reads and packs a TrueType font, or reads an atlas Bake wrote; false with `error` set when the
    // file is missing, not a font or a damaged atlas.
    bool Load(const std::string& path, std::string& error);
    // The loaded atlas, glyphs and metrics as bytes Load reads back as they were: a page ships the
    // atlas made at build time rather than rasterise the font at every start.
    std::string Bake() const;
    bool Loaded() const { return !glyphs_.empty(); }

    // The glyph of a code point; the question mark's for code points the atlas lacks.
    const Glyph* Find(uint32_t codepoint) const;
    float Ascent() const { return ascent_; }    // at the bake size
    float Descent() const { return descent_; }  // negative
    float LineGap() const { return lineGap_; }
    // The glyphs' coverage, one byte a texel, rows from the top: kAtlasSize wide, AtlasHeight() tall.
    std::span<const uint8_t> Atlas() const {
        return {reinterpret_cast<const uint8_t*>(atlas_.data()), atlas_.size()};
    }
    int AtlasHeight() const { return atlasHeight_; }
    // The rows an atlas keeps when its glyphs reach down to `usedRows`: the power of two that holds
    // them and the padding below them, at most kAtlasSize.
    static int AtlasRows(int usedRows);

    // The default interface font: MUNCH_FONT when set, else the installed one.
    static std::string DefaultPath();

private:
    bool Rasterise(const std::string& path, const std::string& bytes, std::string& error);
    bool Unbake(const std::string& path, std::string& bytes, std::string& error);

    std::string atlas_;  // bytes: a baked atlas's texels stay where the file was read
    std::unordered_map<uint32_t, Glyph> glyphs_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int atlasHeight_ = 0;
};

struct TextStyle {
    float fontSize = 14;
    engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
    bool richText = false;
    engine::Color color = engine::Color::White();
    bool wrap = true;
};

struct TextQuad {
    engine::Vector2 p0, p1;    // lower-left and upper-right, in the element's own space
    engine::Vector2 uv0, uv1;  // matching atlas coordinates
    engine::Color color;
    bool bold = false;
};

// Glyph quads of `text` laid out in `rect` (element space, y up). Rich text understands
// <color=#RRGGBB[AA]> or <color=name>, <size=N> (pixels, or N% of the size), <b>, <i> and their
// closing tags; other tags are dropped. Lines break at '\n' and, when wrapping, between words that
// would pass the right edge.
std::vector<TextQuad> LayoutText(const Font& font, std::string_view text, const engine::Rect& rect,
                                 const TextStyle& style);

// Whether the text lies inside `rect` at the style's size: every line within the width, the lines
// within the height, no word cut across lines.
bool TextFits(const Font& font, std::string_view text, const engine::Rect& rect, const TextStyle& style);
// The largest size up to style.fontSize at which the text fits `rect`; `minSize` when even that
// does not fit.
float FitFontSize(const Font& font, std::string_view text, const engine::Rect& rect, const TextStyle& style,
                  float minSize);

// The text with rich-text tags removed (what a reader sees).
std::string PlainText(std::string_view text);

}  // namespace platform
