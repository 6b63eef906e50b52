#pragma once
// The interface as the screen shows it: every visible graphic of the screen-space canvases in drawing
// order (canvases by sorting order, then the hierarchy depth-first, parents under their children),
// with its rectangle placed on the screen and the clip of the scroll views around it. Drawing and
// pointer hit-testing both walk this list, so what is hit is what is seen.
#include <optional>
#include <vector>

#include "engine/Ui.h"
#include "platform/Mat4.h"

namespace engine {
class World;
}

namespace platform {

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels from the bottom-left corner
    bool Contains(engine::Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    ScreenRect Intersect(const ScreenRect& o) const;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

struct UiElement {
    engine::Graphic* graphic = nullptr;
    engine::Canvas* canvas = nullptr;  // the root canvas it is drawn on
    Mat4 toScreen;                     // the element's own space to screen pixels (or world, see below)
    engine::Rect rect;                 // in the element's own space
    engine::Vector2
        corners[4];  // the rectangle on the screen: lower-left, upper-left, upper-right, lower-right
    std::optional<ScreenRect> clip;  // scroll views clip their content
    bool worldSpace = false;         // on a world-space canvas: toScreen maps into the world instead
};

// The world matrix of a transform (parents first), as the renderer composes it.
Mat4 WorldMatrix(const engine::Transform& t);

// Every visible graphic; world-space canvases come last, flagged.
std::vector<UiElement> CollectUi(const engine::World& world);

// The topmost raycast target under `point` (screen pixels) among screen-space elements; nullptr
// when the pointer is over no interface.
const UiElement* HitTest(const std::vector<UiElement>& elements, engine::Vector2 point);

// The button a hit element belongs to (on it or an ancestor), if any.
engine::Button* ButtonOf(const UiElement& element);
// The scroll view around a hit element, if any.
engine::ScrollRect* ScrollOf(const UiElement& element);

}  // namespace platform
