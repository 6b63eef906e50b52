/*
 * Turns the interface's labels into backing boxes and glyph quads and pushes them to the renderer.
 * LayoutGuiLabels works down from the top of the screen, handing the bottom edge of one box on as
 * the start of the next, and DrawGuiLabels pushes the results as quads and flushes them together.
 * Y counts upwards here, so a text's height must be known before its area can be placed, and
 * BlockHeight measures it first.
 */
#include "platform/GuiLabels.h"

#include <algorithm>

#include "platform/Renderer.h"

namespace platform {

namespace {

// The height of the text's block of lines when laid out `width` wide. The layout places a block
// by its top for upper alignments and by its height for lower ones, so the two placements of the
// same glyph differ by the box's height less the block's.
float BlockHeight(const Font& font, std::string_view text, float width, const TextStyle& style) {
    constexpr float kTall = 1e5f;
    TextStyle upper = style, lower = style;
    upper.alignment = engine::TextAnchor::UpperLeft;
    lower.alignment = engine::TextAnchor::LowerLeft;
    const engine::Rect area{0, 0, width, kTall};
    std::vector<TextQuad> a = LayoutText(font, text, area, upper);
    std::vector<TextQuad> b = LayoutText(font, text, area, lower);
    const float line = style.fontSize * (font.Ascent() - font.Descent() + font.LineGap()) / Font::kBakeSize;
    if (a.empty() || b.empty()) return line;  // nothing visible: one empty line
    // For a block 20 high, a glyph at its very top lies at 100000 in one layout and at 20 in the
    // other: the difference is 99980 and the height 20. Floats near 1e5 are 1/128 apart, which
    // limits the precision of the result.
    return kTall - (a[0].p0.y - b[0].p0.y);
}

}  // namespace

std::vector<GuiLabelLayout> LayoutGuiLabels(const Font& font,
                                            const std::vector<engine::Gui::DrawnLabel>& labels, float width,
                                            float height) {
    std::vector<GuiLabelLayout> out;
    if (!font.Loaded()) return out;
    float top = height;  // the next label's top edge, screen pixels from the bottom
    for (const engine::Gui::DrawnLabel& label : labels) {
        const float s = label.scale > 0 ? label.scale : 1.0f;
        const float group = label.groupWidth > 0 ? label.groupWidth : width / s;
        TextStyle style;
        style.fontSize = kGuiFontSize * s;
        style.alignment = engine::TextAnchor::UpperLeft;
        style.richText = false;
        style.color = engine::Color{0.96f, 0.96f, 0.96f, 1};
        style.wrap = true;
        const float inset = (kGuiMargin + kGuiPadding) * s;
        // The text keeps at least one font size of width when the insets use up a narrow group. At
        // scale 2 on an 800 pixel wide screen without a group, the width is 800 - 2 * 10 = 780.
        const float textWidth = std::max(style.fontSize, group * s - 2 * inset);
        const float textHeight = BlockHeight(font, label.text, textWidth, style);

        GuiLabelLayout layout;
        const float boxTop = top - kGuiMargin * s;
        const engine::Rect area{inset, boxTop - kGuiPadding * s - textHeight, textWidth, textHeight};
        layout.glyphs = LayoutText(font, label.text, area, style);
        // Starting from the text's left edge gives a label without glyphs a box as wide as its two
        // paddings.
        float right = area.x;
        for (const TextQuad& q : layout.glyphs) right = std::max(right, q.p1.x);
        layout.box = {kGuiMargin * s, area.y - kGuiPadding * s, right + kGuiPadding * s, boxTop};
        top = layout.box.y0;
        out.push_back(std::move(layout));
    }
    return out;
}

void Renderer::DrawGuiLabels(int width, int height) {
    const std::vector<engine::Gui::DrawnLabel> labels = engine::Gui::Draw();
    if (labels.empty()) return;
    const engine::Color backing{0.05f, 0.06f, 0.12f, 0.72f};
    for (const GuiLabelLayout& l :
         LayoutGuiLabels(font_, labels, static_cast<float>(width), static_cast<float>(height))) {
        const engine::Vector3 box[4] = {{l.box.x0, l.box.y0, 0},
                                        {l.box.x0, l.box.y1, 0},
                                        {l.box.x1, l.box.y1, 0},
                                        {l.box.x1, l.box.y0, 0}};
        // The backing is pushed ahead of its glyphs, so the text comes after it in drawing order.
        PushQuad(box, {0, 1}, {1, 0}, backing, white_.id(), std::nullopt);
        for (const TextQuad& q : l.glyphs) {
            const engine::Vector3 c[4] = {
                {q.p0.x, q.p0.y, 0}, {q.p0.x, q.p1.y, 0}, {q.p1.x, q.p1.y, 0}, {q.p1.x, q.p0.y, 0}};
            PushQuad(c, q.uv0, q.uv1, q.color, fontAtlas_.id(), std::nullopt);
        }
        stats_.glyphs += static_cast<int>(l.glyphs.size());
        ++stats_.uiElements;
    }
    FlushUnlit(Mat4::Screen(static_cast<float>(width), static_cast<float>(height)), {}, 0.0f, height, false);
}

}  // namespace platform
