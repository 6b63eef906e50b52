// The game in a browser page: the feeding scene, stepped once per animation frame in real time.
// The save file and the preferences live in /data, which web/pre.js mounts on the browser's
// IndexedDB and fills before main runs; every replaced file there is copied back at once.
//
// The page talks to the game through a few exported functions (web/page.js wraps them as
// window.munch): the summary of the game as JSON, a player action by name, the application pause.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/HeadlessRun.h"
#include "app/Script.h"
#include "engine/AtomicFile.h"
#include "engine/Input.h"
#include "engine/Paths.h"
#include "engine/World.h"

namespace {

constexpr const char* kDataFolder = "/data";

struct Game {
    app::HeadlessSession session;
    double lastMs = 0;
    bool paused = false;
    bool firstFrameDone = false;
};
Game* game = nullptr;

void Frame() {
    if (!game || game->paused) return;
    engine::World& world = game->session.world();
    const double now = emscripten_get_now();
    const float dt = game->lastMs == 0
                         ? 1.0f / 60.0f
                         : std::clamp(static_cast<float>((now - game->lastMs) / 1000.0), 0.0f, 0.1f);
    game->lastMs = now;
    world.Step(dt);
    engine::Input::EndFrame();
    if (!game->firstFrameDone) {
        game->firstFrameDone = true;
        EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame(););
    }
}

std::string& SummaryText() {
    static std::string text;
    return text;
}

}  // namespace

extern "C" {

// The summary of the running game as JSON (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* munch_summary() {
    SummaryText() = game ? app::Summarize(game->session.world()).dump() : std::string("{}");
    return SummaryText().c_str();
}

// One player action written as a line of a headless-run script without its time ("tap",
// "buy Income"); 1 when it was performed, 0 when it was ignored or not understood.
EMSCRIPTEN_KEEPALIVE int munch_perform(const char* action) {
    if (!game) return 0;
    app::ParsedScript parsed = app::ParseScript(std::string("0 ") + action, "page");
    if (!parsed.ok() || parsed.actions.size() != 1) {
        std::cerr << "munch: " << parsed.error << "\n";
        return 0;
    }
    app::ActionOutcome outcome = app::Perform(parsed.actions.front(), game->session.world());
    if (!outcome.performed) std::cerr << "munch: " << action << " ignored: " << outcome.why << "\n";
    return outcome.performed ? 1 : 0;
}

// The page went out of sight (1) or came back (0): the application pause, as on a phone.
EMSCRIPTEN_KEEPALIVE void munch_pause(int paused) {
    if (!game || game->paused == (paused != 0)) return;
    game->paused = paused != 0;
    game->session.world().ApplicationPause(game->paused);
    game->lastMs = 0;
}
}

int main() {
    engine::SetPersistentDataPath(kDataFolder);
    // Each save is copied to IndexedDB right away, so a reload or a closed tab keeps it.
    engine::SetFileWrittenHook([](const std::string&) { EM_ASM(Module.munchSyncData();); });

    game = new Game;
    app::RunOptions options;
    options.assetsDir = "/assets";
    if (int code = game->session.Load(options, std::cerr); code != 0) {
        EM_ASM(if (Module.onFailure) Module.onFailure("the game could not start"););
        delete game;
        game = nullptr;
        return code;
    }
    // The loop owns the rest of the page's life; main returns to the browser now.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
