#pragma once
// The labels of the immediate-mode interface (engine/Gui.h) as the screen shows them: stacked from
// the top-left corner, each scaled by the GUI transform it was laid out under, wrapped to its
// vertical group's width, in the interface font on a dark backing so they read over any scene.
// Layout is arithmetic on the font's metrics, so it is tested without a window.
#include <vector>

#include "engine/Gui.h"
#include "platform/Font.h"
#include "platform/UiTree.h"

namespace platform {

struct GuiLabelLayout {
    ScreenRect box;                // the backing, in screen pixels from the bottom-left corner
    std::vector<TextQuad> glyphs;  // in screen pixels
};

// Unscaled sizes of a label, in GUI pixels (times the label's scale on the screen).
inline constexpr float kGuiFontSize = 8;
inline constexpr float kGuiMargin = 3;   // between the screen's edge (or the previous label) and a box
inline constexpr float kGuiPadding = 2;  // between a box and its text

// One layout per label, in the order given, for a screen of `width` x `height` pixels.
std::vector<GuiLabelLayout> LayoutGuiLabels(const Font& font,
                                            const std::vector<engine::Gui::DrawnLabel>& labels, float width,
                                            float height);

}  // namespace platform
