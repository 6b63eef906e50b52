#pragma once
// Immediate-mode interface for tools and test scenes: a behaviour adds a draw callback while it is
// enabled; for each drawn frame the platform calls Gui::Draw, which runs the callbacks and returns the
// labels they laid out. Headless nothing draws unless a test or tool calls Draw.
//
// Layout inside a callback: a uniform GUI scale (the GUI transform), vertical groups of a given width
// in unscaled pixels, and labels stacked from the top-left corner of the screen. GUI pixels are the
// screen's points: one device pixel each in a window, one CSS pixel each in the browser, where the
// screen has PixelRatio() device pixels to a point; so the help reads the same size on either.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class Behaviour;
}

namespace engine::Gui {

struct DrawnLabel {
    std::string text;
    float scale = 1;       // device pixels per GUI pixel: the GUI transform times the pixel ratio
    float groupWidth = 0;  // width of the enclosing vertical group; 0 outside any group
    int order = 0;         // position among the labels of this drawing
};

using DrawerId = uint64_t;

// `draw` runs only while `owner` exists and is active and enabled.
DrawerId AddDrawer(Behaviour& owner, std::function<void()> draw);
void RemoveDrawer(DrawerId id);
size_t DrawerCount();

// Device pixels per point on this screen (1 until the platform says otherwise; at least 1/16).
void SetPixelRatio(float devicePixelsPerPoint);
float PixelRatio();
// The screen in GUI pixels (points): the input's screen size over the pixel ratio.
Vector2 ScreenSize();

// ---- Layout (inside a draw callback) ----
void SetScale(float uniformScale);
void ResetTransform();
void BeginVertical(float width);
void EndVertical();
void Label(std::string text);

// Runs every drawer in the order they were added and returns what they laid out.
std::vector<DrawnLabel> Draw();

}  // namespace engine::Gui
