#pragma once
// Input state: the primary pointer (first mouse button or first touch), keys by name and named axes.
// The platform (or a test or script) feeds it; game code reads it. "This frame" flags are cleared by
// EndFrame, which World::Step calls as its last act, so what is fed between two steps is seen by the
// whole of the next one.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine::Input {

// ---- Reading (game code) ----
bool GetPointerDown();  // went down during this frame
bool GetPointerUp();    // went up during this frame
bool GetPointer();      // held
// Pixels from the bottom-left corner of the screen.
Vector2 PointerPosition();
// Keys by name: "a".."z", "0".."9", "space", "left", "right", "up", "down", "escape", "return", ...
bool GetKeyDown(std::string_view key);
bool GetKeyUp(std::string_view key);
bool GetKey(std::string_view key);
// Named axes "Horizontal" and "Vertical" in -1..1, from the arrow keys and WASD unless set directly.
float GetAxis(std::string_view axis);
int TouchCount();
Vector2 ScreenSize();
// Parts of the screen's edges that a notch, rounded corners or the home bar cover, in pixels
// (all zero on a plain window). The interface keeps its controls inside what is left.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};
Insets SafeAreaInsets();
// Changes whenever the screen size or its insets change, and is never the same for two worlds'
// input: what keeps sizes worked out from them compares, instead of both values.
uint64_t ScreenVersion();
// Mouse wheel (or a trackpad's scroll) this frame, in wheel steps; positive scrolls up.
float ScrollDelta();

// ---- Feeding (platform, tests, scripts) ----
void PointerPress(Vector2 position);
void PointerMove(Vector2 position);
void PointerRelease(Vector2 position);
void KeyPress(std::string_view key);
void KeyRelease(std::string_view key);
// Overrides the key-derived value of an axis until ClearAxis.
void SetAxis(std::string_view axis, float value);
void ClearAxis(std::string_view axis);
void SetScreenSize(Vector2 size);
void SetSafeAreaInsets(Insets insets);
void AddScroll(float steps);

void EndFrame();

}  // namespace engine::Input
