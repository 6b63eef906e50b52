#include "app/WindowRun.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/Script.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Resources.h"
#include "engine/ScreenCapture.h"
#include "engine/World.h"
#include "platform/AudioOut.h"
#include "platform/FrameGrab.h"
#include "platform/ParticleSim.h"
#include "platform/Renderer.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"
#include "platform/Window.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Reads the script again for the window's own frame loop (the session has checked it already).
std::vector<ScriptAction> ReadActions(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return ParseScript(text.str(), path).actions;
}

// Installs the frame source for the run and takes it away again, whatever happens in between.
struct FrameSourceGuard {
    explicit FrameSourceGuard(engine::FrameSource* s) { engine::FrameCapture::SetSource(s); }
    ~FrameSourceGuard() { engine::FrameCapture::SetSource(nullptr); }
    FrameSourceGuard(const FrameSourceGuard&) = delete;
    FrameSourceGuard& operator=(const FrameSourceGuard&) = delete;
};

}  // namespace

bool CanOpenWindow(std::string& why) {
    return platform::Window::DisplayAvailable(why);
}

bool ParseScreenshotOption(const std::string& text, std::pair<double, std::string>& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    double t = 0;
    if (!engine::Numbers::ParseDouble(std::string_view(text).substr(0, colon), t).empty() || t < 0)
        return false;
    out = {t, text.substr(colon + 1)};
    return true;
}

int RunWindowed(const RunOptions& run, const WindowOptions& options, std::ostream& out, std::ostream& err) {
    const Clock::time_point started = Clock::now();

    platform::Window window;
    std::string error;
    if (!window.Open(options.width, options.height, "Munch", error)) {
        err << "munch: " << error << "\n";
        return 3;
    }
    platform::Renderer renderer;
    if (!renderer.Init(error)) {
        err << "munch: " << error << "\n";
        return 3;
    }

    // Materials, sprites and sounds are named assets under the assets folder.
    std::string assets = run.assetsDir.empty() ? DefaultAssetsDir() : run.assetsDir;
    if (engine::Resources::Root() != assets) engine::Resources::SetRoot(assets);

    HeadlessSession session;
    if (int code = session.Load(run, err); code != 0) return code;
    engine::World& world = session.world();
    std::vector<ScriptAction> actions = ReadActions(run.scriptPath);
    size_t nextAction = 0;
    int performed = 0;
    nlohmann::json ignored = nlohmann::json::array();

    platform::AudioOut audio;
    if (std::string why; !audio.Open(why)) err << "munch: " << why << "; playing without sound.\n";
    platform::RendererFrames frames(renderer);
    FrameSourceGuard guard(&frames);
    platform::UiPointer pointer;
    platform::ParticleSim particles;

    std::vector<std::pair<double, std::string>> shots = options.screenshots;
    std::stable_sort(shots.begin(), shots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    size_t nextShot = 0;

    std::vector<double> frameMs;
    double firstFrameMs = -1;
    bool appPaused = false;
    int swapInterval = -1;
    Clock::time_point last = Clock::now();
    std::vector<std::string> scriptKeys;

    for (;;) {
        window.PollEvents();
        if (window.CloseRequested()) break;
        if (window.Iconified()) {
            // Minimised: the application pause, and nothing runs until the window comes back.
            if (!appPaused) {
                world.ApplicationPause(true);
                audio.SetPaused(true);
                appPaused = true;
            }
            window.PollEvents(true);
            last = Clock::now();
            continue;
        }
        if (appPaused) {
            world.ApplicationPause(false);
            audio.SetPaused(false);
            appPaused = false;
        }

        int fw = window.FramebufferWidth(), fh = window.FramebufferHeight();
        if (fw <= 0 || fh <= 0) continue;
        engine::Input::SetScreenSize({static_cast<float>(fw), static_cast<float>(fh)});

        Clock::time_point now = Clock::now();
        float dt = options.fixedStep ? 1.0f / 60.0f
                                     : std::clamp(static_cast<float>(Ms(now - last) / 1000.0), 0.0f, 0.1f);
        last = now;
        Clock::time_point frameStart = now;
        int steps = options.fixedStep ? std::max(1, options.stepsPerFrame) : 1;
        float drawnDt = 0;
        for (int step = 0; step < steps; ++step) {
            // Script actions due in this step, beside whatever the player does.
            const double stepTime = world.Time() + static_cast<double>(dt) + 1e-9;
            for (; nextAction < actions.size() && actions[nextAction].time <= stepTime; ++nextAction) {
                const ScriptAction& a = actions[nextAction];
                ActionOutcome outcome = Perform(a, world);
                if (outcome.performed) {
                    ++performed;
                    if (a.verb == Verb::Key) scriptKeys.push_back(a.argument);
                } else {
                    ignored.push_back({{"line", a.line},
                                       {"verb", VerbName(a.verb)},
                                       {"time", a.time},
                                       {"why", outcome.why}});
                }
            }
            {
                // The interface as the player sees it now, for the pointer.
                std::vector<platform::UiElement> seen = platform::CollectUi(world);
                pointer.Update(seen);
                if (step == 0) pointer.Scroll(seen, engine::Input::PointerPosition(), window.TakeScroll());
            }
            world.Step(dt);
            drawnDt += dt;
            for (const std::string& key : scriptKeys) engine::Input::KeyRelease(key);
            scriptKeys.clear();
            if (step + 1 < steps) engine::Input::EndFrame();
            if (options.seconds && world.Time() >= *options.seconds - 1e-9) break;
        }
        dt = drawnDt;
        particles.Step(world, dt);
        audio.Update(world);

        std::vector<platform::UiElement> ui = platform::CollectUi(world);
        renderer.Draw(world, fw, fh, ui, pointer.Held(), particles);
        for (; nextShot < shots.size() && shots[nextShot].first <= world.Time() + 1e-9; ++nextShot)
            engine::FrameCapture::WritePng(shots[nextShot].second, 1);

        // Pacing: the game's frame rate when it sets one, else the display's.
        int target = world.TargetFrameRate();
        int wanted = options.fixedStep || target > 0 ? 0 : 1;
        if (wanted != swapInterval) window.SetSwapInterval(swapInterval = wanted);
        window.SwapBuffers();
        engine::Input::EndFrame();

        Clock::time_point done = Clock::now();
        if (firstFrameMs < 0) firstFrameMs = Ms(done - started);
        frameMs.push_back(Ms(done - frameStart));
        if (!options.fixedStep && target > 0) {
            auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
            std::this_thread::sleep_until(frameStart + period);
        }

        if (options.seconds && world.Time() >= *options.seconds - 1e-9) break;
        if (world.QuitRequested()) break;
    }

    session.Close();
    audio.SetPaused(true);
    nlohmann::json summary = Summarize(world);
    summary["actions"] = {
        {"performed", performed}, {"ignored", ignored}, {"pending", actions.size() - nextAction}};
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    summary["window"] = {{"framesDrawn", frameMs.size()},
                         {"medianFrameMs", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]},
                         {"firstFrameMs", firstFrameMs},
                         {"width", window.FramebufferWidth()},
                         {"height", window.FramebufferHeight()},
                         {"clicks", pointer.clicks()},
                         {"uiElements", renderer.Stats().uiElements},
                         {"glyphs", renderer.Stats().glyphs},
                         {"meshes", renderer.Stats().meshes},
                         {"sound", audio.IsOpen()}};
    if (run.json) {
        out << summary.dump() << "\n";
    } else {
        out << "scene " << summary["scene"].get<std::string>() << ": " << summary["frames"] << " frames, "
            << summary["time"] << " s of game time, " << frameMs.size() << " drawn (median "
            << summary["window"]["medianFrameMs"] << " ms)\n";
        out << "screen " << summary["screen"].get<std::string>() << ", money " << summary["money"]
            << ", weight " << summary["weight"] << "\n";
    }
    return 0;
}

}  // namespace app
