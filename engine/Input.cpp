/*
 * Turns raw pointer, key, axis and screen events into state that game code can poll. All functions
 * work on the State of the current world, so feeding and reading must happen with the same world
 * current. The feeding functions compare an event with what is already held and record a press or
 * release only on a real change. EndFrame then drops those one-frame marks and leaves what is held
 * in place.
 */
#include "engine/Input.h"

#include <atomic>
#include <map>
#include <set>

#include "engine/World.h"

namespace engine::Input {
namespace {

// The input of one world: what its platform or script fed in this frame.
struct State {
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vector2 pointer;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::set<std::string, std::less<>> held, down, up;
    std::map<std::string, float, std::less<>> axes;
    Vector2 screen{540, 960};
    Insets safeArea;
    uint64_t screenVersion = NextScreenVersion();
    float scroll = 0;

    // One counter serves every world, so no two states share a version. Relaxed order is enough
    // because only the uniqueness of the number matters.
    static uint64_t NextScreenVersion() {
        static std::atomic<uint64_t> counter{0};
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
};

State& S() {
    return CurrentState<State>();
}

// Two keys on one side count once, and opposite sides cancel: "left" with "d" gives 0.
float KeyAxis(std::string_view negA, std::string_view negB, std::string_view posA, std::string_view posB) {
    float v = 0;
    if (GetKey(negA) || GetKey(negB)) v -= 1;
    if (GetKey(posA) || GetKey(posB)) v += 1;
    return v;
}

}  // namespace

bool GetPointerDown() {
    return S().pointerDown;
}
bool GetPointerUp() {
    return S().pointerUp;
}
bool GetPointer() {
    return S().pointerHeld;
}
Vector2 PointerPosition() {
    return S().pointer;
}
bool GetKeyDown(std::string_view key) {
    return S().down.contains(key);
}
bool GetKeyUp(std::string_view key) {
    return S().up.contains(key);
}
bool GetKey(std::string_view key) {
    return S().held.contains(key);
}
// A release still counts as a touch until EndFrame, so a tap that begins and ends within one frame
// is seen.
int TouchCount() {
    const State& s = S();
    return s.pointerHeld || s.pointerUp ? 1 : 0;
}
Vector2 ScreenSize() {
    return S().screen;
}
Insets SafeAreaInsets() {
    return S().safeArea;
}
uint64_t ScreenVersion() {
    return S().screenVersion;
}
float ScrollDelta() {
    return S().scroll;
}

// A value from SetAxis wins even when it is 0, and is returned unclamped.
float GetAxis(std::string_view axis) {
    if (auto it = S().axes.find(axis); it != S().axes.end()) return it->second;
    if (axis == "Horizontal") return KeyAxis("left", "a", "right", "d");
    if (axis == "Vertical") return KeyAxis("down", "s", "up", "w");
    return 0;
}

void PointerPress(Vector2 position) {
    S().pointer = position;
    if (!S().pointerHeld) S().pointerDown = true;
    S().pointerHeld = true;
}
void PointerMove(Vector2 position) {
    S().pointer = position;
}
void PointerRelease(Vector2 position) {
    S().pointer = position;
    if (S().pointerHeld) S().pointerUp = true;
    S().pointerHeld = false;
}
// A repeated press of a held key adds no new down mark.
void KeyPress(std::string_view key) {
    if (!S().held.contains(key)) S().down.emplace(key);
    S().held.emplace(key);
}
void KeyRelease(std::string_view key) {
    if (auto it = S().held.find(key); it != S().held.end()) {
        S().held.erase(it);
        S().up.emplace(key);
    }
}
void SetAxis(std::string_view axis, float value) {
    S().axes[std::string(axis)] = value;
}
void ClearAxis(std::string_view axis) {
    if (auto it = S().axes.find(axis); it != S().axes.end()) S().axes.erase(it);
}
void SetScreenSize(Vector2 size) {
    State& s = S();
    if (SameBits(s.screen, size)) return;  // the window's size, fed every frame
    s.screen = size;
    s.screenVersion = State::NextScreenVersion();
}
void SetSafeAreaInsets(Insets insets) {
    State& s = S();
    if (SameBits(s.safeArea, insets)) return;
    s.safeArea = insets;
    s.screenVersion = State::NextScreenVersion();
}
void AddScroll(float steps) {
    S().scroll += steps;
}

// Held keys, pointer position and set axes carry over to the next frame.
void EndFrame() {
    State& s = S();
    s.pointerDown = s.pointerUp = false;
    s.scroll = 0;
    s.down.clear();
    s.up.clear();
}

}  // namespace engine::Input
