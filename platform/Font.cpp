/*
 * Loads a font into one coverage atlas with a table of glyph boxes, then turns styled text into
 * textured quads. Load takes either an outline font, which Rasterise packs with stb_truetype, or
 * an atlas written by Bake, which Unbake checks and takes over. Text passes through Parse, which
 * resolves tags into characters with their own style, and BreakLines, which cuts those into lines.
 * TextFits, FitFontSize and LayoutText share both steps, so a size that was measured breaks the
 * same way when drawn. Glyph numbers are held at kBakeSize and scaled on use.
 */
#include "platform/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/Files.h"

namespace platform {

using engine::Color;
using engine::Vector2;

std::string Font::DefaultPath() {
    if (const char* env = std::getenv("MUNCH_FONT"); env && *env) return env;
    return MUNCH_FONT_FILE;
}

namespace {

// A baked atlas: this tag, then little-endian 32-bit words (the atlas's width and rows, the glyph
// count, ascent, descent and line gap), each glyph's code point and nine numbers as in Font::Glyph,
// and last the coverage texels row by row.
constexpr std::string_view kBakedTag = "munch-font-atlas-1\n";
// One code point and nine floats, so a glyph takes 40 bytes.
constexpr size_t kGlyphWords = 10;
// Checked before the count is used for a size or a reservation, so a damaged file cannot ask for a
// huge table.
constexpr uint32_t kMostGlyphs = 1u << 16;

// Writes the low byte first whatever the machine's own order: 0x0201 becomes 01 02 00 00.
void PutWord(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutNumber(std::string& out, float v) {
    PutWord(out, std::bit_cast<uint32_t>(v));
}

// Reads words from the front of a baked atlas; false once the bytes run out.
struct WordReader {
    std::string_view rest;
    bool Word(uint32_t& v) {
        if (rest.size() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
        rest.remove_prefix(4);
        return true;
    }
    bool Number(float& v) {
        uint32_t w = 0;
        if (!Word(w)) return false;
        v = std::bit_cast<float>(w);
        return std::isfinite(v);
    }
};

}  // namespace

// A file that cannot be read leaves the earlier font as it was, because the old glyphs are cleared
// after the read. A file that is read but rejected leaves no glyphs, even if some had been filled
// in before the failure.
bool Font::Load(const std::string& path, std::string& error) {
    std::string bytes, why;
    if (!engine::ReadWholeFile(path, bytes, &why)) {
        error = "cannot read the font " + path + ": " + why;
        return false;
    }
    atlas_.clear();
    glyphs_.clear();
    atlasHeight_ = 0;
    const bool ok = std::string_view(bytes).starts_with(kBakedTag) ? Unbake(path, bytes, error)
                                                                   : Rasterise(path, bytes, error);
    if (!ok) {
        atlas_.clear();
        glyphs_.clear();
        atlasHeight_ = 0;
    }
    return ok;
}

std::string Font::Bake() const {
    std::string out(kBakedTag);
    PutWord(out, static_cast<uint32_t>(kAtlasSize));
    PutWord(out, static_cast<uint32_t>(atlasHeight_));
    PutWord(out, static_cast<uint32_t>(glyphs_.size()));
    PutNumber(out, ascent_);
    PutNumber(out, descent_);
    PutNumber(out, lineGap_);
    // In code point order, so the same font always bakes to the same bytes.
    std::vector<uint32_t> codepoints;
    codepoints.reserve(glyphs_.size());
    for (const auto& [cp, glyph] : glyphs_) codepoints.push_back(cp);
    std::sort(codepoints.begin(), codepoints.end());
    for (uint32_t cp : codepoints) {
        const Glyph& g = glyphs_.at(cp);
        PutWord(out, cp);
        for (float v : {g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.advance}) PutNumber(out, v);
    }
    out += atlas_;
    return out;
}

bool Font::Unbake(const std::string& path, std::string& bytes, std::string& error) {
    // The reader is a view of bytes, so the buffer must stay untouched until the last glyph is
    // read.
    WordReader in{std::string_view(bytes).substr(kBakedTag.size())};
    auto damaged = [&](const std::string& what) {
        error = "the font atlas " + path + " is damaged: " + what;
        return false;
    };
    uint32_t width = 0, rows = 0, count = 0, metrics[3] = {};
    if (!in.Word(width) || !in.Word(rows) || !in.Word(count) || !in.Word(metrics[0]) ||
        !in.Word(metrics[1]) || !in.Word(metrics[2]))
        return damaged("its header is cut short");
    ascent_ = std::bit_cast<float>(metrics[0]);
    descent_ = std::bit_cast<float>(metrics[1]);
    lineGap_ = std::bit_cast<float>(metrics[2]);
    if (!std::isfinite(ascent_) || !std::isfinite(descent_) || !std::isfinite(lineGap_))
        return damaged("its line metrics are not finite numbers");
    if (width != static_cast<uint32_t>(kAtlasSize))
        return damaged("it is " + std::to_string(width) + " texels wide, not " + std::to_string(kAtlasSize));
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296. Zero would pass that test, so it is refused on its own.
    if (rows == 0 || rows > static_cast<uint32_t>(kAtlasSize) || (rows & (rows - 1)) != 0)
        return damaged(std::to_string(rows) + " rows is not a power of two up to " +
                       std::to_string(kAtlasSize));
    if (count == 0 || count > kMostGlyphs) return damaged(std::to_string(count) + " glyphs");
    const size_t texels = static_cast<size_t>(width) * rows;
    // The length must match exactly: 201 glyphs need 201 * 10 * 4 = 8040 bytes of table, plus the
    // texels. After this check the reads below cannot run out, so reading a code point needs no
    // test, and the texels are sure to be the tail of the file.
    if (in.rest.size() != count * kGlyphWords * 4 + texels)
        return damaged(std::to_string(in.rest.size()) + " bytes after the header, not " +
                       std::to_string(count * kGlyphWords * 4 + texels));
    glyphs_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t cp = 0;
        Glyph g{};
        in.Word(cp);
        for (float* v : {&g.x0, &g.y0, &g.x1, &g.y1, &g.u0, &g.v0, &g.u1, &g.v1, &g.advance})
            if (!in.Number(*v))
                return damaged("glyph " + std::to_string(cp) + " holds a number that is not finite");
        if (!glyphs_.emplace(cp, g).second) return damaged("glyph " + std::to_string(cp) + " is given twice");
    }
    // The texels are the file's last bytes: moved to the front of the buffer they were read into,
    // where a copy would fill a second buffer as large.
    bytes.erase(0, bytes.size() - texels);
    atlas_ = std::move(bytes);
    atlasHeight_ = static_cast<int>(rows);
    return true;
}

bool Font::Rasterise(const std::string& path, const std::string& bytes, std::string& error) {
    // Read in place: the glyphs are rasterised here and the file is not needed afterwards.
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    stbtt_fontinfo info;
    // The length test comes first because the calls after it read the 12-byte header without
    // knowing where the data ends.
    if (bytes.size() < 12 || !stbtt_InitFont(&info, file, stbtt_GetFontOffsetForIndex(file, 0))) {
        error = "not a TrueType font: " + path;
        return false;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;

    // Printable ASCII, Latin-1 and the few symbols prices and labels use.
    std::vector<int> codepoints;
    for (int c = 32; c < 127; ++c) codepoints.push_back(c);
    for (int c = 160; c < 256; ++c) codepoints.push_back(c);
    // 0x00D7 is already in the Latin-1 range, so the search skips it; listed twice, it would be
    // packed twice. That leaves 95 + 96 + 10 = 201 characters.
    for (int c : {0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2665, 0x2713, 0x00D7})
        if (std::find(codepoints.begin(), codepoints.end(), c) == codepoints.end()) codepoints.push_back(c);

    // Packed into the largest atlas, then cut to the rows the glyphs use: a power of two, so every
    // texture coordinate scales exactly and samples the texels it would in the whole square. The
    // packer clears the pixels itself.
    atlas_.resize(static_cast<size_t>(kAtlasSize) * kAtlasSize);
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, reinterpret_cast<unsigned char*>(atlas_.data()), kAtlasSize, kAtlasSize, 0,
                         kAtlasPadding, nullptr)) {
        error = "cannot pack the font";
        atlas_.clear();
        return false;
    }
    // The range points into codepoints and packed, so neither may grow before packing ends. Entry
    // i of packed belongs to entry i of codepoints, which the last loop relies on.
    stbtt_pack_range range{};
    range.font_size = kBakeSize;
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    range.chardata_for_range = packed.data();
    int ok = stbtt_PackFontRanges(&pack, file, 0, &range, 1);
    // Ended before the result is tested, so the packer's memory is released on failure as well.
    stbtt_PackEnd(&pack);
    if (!ok) {
        error = "the font does not fit its atlas";
        atlas_.clear();
        return false;
    }
    int used = 0;
    for (const stbtt_packedchar& p : packed) used = std::max(used, static_cast<int>(p.y1));
    atlasHeight_ = AtlasRows(used);
    atlas_.resize(static_cast<size_t>(kAtlasSize) * static_cast<size_t>(atlasHeight_));
    atlas_.shrink_to_fit();
    // The height is the cut one: with 256 rows kept, texel row 64 has v = 0.25.
    const float du = 1.0f / static_cast<float>(kAtlasSize), dv = 1.0f / static_cast<float>(atlasHeight_);
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        // stb measures y downwards from the baseline, while glyphs here go upwards, so top and
        // bottom change sign and places: yoff -30 and yoff2 6 become y0 = -6 and y1 = 30.
        Glyph g{p.xoff, -p.yoff2, p.xoff2, -p.yoff, p.x0 * du, p.y0 * dv, p.x1 * du, p.y1 * dv, p.xadvance};
        glyphs_[static_cast<uint32_t>(codepoints[i])] = g;
    }
    return true;
}

// Doubles from 1 until rows and padding fit: 300 used rows with a padding of 2 need 302 and get
// 512, if the atlas is that tall. Unbake demands a power of two as well.
int Font::AtlasRows(int usedRows) {
    // The padding below the lowest glyph stays inside, so filtering at its edge reads the same
    // empty rows as in the whole square.
    int rows = 1;
    while (rows < usedRows + kAtlasPadding && rows < kAtlasSize) rows *= 2;
    return rows;
}

// An unknown character shows as '?', and the result is null when that is absent too. The pointer
// lasts until the next Load clears the table.
const Font::Glyph* Font::Find(uint32_t codepoint) const {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return &it->second;
    if (auto it = glyphs_.find('?'); it != glyphs_.end()) return &it->second;
    return nullptr;
}

namespace {

// Decodes the UTF-8 character at i, which must be inside the string, and moves i past it. The
// first byte tells how many follow: for E2 82 AC it is two, and cp goes through 0x2 and 0x82 to
// 0x20AC. A stray, cut-off or broken sequence gives 0xFFFD and moves a single byte, so decoding
// always advances and tries again at the next byte.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Takes 3, 6 or 8 digits with or without '#', and leaves out unchanged when it fails, so the
// caller can try a name next.
bool ParseHexColor(std::string_view hex, Color& out) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8 && hex.size() != 3) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<int> v;
    for (char c : hex) {
        int n = nibble(c);
        if (n < 0) return false;
        v.push_back(n);
    }
    auto channel = [&](size_t k) {
        // A single digit stands for itself doubled: f is 15 * 17 = 255, the same as ff.
        if (hex.size() == 3) return static_cast<float>(v[k] * 17) / 255.0f;
        return static_cast<float>(v[k * 2] * 16 + v[k * 2 + 1]) / 255.0f;
    };
    out = {channel(0), channel(1), channel(2), hex.size() == 8 ? channel(3) : 1.0f};
    return true;
}

bool NamedColor(std::string_view name, Color& out) {
    static const std::map<std::string_view, Color> names{
        {"white", Color::White()},       {"black", Color::Black()},
        {"red", Color::Red()},           {"green", {0, 0.5f, 0, 1}},
        {"blue", Color::Blue()},         {"yellow", {1, 1, 0, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"lime", {0, 1, 0, 1}},          {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},       {"brown", {0.65f, 0.16f, 0.16f, 1}},
        {"navy", {0, 0, 0.5f, 1}},
    };
    auto it = names.find(name);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

struct StyledChar {
    uint32_t cp;
    Color color;
    float size;
    bool bold;
};

// Splits rich text into characters with their style; tags that are not understood are dropped.
std::vector<StyledChar> Parse(std::string_view text, const TextStyle& style) {
    std::vector<StyledChar> out;
    // The first entry of the colour and size stacks is the style's own and is never popped, so
    // back() is valid even after surplus closing tags.
    std::vector<Color> colors{style.color};
    std::vector<float> sizes{style.fontSize};
    int bold = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (style.richText && text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                std::string_view value;
                if (size_t eq = tag.find('='); eq != std::string_view::npos) {
                    value = tag.substr(eq + 1);
                    tag = tag.substr(0, eq);
                    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                        value = value.substr(1, value.size() - 2);
                }
                bool known = true;
                if (tag == "color") {
                    Color c;
                    // The tag's alpha is multiplied by the style's, so in a label faded to 0.5 an
                    // opaque red is drawn at 0.5 too. An unreadable colour still pushes an entry,
                    // which keeps its closing tag from popping an outer colour.
                    if (ParseHexColor(value, c) || NamedColor(value, c))
                        colors.push_back({c.r, c.g, c.b, c.a * style.color.a});
                    else
                        colors.push_back(colors.back());
                } else if (tag == "/color") {
                    if (colors.size() > 1) colors.pop_back();
                } else if (tag == "size") {
                    float v = std::strtof(std::string(value).c_str(), nullptr);
                    bool percent = !value.empty() && value.back() == '%';
                    // A percentage applies to the size around the tag: 50% inside 40 gives 20, and
                    // a second 50% inside that gives 10. A plain number must be above 0, otherwise
                    // the surrounding size is repeated.
                    sizes.push_back(percent ? sizes.back() * v / 100.0f : (v > 0 ? v : sizes.back()));
                } else if (tag == "/size") {
                    if (sizes.size() > 1) sizes.pop_back();
                } else if (tag == "b") {
                    ++bold;
                } else if (tag == "/b") {
                    bold = std::max(0, bold - 1);
                } else if (tag == "i" || tag == "/i" || tag == "u" || tag == "/u" ||
                           tag.starts_with("sprite") || tag.starts_with("/") || tag.starts_with("font") ||
                           tag.starts_with("mark") || tag.starts_with("alpha") ||
                           tag.starts_with("voffset") || tag.starts_with("cspace") ||
                           tag.starts_with("line-height") || tag.starts_with("align") ||
                           tag.starts_with("material")) {
                } else {
                    // The tag is not skipped then: its '<' goes out as an ordinary character and
                    // the rest follows, so 1 < 2 > 0 is shown as written.
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        uint32_t cp = NextCodepoint(text, i);
        // Text with CR LF line ends thus breaks once per line, at the '\n'.
        if (cp == '\r') continue;
        out.push_back({cp, colors.back(), sizes.back(), bold > 0});
    }
    return out;
}

}  // namespace

// Runs the same parser as the layout, then writes the characters back as UTF-8. 0x20AC needs three
// bytes and becomes E2 82 AC; a malformed byte was read as 0xFFFD and comes out as EF BF BD.
std::string PlainText(std::string_view text) {
    TextStyle style;
    style.richText = true;
    std::string out;
    for (const StyledChar& c : Parse(text, style)) {
        uint32_t cp = c.cp;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

float ScaleOf(const StyledChar& c) {
    return c.size / Font::kBakeSize;
}

// Bold text is 5% wider. Measuring and placing both use this, so line widths agree with where the
// glyphs end up.
float AdvanceOf(const Font& font, const StyledChar& c) {
    const Font::Glyph* g = font.Find(c.cp);
    return g ? g->advance * ScaleOf(c) * (c.bold ? 1.05f : 1.0f) : 0.0f;
}

// Lines as index ranges into the characters, with their width and tallest size.
struct Line {
    size_t first, last;  // [first, last)
    float width;
    float size;
};

// Breaks at '\n' and, when wrapping, at the last space before the right edge; `brokeWord` tells
// whether a word longer than the line had to be cut.
std::vector<Line> BreakLines(const Font& font, const std::vector<StyledChar>& chars, const engine::Rect& rect,
                             const TextStyle& style, bool* brokeWord = nullptr) {
    // Each pass of the outer loop fills one line. With a width of 50 and characters 10 wide, "aaa
    // bbb" reaches 50 before the last b; that b would make 60, so the line ends at the space with
    // width 30 and the next begins after it. A '\n' at the very end of the text yields one more,
    // empty line.
    std::vector<Line> lines;
    constexpr size_t npos = std::string::npos;
    size_t start = 0;
    if (brokeWord) *brokeWord = false;
    for (;;) {
        float width = 0, widthAtSpace = 0, lineWidth = 0;
        size_t lastSpace = npos, end = chars.size(), nextStart = npos;
        bool cut = false;
        for (size_t i = start; i < chars.size(); ++i) {
            if (chars[i].cp == '\n') {
                end = i;
                nextStart = i + 1;
                lineWidth = width;
                cut = true;
                break;
            }
            float adv = AdvanceOf(font, chars[i]);
            // A space may hang over the edge without breaking. The i > start test makes every line
            // use up at least one character, so the loop ends even when a glyph is wider than the
            // rectangle.
            if (style.wrap && rect.width > 0 && width + adv > rect.width && i > start && chars[i].cp != ' ') {
                // Break at the last space of the line, or inside a word longer than the line.
                end = lastSpace != npos ? lastSpace : i;
                // The space at the break belongs to neither line, and widthAtSpace leaves it out,
                // so it does not shift centred or right-aligned text.
                nextStart = lastSpace != npos ? lastSpace + 1 : i;
                lineWidth = lastSpace != npos ? widthAtSpace : width;
                if (lastSpace == npos && brokeWord) *brokeWord = true;
                cut = true;
                break;
            }
            if (chars[i].cp == ' ') {
                lastSpace = i;
                widthAtSpace = width;
            }
            width += adv;
        }
        if (!cut) lineWidth = width;
        float size = 0;
        for (size_t k = start; k < end; ++k) size = std::max(size, chars[k].size);
        // An empty line takes the style's size, so it still has height.
        lines.push_back({start, end, lineWidth, size > 0 ? size : style.fontSize});
        if (nextStart == npos) break;
        start = nextStart;
    }
    return lines;
}

// Line height per unit of font size. Descent is normally negative, so subtracting it adds; for a
// rasterised font the result is 1 plus the line gap over kBakeSize.
float LineFactor(const Font& font) {
    return (font.Ascent() - font.Descent() + font.LineGap()) / Font::kBakeSize;
}

}  // namespace

bool TextFits(const Font& font, std::string_view text, const engine::Rect& rect, const TextStyle& style) {
    if (!font.Loaded() || text.empty() || style.fontSize <= 0) return true;
    std::vector<StyledChar> chars = Parse(text, style);
    bool broke = false;
    std::vector<Line> lines = BreakLines(font, chars, rect, style, &broke);
    // A word cut in two counts as not fitting even if its pieces would, so FitFontSize goes
    // smaller to keep words whole.
    if (broke) return false;
    // A hundredth of the font size, so rounding in the sums does not turn away text that just
    // fits.
    const float slack = 0.01f * style.fontSize;
    float height = 0;
    for (const Line& l : lines) {
        if (l.width > rect.width + slack) return false;
        height += l.size * LineFactor(font);
    }
    return height <= rect.height + slack;
}

float FitFontSize(const Font& font, std::string_view text, const engine::Rect& rect, const TextStyle& style,
                  float minSize) {
    if (TextFits(font, text, rect, style)) return style.fontSize;
    TextStyle at = style;
    // In the search lo stays at a size that fits and hi at one that does not, so the answer is lo.
    // From 40 down to 10 the gap of 30 halves seven times to 0.23, below the limit of 0.4. A
    // minimum above the designed size is lowered to it.
    float lo = std::min(minSize, style.fontSize), hi = style.fontSize;
    at.fontSize = lo;
    // Even the smallest size is too large; it is returned all the same, and the text may run over.
    if (!TextFits(font, text, rect, at)) return lo;
    // The largest size that fits, to a hundredth of the designed size.
    while (hi - lo > style.fontSize * 0.01f) {
        at.fontSize = (lo + hi) * 0.5f;
        (TextFits(font, text, rect, at) ? lo : hi) = at.fontSize;
    }
    return lo;
}

std::vector<TextQuad> LayoutText(const Font& font, std::string_view text, const engine::Rect& rect,
                                 const TextStyle& style) {
    std::vector<TextQuad> quads;
    if (!font.Loaded() || text.empty() || style.fontSize <= 0) return quads;
    std::vector<StyledChar> chars = Parse(text, style);
    auto scaleOf = [](const StyledChar& c) { return ScaleOf(c); };
    auto advanceOf = [&](const StyledChar& c) { return AdvanceOf(font, c); };
    std::vector<Line> lines = BreakLines(font, chars, rect, style);

    const float lineFactor = LineFactor(font);
    const float ascentFactor = font.Ascent() / Font::kBakeSize;
    float blockHeight = 0;
    for (const Line& l : lines) blockHeight += l.size * lineFactor;

    // Alignments are numbered row by row: 7 splits into column 1 and row 2, centred at the bottom.
    int anchor = static_cast<int>(style.alignment);
    int column = anchor % 3, row = anchor / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    // y grows upwards and the block hangs down from top: in a rectangle from 0 to 100, a block 40
    // high starts at 100, 70 or 40.
    float top = row == 0   ? rect.yMax()
                : row == 1 ? rect.center().y + blockHeight * 0.5f
                           : rect.yMin() + blockHeight;

    float lineTop = top;
    for (const Line& l : lines) {
        // The tallest size of the line sets the baseline, and smaller characters stand on the same
        // one.
        float baseline = lineTop - l.size * ascentFactor;
        float x = column == 0   ? rect.xMin()
                  : column == 1 ? rect.center().x - l.width * 0.5f
                                : rect.xMax() - l.width;
        for (size_t k = l.first; k < l.last; ++k) {
            const StyledChar& c = chars[k];
            const Font::Glyph* g = font.Find(c.cp);
            if (!g) continue;
            float s = scaleOf(c);
            // A space makes no quad but still moves x on below.
            if (c.cp != ' ') {
                TextQuad q;
                q.p0 = {x + g->x0 * s, baseline + g->y0 * s};
                q.p1 = {x + g->x1 * s, baseline + g->y1 * s};
                // Atlas rows run downwards: the quad's top edge takes v0.
                q.uv0 = {g->u0, g->v1};
                q.uv1 = {g->u1, g->v0};
                q.color = c.color;
                q.bold = c.bold;
                quads.push_back(q);
            }
            x += advanceOf(c);
        }
        lineTop -= l.size * lineFactor;
    }
    return quads;
}

}  // namespace platform
