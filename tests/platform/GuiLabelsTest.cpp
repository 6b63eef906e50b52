// The immediate-mode labels as the screen shows them, laid out with the installed font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/GuiLabels.h"
#include "support/FontSuite.h"

namespace {

class GuiLabelsTest : public testsupport::FontSuite {};

// The theme tester's help: two labels at a GUI scale of 3.5 in a group as wide as the screen.
std::vector<engine::Gui::DrawnLabel> HelpLabels(float screenWidth) {
    const float scale = 3.5f;
    return {{"Spacebar: switch to a random theme\nCurrent theme: Sunset", scale, screenWidth / scale, 0},
            {"C: change the tag/color of the top objects", scale, screenWidth / scale, 1}};
}

}  // namespace

TEST_F(GuiLabelsTest, TheHelpStacksFromTheTopLeftWrappedInsideTheScreenAtEveryPhoneSize) {
    struct Size {
        float w, h;
    } sizes[] = {{360, 640}, {390, 844}, {540, 960}, {768, 1024}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.w)) + "x" +
                     std::to_string(static_cast<int>(size.h)));
        auto layouts = platform::LayoutGuiLabels(*font_, HelpLabels(size.w), size.w, size.h);
        ASSERT_EQ(layouts.size(), 2u);
        const float scale = 3.5f;
        EXPECT_NEAR(layouts[0].box.y1, size.h - platform::kGuiMargin * scale, 0.01f) << "from the top";
        EXPECT_NEAR(layouts[0].box.x0, platform::kGuiMargin * scale, 0.01f) << "from the left";
        EXPECT_LE(layouts[1].box.y1, layouts[0].box.y0) << "the second label below the first";
        for (const auto& l : layouts) {
            EXPECT_GE(l.box.x0, 0);
            EXPECT_LE(l.box.x1, size.w) << "wrapped to the screen's width";
            EXPECT_GT(l.box.y0, size.h / 2) << "the help keeps to the top of the screen";
            ASSERT_FALSE(l.glyphs.empty());
            float tallest = 0;
            for (const platform::TextQuad& q : l.glyphs) {
                EXPECT_TRUE(l.box.Contains(q.p0) && l.box.Contains(q.p1)) << "a glyph outside its backing";
                tallest = std::max(tallest, q.p1.y - q.p0.y);
            }
            // Capitals and descenders at the scaled size: readable on a phone.
            EXPECT_GT(tallest, platform::kGuiFontSize * scale * 0.6f);
            EXPECT_LT(tallest, platform::kGuiFontSize * scale * 1.3f);
        }
        // Three text lines at least in the first label (its own break, and the wrap of the first line
        // on a narrow screen), so its box is more than two lines tall.
        float line = platform::kGuiFontSize * scale;
        EXPECT_GT(layouts[0].box.y1 - layouts[0].box.y0, 2 * line);
    }
}

TEST_F(GuiLabelsTest, OutsideAGroupALabelTakesTheScreensWidthAndAnEmptyOneTakesOneLine) {
    std::vector<engine::Gui::DrawnLabel> labels{{"", 1, 0, 0}, {"a b c d e f g h i j k l m n o p", 1, 0, 1}};
    auto layouts = platform::LayoutGuiLabels(*font_, labels, 2000, 100);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_TRUE(layouts[0].glyphs.empty());
    float line = layouts[0].box.y1 - layouts[0].box.y0;
    EXPECT_GT(line, platform::kGuiFontSize);
    EXPECT_LT(line, platform::kGuiFontSize * 2 + 2 * platform::kGuiPadding);
    // One line: the whole screen's width is room enough.
    EXPECT_NEAR(layouts[1].box.y1 - layouts[1].box.y0, line, 0.5f);
    EXPECT_EQ(platform::LayoutGuiLabels(platform::Font(), labels, 2000, 100).size(), 0u)
        << "no font, no text";
}
