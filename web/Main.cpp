// The game in a browser page: the feeding scene (or the one the address names) in the page's canvas
// (WebGL 2 through emscripten's GLFW), stepped once per animation frame in real time, with touch as
// the primary pointer and sound through emscripten's OpenAL once the player has touched the page.
//
// The save file and the preferences live in /data, which web/pre.js mounts on the browser's
// IndexedDB and fills before main runs; every replaced file there is copied back at once.
// The page talks to the game through a few exported functions (web/page.js wraps them as
// window.munch): the summary as JSON, a player action by name, where a control or an interface
// object is on the screen, the clicks delivered, the pointer, and the application pause.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"
#include "app/Script.h"
#include "engine/AtomicFile.h"
#include "engine/Audio.h"
#include "engine/EnabledList.h"
#include "engine/Gui.h"
#include "engine/Haptics.h"
#include "engine/Input.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "engine/ScreenCapture.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/economy/AmountText.h"
#include "platform/AudioOut.h"
#include "platform/Font.h"
#include "platform/FrameGrab.h"
#include "platform/Meshes.h"
#include "platform/ParticleSim.h"
#include "platform/Renderer.h"
#include "platform/Shaders.h"
#include "platform/Sound.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"
#include "platform/Window.h"
#include "web/WarmDraw.h"

namespace {

constexpr const char* kDataFolder = "/data";
constexpr const char* kAssets = "/assets";
constexpr const char* kCanvas = "#game";
// Phones with three device pixels per CSS pixel would fill nine times the pixels of one; two look
// as sharp at arm's length and keep the frame rate.
constexpr double kMaxPixelRatio = 2.0;
// Frames the warm-up start steps (WarmUp): the first frames run code the load does not.
constexpr int kWarmUpFrames = 3;
constexpr float kWarmUpSoundSeconds = 0.05f;

struct Game {
    platform::Window window;
    platform::Renderer renderer;
    app::HeadlessSession session;
    platform::AudioOut audio;
    platform::UiPointer pointer;
    platform::ParticleSim particles;
    std::unique_ptr<platform::RendererFrames> frames;
    double lastMs = 0;
    bool paused = false;
    bool firstFrameDone = false;
    bool soundOpened = false;
};
Game* game = nullptr;

// glfwSetWindowSize of emscripten's GLFW asks for full screen when the size equals the screen's (a
// phone at one device pixel per CSS pixel), which browsers refuse outside a gesture; so the canvas
// and GLFW's window record are resized directly, as it does otherwise.
EM_JS(void, ResizeCanvas, (int width, int height), {
    Browser.setCanvasSize(width, height);
    if (GLFW.active) {
        GLFW.active.width = width;
        GLFW.active.height = height;
    }
});

// The pixels the canvas's backing store needs for its size on the page (the whole screen, in
// portrait on a phone); false when the page does not say.
bool FittedSize(int& w, int& h) {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    const double ratio = std::min(emscripten_get_device_pixel_ratio(), kMaxPixelRatio);
    engine::Gui::SetPixelRatio(static_cast<float>(ratio));
    w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    return true;
}

// The canvas's backing store follows its size on the page.
void FitCanvas() {
    int w = 0, h = 0;
    if (!FittedSize(w, h)) return;
    if (w != game->window.FramebufferWidth() || h != game->window.FramebufferHeight()) ResizeCanvas(w, h);
}

// Sound opens with the second frame, not before the first: making the scene's tune is a tenth of
// the start on a slow phone, and the browser keeps sound off until the player's first touch anyway.
// What the scene started playing (or started and paused: music switched off) is started again from
// its beginning, one frame in, before any of it can have been heard.
void OpenSound() {
    game->soundOpened = true;
    EM_ASM(Module.munchSoundOpened = true;);
    if (std::string why; !game->audio.Open(why)) {
        std::cerr << "munch: " << why << "; playing without sound.\n";
        return;
    }
    const std::vector<engine::AudioSource*> sources =
        engine::EnabledList<engine::AudioSource>::Of(game->session.world());
    for (engine::AudioSource* source : sources) {
        if (!source || (!source->isPlaying() && !source->isPaused())) continue;
        const bool paused = source->isPaused();
        source->Play();
        if (paused) source->Pause();
    }
}

void Frame() {
    if (!game || game->paused) return;
    if (game->firstFrameDone && !game->soundOpened) OpenSound();
    engine::World& world = game->session.world();
    FitCanvas();
    game->window.PollEvents();
    const int fw = game->window.FramebufferWidth(), fh = game->window.FramebufferHeight();
    engine::Input::SetScreenSize({static_cast<float>(fw), static_cast<float>(fh)});

    const double now = emscripten_get_now();
    app::FrameTiming timing;
    timing.dt = game->lastMs == 0 ? 1.0f / 60.0f
                                  : std::clamp(static_cast<float>((now - game->lastMs) / 1000.0), 0.0f, 0.1f);
    game->lastMs = now;
    game->session.Frame(timing);

    game->renderer.Draw(world, fw, fh, platform::CollectUi(world), game->pointer.Held(), game->particles);
    game->window.SwapBuffers();

    if (!game->firstFrameDone) {
        game->firstFrameDone = true;
        EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame(););
    }
}

EM_JS(void, ReportFailure, (const char* why), {
    if (Module.onFailure) Module.onFailure(UTF8ToString(why));
});

std::string& Reply() {
    static std::string text;
    return text;
}

bool Parse(const char* action, app::ScriptAction& out) {
    app::ParsedScript parsed = app::ParseScript(std::string("0 ") + action, "page");
    if (!parsed.ok() || parsed.actions.size() != 1) {
        std::cerr << "munch: " << parsed.error << "\n";
        return false;
    }
    out = parsed.actions.front();
    return true;
}

// The rectangle an interface element covers on the screen, as JSON {x0, y0, x1, y1} in canvas
// pixels from the bottom-left corner (clipped by its scroll view), or "null" when it is empty.
std::string BoxJson(const platform::UiElement& e) {
    float x0 = e.corners[0].x, x1 = x0, y0 = e.corners[0].y, y1 = y0;
    for (const engine::Vector2& c : e.corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    if (e.clip) {
        x0 = std::max(x0, e.clip->x0), x1 = std::min(x1, e.clip->x1);
        y0 = std::max(y0, e.clip->y0), y1 = std::min(y1, e.clip->y1);
    }
    if (x1 <= x0 || y1 <= y0) return "null";
    return nlohmann::json{{"x0", x0}, {"y0", y0}, {"x1", x1}, {"y1", y1}}.dump();
}

}  // namespace

extern "C" {

// The summary of the running game as JSON (valid until the next call into the game).
EMSCRIPTEN_KEEPALIVE const char* munch_summary() {
    Reply() = game ? game->session.Summary().dump() : std::string("{}");
    return Reply().c_str();
}

// One player action written as a line of a headless-run script without its time ("tap",
// "buy Income"); 1 when it was performed, 0 when it was ignored or not understood.
EMSCRIPTEN_KEEPALIVE int munch_perform(const char* action) {
    app::ScriptAction a;
    if (!game || !Parse(action, a)) return 0;
    app::ActionOutcome outcome = game->session.Perform(a);
    if (!outcome.performed) std::cerr << "munch: " << action << " ignored: " << outcome.why << "\n";
    return outcome.performed ? 1 : 0;
}

// Where the control a script action would press is drawn now and can be pressed (see BoxJson).
EMSCRIPTEN_KEEPALIVE const char* munch_control(const char* action) {
    Reply() = "null";
    app::ScriptAction a;
    if (!game || !Parse(action, a)) return Reply().c_str();
    const std::vector<engine::Button*> buttons = app::ControlsFor(a, game->session.world());
    for (const platform::UiElement& e : platform::CollectUi(game->session.world())) {
        engine::Button* b = platform::ButtonOf(e);
        if (e.worldSpace || !b || &e.graphic->gameObject() != &b->gameObject()) continue;
        if (!b->interactable || !b->enabled()) continue;
        if (std::find(buttons.begin(), buttons.end(), b) == buttons.end()) continue;
        Reply() = BoxJson(e);
        break;
    }
    return Reply().c_str();
}

// Where the interface object at a scene path ("Canvas/Hud/Money") is drawn (see BoxJson).
EMSCRIPTEN_KEEPALIVE const char* munch_element(const char* path) {
    Reply() = "null";
    const engine::GameObject* target = game ? game->session.world().Find(path) : nullptr;
    if (!target) return Reply().c_str();
    for (const platform::UiElement& e : platform::CollectUi(game->session.world()))
        if (!e.worldSpace && &e.graphic->gameObject() == target) {
            Reply() = BoxJson(e);
            break;
        }
    return Reply().c_str();
}

// Clicks the pointer has delivered to buttons so far.
EMSCRIPTEN_KEEPALIVE int munch_clicks() {
    return game ? game->pointer.clicks() : 0;
}

// The primary pointer from the page's touch handling (web/pre.js), in canvas pixels from the
// bottom-left corner: 0 press, 1 move, 2 release.
EMSCRIPTEN_KEEPALIVE void munch_pointer(int phase, float x, float y) {
    const engine::Vector2 at{x, y};
    if (phase == 0) engine::Input::PointerPress(at);
    if (phase == 1) engine::Input::PointerMove(at);
    if (phase == 2) engine::Input::PointerRelease(at);
}

// The page went out of sight (1) or came back (0): the application pause, as on a phone.
EMSCRIPTEN_KEEPALIVE void munch_pause(int paused) {
    if (!game || game->paused == (paused != 0)) return;
    game->paused = paused != 0;
    game->session.Pause(game->paused);
    game->lastMs = 0;
}
}

// The start without a screen, run by the page's warm-up worker (web/warm.js) while the page itself
// is still loading: the browser compiles each wasm function the first time it runs, on the thread
// that runs it, and the compiled code is shared by every instance of the module. So the functions
// this start runs are compiled on the worker's thread and the page's own start finds them ready.
// The worker's data folder is in its memory alone; nothing it does reaches the player's storage.
int WarmUp(const app::RunOptions& options) {
    // In the order the page's start needs it, so the worker stays ahead of the page: the canvas's
    // size rounded and the shaders' texts (the page's first steps before GL), the font (while the
    // page opens its GL context), the scene and its first frames, then what the renderer makes for
    // the first frame without GL (the meshes, a rich text laid out; the interface's pictures come
    // baked with the page's files) and the sounds, made with the second frame. Short sounds run the
    // same code as the game's and cost the worker less. The volatile keeps the roundings from being
    // worked out at build time.
    volatile double size = 390.5;
    volatile float scaled = 780.5f;
    size = std::lround(size) + std::round(size) + static_cast<double>(std::lroundf(scaled));
    for (platform::ShaderKind kind :
         {platform::ShaderKind::Lit, platform::ShaderKind::LitTextured, platform::ShaderKind::Unlit,
          platform::ShaderKind::Sky, platform::ShaderKind::Present})
        for (platform::ShaderStage stage : {platform::ShaderStage::Vertex, platform::ShaderStage::Fragment})
            platform::ShaderSource(kind, stage, platform::ShaderDialect::Es300);
    platform::Font font;
    std::string unused;
    font.Load(platform::Font::DefaultPath(), unused);
    WarmDraw draw;
    app::HeadlessSession session;
    if (session.Load(options, std::cerr) != 0) return 1;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        session.Frame(app::FrameTiming{});
        platform::CollectUi(session.world());
        if (i == 0) draw.Frame(session.world());
    }
    for (std::string_view recipe : platform::ModelRecipes()) {
        platform::MeshData mesh;
        std::vector<engine::Color> colors;
        platform::MakeModel(recipe, engine::Bounds{}, mesh, colors);
    }
    for (std::string_view recipe : {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"}) {
        platform::MeshData mesh;
        platform::MakePrimitive(recipe, mesh);
    }
    platform::CharacterModel();
    platform::TextStyle style;
    style.richText = true;
    platform::LayoutText(font, "<b>Tap</b> for <color=#FFD700>Upgrades</color>\n12.5K $",
                         engine::Rect{0, 0, 200, 80}, style);
    for (const std::string& recipe : platform::SoundRecipes()) {
        platform::Pcm pcm;
        platform::Synthesize(recipe, kWarmUpSoundSeconds, pcm);
    }
    return 0;
}

// The page passes "--scene NAME" from its address (index.html?scene=Runner); the feeding game else.
// "--warm-up" is the worker's start (WarmUp).
int main(int argc, char** argv) {
    AmountText::UseEnvironmentLocale();  // LANG here is the browser's language
    engine::SetPersistentDataPath(kDataFolder);

    app::RunOptions options;
    options.assetsDir = kAssets;
    bool warmUp = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--warm-up") warmUp = true;
        if (std::string(argv[i]) == "--scene" && i + 1 < argc) options.scene = argv[++i];
    }
    if (engine::Resources::Root() != kAssets) engine::Resources::SetRoot(kAssets);
    if (warmUp) return WarmUp(options);
    // Each save is copied to IndexedDB right away, so a reload or a closed tab keeps it.
    engine::SetFileWrittenHook([](const std::string&) { EM_ASM(Module.munchSyncData();); });

    game = new Game;
    auto fail = [](const std::string& why) {
        std::cerr << "munch: " << why << "\n";
        ReportFailure(why.c_str());
        return 1;
    };
    std::string error;
    // Opened at the size the page gives it: a drawing buffer made at another size and replaced in
    // the first frame costs a slow phone a large allocation twice.
    int width = 540, height = 960;
    FittedSize(width, height);
    if (!game->window.Open(width, height, "Munch", error)) return fail(error);
    // The shaders are handed to the browser now and asked about once the scene is loaded: its GPU
    // process compiles them meanwhile, where asking at once would wait for each.
    game->renderer.Start();

    // Sound opens after the first frame (OpenSound). Browsers start it only after a touch;
    // web/pre.js resumes it then.
    // Vibration where the phone has it (browsers without it, and desktops, ignore the call).
    engine::Haptics::SetHandler([](int ms) { emscripten_vibrate(ms); });
    if (game->session.Load(options, std::cerr) != 0) return fail("the game could not start");
    if (!game->renderer.Finish(error)) return fail(error);
    game->session.Attach({&game->pointer, &game->particles, &game->audio});
    game->frames = std::make_unique<platform::RendererFrames>(game->renderer);
    engine::FrameCapture::SetSource(game->frames.get());
    EM_ASM(Module.munchDraws = true; performance.mark('munch:main'););

    // The loop owns the rest of the page's life; main returns to the browser now.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
