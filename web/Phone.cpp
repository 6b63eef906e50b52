// What a phone's browser offers the game beside the frame loop: the screen's safe area (the page
// measures it, web/page.js) and the vibration motor (navigator.vibrate, where the browser has it).
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Haptics.h"
#include "engine/Input.h"

namespace {

EM_JS(void, Vibrate, (int milliseconds), {
    if (navigator.vibrate) navigator.vibrate(milliseconds);
});

// Installed before main runs (static initialisation), so the game's first pulse already reaches it.
[[maybe_unused]] const bool hapticsInstalled = [] {
    engine::Haptics::SetHandler([](int milliseconds) { Vibrate(milliseconds); });
    return true;
}();

}  // namespace

extern "C" {

// The edges of the screen that a notch, rounded corners or the home bar cover, in screen (canvas)
// pixels; the page passes them whenever they or the canvas's size change.
EMSCRIPTEN_KEEPALIVE void munch_safe_area(float left, float top, float right, float bottom) {
    engine::Input::SetSafeAreaInsets({left, top, right, bottom});
}

// The insets the game holds, as JSON {left, top, right, bottom} (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* munch_safe_area_json() {
    static std::string text;
    const engine::Input::Insets in = engine::Input::SafeAreaInsets();
    text =
        nlohmann::json{{"left", in.left}, {"top", in.top}, {"right", in.right}, {"bottom", in.bottom}}.dump();
    return text.c_str();
}
}
