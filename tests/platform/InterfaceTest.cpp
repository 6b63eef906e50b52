// The interface as the window shows it and the pointer reaches it: placement on the screen from the
// canvas's reference resolution, what is hit (the topmost visible target, clipped by scroll views),
// clicks, drags that scroll instead of clicking, and text layout with the installed font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/Font.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"
#include "support/FontSuite.h"
#include "support/TempDir.h"

namespace {

using engine::Vector2;

// A portrait canvas made for 1080 x 1920 on a 540 x 960 screen: every canvas unit is half a pixel.
class InterfaceTest : public ::testing::Test {
protected:
    // The screen size and the canvas's own settings are in place before Place() is called. Width
    // and height both shrink by the same factor, 540 / 1080 = 960 / 1920 = 0.5, so the match value
    // does not sway the scale.
    void SetUp() override {
        engine::Input::SetScreenSize({540, 960});
        world_.MakeCurrent();
        auto& root = world_.CreateObject("Canvas");
        root.AddComponent<engine::RectTransform>();
        auto& canvas = root.AddComponent<engine::Canvas>();
        canvas.referenceResolution = {1080, 1920};
        canvas.matchWidthOrHeight = 0.5f;
        canvas.Place();
        canvas_ = &root;
    }

    // Makes a bare rectangle; without an Image or other graphic it gives no element to draw or
    // hit. Position and size are in canvas units, relative to the parent, or to the canvas if none
    // is given. Later siblings lie on top, so the order of calls in a test decides what covers
    // what.
    engine::GameObject& Element(const std::string& name, Vector2 at, Vector2 size,
                                engine::GameObject* parent = nullptr) {
        auto& go = world_.CreateObject(name, &(parent ? parent : canvas_)->transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        rt.SetSizeDelta(size);
        go.transform().SetLocalPosition({at.x, at.y, 0});
        return go;
    }
    // The listener holds the counter by reference, so the counter must live as long as clicks can
    // arrive.
    engine::Button& ButtonAt(const std::string& name, Vector2 at, Vector2 size, int& clicks) {
        auto& go = Element(name, at, size);
        go.AddComponent<engine::Image>();
        auto& b = go.AddComponent<engine::Button>();
        b.onClick.AddListener([&clicks] { ++clicks; });
        return b;
    }
    // Press and release go into separate frames, each closed by EndFrame, as a real tap would
    // arrive. The interface is collected anew for each update, since a click or a scroll may have
    // changed it.
    void Tap(Vector2 at, platform::UiPointer& pointer) {
        engine::Input::PointerPress(at);
        pointer.Update(platform::CollectUi(world_));
        engine::Input::EndFrame();
        engine::Input::PointerRelease(at);
        pointer.Update(platform::CollectUi(world_));
        engine::Input::EndFrame();
    }

    engine::World world_;
    // Owned by the world; SetUp points it at the root that Element uses as the default parent.
    engine::GameObject* canvas_ = nullptr;
};

TEST_F(InterfaceTest, ElementsLandOnTheScreenScaledFromTheReferenceResolution) {
    Element("Panel", {-250, 880}, {500, 100}).AddComponent<engine::Image>();
    std::vector<platform::UiElement> ui = platform::CollectUi(world_);
    // One element only: the canvas root has a rectangle but no graphic, so it is not listed.
    ASSERT_EQ(ui.size(), 1u);
    // Centre (270, 480) + (-250, 880) / 2; half of 500 x 100 around it.
    EXPECT_NEAR(ui[0].corners[0].x, 270 - 125 - 125, 1e-3f);
    // Corner 0 is the lower left and corner 2 the upper right, in pixels with y going up. The
    // panel's centre is (145, 920) and its half size (125, 25), so it spans 20 to 270 across and
    // 895 to 945 up.
    EXPECT_NEAR(ui[0].corners[0].y, 480 + 440 - 25, 1e-3f);
    EXPECT_NEAR(ui[0].corners[2].x, 270 - 125 + 125, 1e-3f);
    EXPECT_NEAR(ui[0].corners[2].y, 480 + 440 + 25, 1e-3f);
}

TEST_F(InterfaceTest, TheTopmostVisibleTargetIsHit) {
    int a = 0, b = 0;
    ButtonAt("Under", {0, 0}, {400, 400}, a);
    ButtonAt("Over", {100, 0}, {400, 400}, b);
    auto ui = platform::CollectUi(world_);
    // In pixels, Under spans 170 to 370 across and Over 220 to 420. The probes at 180, 320 and 410
    // therefore fall on the first alone, on both, and on the second alone.
    struct Case {
        Vector2 at;
        const char* hit;
    } cases[] = {
        {{270 - 90, 480}, "Under"},  // only the first covers it
        {{270 + 50, 480}, "Over"},   // both: the later sibling is drawn on top
        {{270 + 140, 480}, "Over"},  // only the second
        {{10, 10}, nullptr},         // nothing
    };
    for (const Case& c : cases) {
        const platform::UiElement* e = platform::HitTest(ui, c.at);
        if (!c.hit) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr) << c.hit;
        EXPECT_EQ(e->graphic->gameObject().name(), c.hit);
    }
}

TEST_F(InterfaceTest, HiddenAndNonTargetGraphicsAreNotHit) {
    int clicks = 0;
    ButtonAt("Button", {0, 0}, {400, 400}, clicks);
    // Glass and Hidden are made after the button and cover it exactly, so either would win the hit
    // if it counted.
    auto& glass = Element("Glass", {0, 0}, {400, 400});
    glass.AddComponent<engine::Image>().raycastTarget = false;
    auto& hidden = Element("Hidden", {0, 0}, {400, 400});
    hidden.AddComponent<engine::Image>();
    hidden.SetActive(false);
    auto ui = platform::CollectUi(world_);
    const platform::UiElement* e = platform::HitTest(ui, {270, 480});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->graphic->gameObject().name(), "Button");
}

TEST_F(InterfaceTest, AReleaseOverThePressedButtonClicksIt) {
    int clicks = 0, other = 0;
    ButtonAt("Buy", {0, 0}, {200, 200}, clicks);
    // 600 canvas units up are 300 pixels, so this button is centred on (270, 780), where the
    // second release below happens.
    ButtonAt("Elsewhere", {0, 600}, {200, 200}, other);
    platform::UiPointer pointer;
    Tap({270, 480}, pointer);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pointer.clicks(), 1);

    // Pressed on one button, released on another: neither clicks.
    engine::Input::PointerPress({270, 480});
    pointer.Update(platform::CollectUi(world_));
    // Held() names what the press landed on. The release must clear it even when nothing is
    // clicked, or the next press would start with a stale target.
    EXPECT_NE(pointer.Held(), nullptr);
    engine::Input::EndFrame();
    engine::Input::PointerRelease({270, 780});
    pointer.Update(platform::CollectUi(world_));
    EXPECT_EQ(pointer.Held(), nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(InterfaceTest, AButtonThatIsNotInteractableBlocksButDoesNotClick) {
    int clicks = 0, below = 0;
    ButtonAt("Below", {0, 0}, {400, 400}, below);
    // The locked button is the later sibling and covers the tapped point. It takes the hit and
    // swallows it, so the working button below must not receive the tap either.
    engine::Button& locked = ButtonAt("Locked", {0, 0}, {200, 200}, clicks);
    locked.interactable = false;
    platform::UiPointer pointer;
    Tap({270, 480}, pointer);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 0);
}

TEST_F(InterfaceTest, ADragInAScrollViewScrollsItAndLetsGoOfTheButton) {
    auto& view = Element("Shop", {0, 0}, {400, 400});
    view.AddComponent<engine::Image>();
    auto& viewport = Element("Viewport", {0, 0}, {400, 400}, &view);
    auto& content = Element("Grid", {0, 0}, {400, 1200}, &viewport);
    // With the pivot at the middle of the top edge, the content's local y is the height of its top
    // edge. The viewport is 400 high around its centre, so its top is at 200.
    content.GetComponent<engine::RectTransform>()->SetPivot({0.5f, 1});
    content.transform().SetLocalPosition({0, 200, 0});  // top edges together
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.content = content.GetComponent<engine::RectTransform>();
    scroll.viewport = viewport.GetComponent<engine::RectTransform>();
    // Only vertical movement is left, and the check below reads y alone.
    scroll.horizontal = false;
    int clicks = 0;
    auto& item = Element("Item", {0, -100}, {300, 150}, &content);
    item.AddComponent<engine::Image>();
    item.AddComponent<engine::Button>().onClick.AddListener([&clicks] { ++clicks; });

    platform::UiPointer pointer;
    // Collects anew for every frame because the content moves between them.
    auto frame = [&] {
        pointer.Update(platform::CollectUi(world_));
        engine::Input::EndFrame();
    };
    float startY = content.transform().LocalPosition().y;
    engine::Input::PointerPress({270, 480});
    frame();
    // Six moves of 10 pixels, so the drag grows over several frames as a finger's would. In total
    // that is 60 pixels, or 120 canvas units; the check below asks for more than 40, so it does
    // not depend on how far the pointer must travel before a drag takes hold.
    for (float y = 490; y <= 540; y += 10) {
        engine::Input::PointerMove({270, y});
        frame();
    }
    engine::Input::PointerRelease({270, 540});
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(content.transform().LocalPosition().y, startY + 40);

    // Items scrolled out of the viewport cannot be hit there.
    auto ui = platform::CollectUi(world_);
    // The viewport ends 100 pixels above the centre, at y = 580, and this point is at 610. If the
    // content followed the whole drag, the item now spans about 552 to 627 and would be hit here
    // but for the clipping.
    const platform::UiElement* outside = platform::HitTest(ui, {270, 480 + 130});
    EXPECT_TRUE(outside == nullptr || outside->graphic->gameObject().name() != "Item");
}

class TextLayoutTest : public testsupport::FontSuite {
protected:
    // Left edge of the leftmost quad; p0 is a quad's lower left corner and p1 its upper right.
    // With no quads the start value comes back, so callers check the count or emptiness first
    // where it matters.
    static float MinX(const std::vector<platform::TextQuad>& q) {
        float v = 1e9f;
        for (auto& g : q) v = std::min(v, g.p0.x);
        return v;
    }
    static float MaxX(const std::vector<platform::TextQuad>& q) {
        float v = -1e9f;
        for (auto& g : q) v = std::max(v, g.p1.x);
        return v;
    }
};

TEST_F(TextLayoutTest, AMissingFontIsReportedNotFatal) {
    platform::Font f;
    std::string error;
    // The path must appear in the message, so that a user can tell which font is missing. The font
    // stays usable as an empty one: laying out text with it gives no quads.
    EXPECT_FALSE(f.Load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_TRUE(platform::LayoutText(f, "abc", {0, 0, 100, 100}, {}).empty());
}

TEST_F(TextLayoutTest, TheAtlasKeepsOnlyTheRowsItsGlyphsNeedAndEveryGlyphWhole) {
    using platform::Font;
    const int rows = font_->AtlasHeight();
    // One byte of coverage per texel, at the full width but only the rows kept.
    ASSERT_EQ(font_->Atlas().size(), static_cast<size_t>(Font::kAtlasSize) * static_cast<size_t>(rows));
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 300 & 299 is
    // 296.
    EXPECT_EQ(rows & (rows - 1), 0) << rows;  // a power of two: coordinates scale exactly
    EXPECT_LT(rows, Font::kAtlasSize) << "the glyphs fill less than the square";
    // Every bit of coverage lies inside some glyph's rectangle, and each rectangle with the padding
    // below it inside the atlas: nothing was cut off.
    std::vector<bool> inside(font_->Atlas().size(), false);
    std::vector<uint32_t> codepoints{0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                                     0x2192, 0x2193, 0x2605, 0x2665, 0x2713};
    // Adds printable ASCII and Latin-1; 127 to 159 are control codes and have no glyph of their
    // own.
    for (uint32_t c = 32; c < 256; ++c)
        if (c < 127 || c >= 160) codepoints.push_back(c);
    for (uint32_t c : codepoints) {
        const Font::Glyph* g = font_->Find(c);
        ASSERT_NE(g, nullptr);
        // Texture coordinates are fractions of the atlas as kept, so u scales with the fixed width
        // and v with the number of rows, not with the full square.
        const float x0 = g->u0 * Font::kAtlasSize, x1 = g->u1 * Font::kAtlasSize;
        const float y0 = g->v0 * static_cast<float>(rows), y1 = g->v1 * static_cast<float>(rows);
        EXPECT_EQ(y0, std::floor(y0)) << c;  // texel edges, as in the whole square
        ASSERT_LE(y1 + Font::kAtlasPadding, static_cast<float>(rows)) << c;
        // Marks the glyph's texels, leaving out the right and far edges, since x1 and y1 are where
        // the next texel begins.
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
                inside[static_cast<size_t>(y) * Font::kAtlasSize + static_cast<size_t>(x)] = true;
    }
    size_t stray = 0, covered = 0;
    for (size_t i = 0; i < inside.size(); ++i) {
        if (font_->Atlas()[i] == 0) continue;
        ++covered;
        if (!inside[i]) ++stray;
    }
    // An atlas left blank would have no stray texels and pass the next check, so a fair amount of
    // coverage is required first.
    EXPECT_GT(covered, 10000u);
    EXPECT_EQ(stray, 0u);

    // The rows kept for glyphs reaching down to a row: a power of two with the padding, at most the square.
    const struct {
        // The cases follow the smallest power of two that holds used + 2 rows: 254 + 2 = 256 just
        // fits, while 255 + 2 = 257 goes up to 512. 1023 + 2 would need 2048 but stops at the
        // square's 1024.
        int used, rows;
    } cases[] = {{0, 2}, {254, 256}, {255, 512}, {300, 512}, {1022, 1024}, {1023, 1024}, {1024, 1024}};
    for (const auto& c : cases) EXPECT_EQ(Font::AtlasRows(c.used), c.rows) << c.used;
}

namespace {
// Binary mode keeps newline bytes as they are on every platform. The stream is a temporary that
// closes at the end of the statement, so the file is complete before Load opens it.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}
}  // namespace

TEST_F(TextLayoutTest, ABakedAtlasReadsBackAsTheFontItWasBakedFrom) {
    testsupport::TempDir dir;
    const std::string baked = font_->Bake();
    WriteBytes(dir.path() / "font.atlas", baked);
    platform::Font read;
    std::string error;
    ASSERT_TRUE(read.Load((dir.path() / "font.atlas").string(), error)) << error;
    EXPECT_EQ(read.AtlasHeight(), font_->AtlasHeight());
    EXPECT_TRUE(std::ranges::equal(read.Atlas(), font_->Atlas()));
    // The metrics are compared exactly, not within a tolerance: baking stores the numbers
    // themselves, so reading them back must not round.
    EXPECT_EQ(read.Ascent(), font_->Ascent());
    EXPECT_EQ(read.Descent(), font_->Descent());
    EXPECT_EQ(read.LineGap(), font_->LineGap());
    for (uint32_t c :
         {uint32_t{'A'}, uint32_t{'g'}, uint32_t{' '}, uint32_t{0xE9}, uint32_t{0x20AC}, uint32_t{0x4E2D}}) {
        const platform::Font::Glyph *a = font_->Find(c), *b = read.Find(c);
        ASSERT_TRUE(a && b) << c;
        EXPECT_EQ(std::memcmp(a, b, sizeof *a), 0) << c;  // 0x4E2D: both fall back to '?'
    }
    // The same bytes again: nothing was lost or reordered on the way.
    EXPECT_EQ(read.Bake(), baked);
    platform::TextStyle style;
    style.richText = true;
    // The last three bytes are the euro sign in UTF-8, so decoding, rich text and a glyph outside
    // Latin-1 all pass through both fonts.
    const auto before = platform::LayoutText(*font_, "<b>12.5K $</b> \xE2\x82\xAC", {0, 0, 300, 80}, style);
    const auto after = platform::LayoutText(read, "<b>12.5K $</b> \xE2\x82\xAC", {0, 0, 300, 80}, style);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].p0.x, after[i].p0.x);
        EXPECT_EQ(before[i].uv1.y, after[i].uv1.y);
    }
}

TEST_F(TextLayoutTest, ADamagedBakedAtlasIsRefusedWithItsReason) {
    const std::string baked = font_->Bake();
    // The file opens with a tag line ending in a newline. Six header words of four bytes follow,
    // 24 in all, and the glyph records start at words. The offsets in the cases below count from
    // these two positions.
    const size_t tag = baked.find('\n') + 1, words = tag + 24;  // the tag, then six header words
    // Returns a copy of the baked bytes with one 32-bit word replaced, lowest byte first: 300, or
    // 0x12C, is written as 2C 01 00 00.
    auto word = [&](size_t at, uint32_t v) {
        std::string b = baked;
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The header words used are the width at tag, the rows at +4, the glyph count at +8 and the
    // ascent at +12. 0x7F800000 is the float infinity and 0x7FC00000 a NaN. A glyph record takes
    // 40 bytes and begins with its codepoint, so writing the first codepoint at words + 40 gives
    // the second glyph the same one.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"header cut", baked.substr(0, tag + 10), "header is cut short"},
        {"another width", word(tag, 512), "512 texels wide"},
        {"rows not a power of two", word(tag + 4, 300), "300 rows"},
        {"more rows than the square", word(tag + 4, 2048), "2048 rows"},
        {"no glyphs", word(tag + 8, 0), "0 glyphs"},
        {"a glyph count past the bytes", word(tag + 8, 1000000), "1000000 glyphs"},
        {"texels cut", baked.substr(0, baked.size() - 1), "bytes after the header"},
        {"bytes beyond the texels", baked + "x", "bytes after the header"},
        {"an ascent not finite", word(tag + 12, 0x7F800000u), "line metrics are not finite"},
        {"a glyph number not finite", word(words + 4, 0x7FC00000u), "not finite"},
        {"a glyph given twice", word(words + 40, static_cast<uint32_t>(baked[words]) & 0xFF), "given twice"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const std::filesystem::path file = dir.path() / "font.atlas";
        WriteBytes(file, c.bytes);
        platform::Font f;
        std::string error;
        EXPECT_FALSE(f.Load(file.string(), error)) << c.what;
        // A refused file must leave the font empty, not half filled with whatever was read before
        // the damage was found.
        EXPECT_FALSE(f.Loaded()) << c.what;
        EXPECT_TRUE(f.Atlas().empty()) << c.what;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLineInItsRectangle) {
    // Spans -200 to 200 across and -50 to 50 up, so the centre is at 0 and each column has an edge
    // of its own to be measured against.
    engine::Rect rect{-200, -50, 400, 100};
    using A = engine::TextAnchor;
    struct Case {
        A anchor;
        int column;  // 0 left, 1 centre, 2 right
    } cases[] = {
        {A::UpperLeft, 0}, {A::MiddleCenter, 1}, {A::LowerRight, 2}, {A::MiddleLeft, 0}, {A::UpperRight, 2}};
    for (const Case& c : cases) {
        platform::TextStyle style;
        style.fontSize = 30;
        style.alignment = c.anchor;
        auto q = platform::LayoutText(*font_, "Buy 25$", rect, style);
        ASSERT_EQ(q.size(), 6u);  // the space has no quad
        float left = MinX(q), right = MaxX(q);
        // A glyph's ink starts a little inside its advance, so the edges are compared within 4
        // units and not exactly.
        if (c.column == 0) {
            EXPECT_NEAR(left, rect.xMin(), 4);
        }
        if (c.column == 1) {
            EXPECT_NEAR((left + right) / 2, rect.center().x, 4);
        }
        if (c.column == 2) {
            EXPECT_NEAR(right, rect.xMax(), 4);
        }
        // Whatever the anchor, the line must stay within the rectangle's height, give or take a
        // little for descenders and tall glyphs.
        for (auto& g : q) {
            EXPECT_GE(g.p0.y, rect.yMin() - 10);
            EXPECT_LE(g.p1.y, rect.yMax() + 2);
        }
    }
}

TEST_F(TextLayoutTest, LongTextWrapsAtWordsWithinTheWidth) {
    platform::TextStyle style;
    style.fontSize = 24;
    engine::Rect rect{0, 0, 150, 400};
    auto q = platform::LayoutText(*font_, "tap to feed the hungry eater", rect, style);
    ASSERT_FALSE(q.empty());
    EXPECT_LE(MaxX(q), rect.xMax() + 1);
    float top = -1e9f, bottom = 1e9f;
    // Measures from the top of the highest glyph to the bottom of the lowest.
    for (auto& g : q) top = std::max(top, g.p1.y), bottom = std::min(bottom, g.p0.y);
    EXPECT_GT(top - bottom, 24 * 2.5f);  // at least three lines
    // Without wrapping it is one long line.
    style.wrap = false;
    // The same text must now pass the right edge at 150 by more than 50, which shows that wrapping
    // is what kept it inside above.
    EXPECT_GT(MaxX(platform::LayoutText(*font_, "tap to feed the hungry eater", rect, style)),
              rect.xMax() + 50);
}

TEST_F(TextLayoutTest, RichTextColoursAndSizesAndDropsOtherTags) {
    platform::TextStyle style;
    style.fontSize = 20;
    style.richText = true;
    style.color = engine::Color::White();
    auto q = platform::LayoutText(*font_, "a<color=#FF0000>b</color><size=40>c</size><sprite=1>d",
                                  {0, 0, 500, 100}, style);
    // One quad each for a, b, c and d. The sprite tag leaves nothing behind, not even a gap that
    // counts as a quad.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].color, engine::Color::White());
    EXPECT_EQ(q[1].color, engine::Color(1, 0, 0, 1));
    // White again after the closing tag: a colour holds only between its tags.
    EXPECT_EQ(q[3].color, engine::Color::White());
    // c is set at 40 against 20 for a, so about twice as tall; 1.5 leaves room for the letters'
    // different shapes.
    EXPECT_GT(q[2].p1.y - q[2].p0.y, (q[0].p1.y - q[0].p0.y) * 1.5f);
    EXPECT_EQ(platform::PlainText("<b>12,5</b>$ <color=red>x</color>"), "12,5$ x");
    // Without rich text the tags are shown as they are.
    style.richText = false;
    // The three characters of the tag are drawn as ordinary text.
    EXPECT_EQ(platform::LayoutText(*font_, "<b>", {0, 0, 500, 100}, style).size(), 3u);
}

}  // namespace
