#include "app/WindowRun.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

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
#include "platform/Sound.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"
#include "platform/Window.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Installs the frame source for the run and takes it away again, whatever happens in between.
struct FrameSourceGuard {
    explicit FrameSourceGuard(engine::FrameSource* s) { engine::FrameCapture::SetSource(s); }
    ~FrameSourceGuard() { engine::FrameCapture::SetSource(nullptr); }
    FrameSourceGuard(const FrameSourceGuard&) = delete;
    FrameSourceGuard& operator=(const FrameSourceGuard&) = delete;
};

// What the window adds to the session's summary: frames drawn and their pace, the drawing's size and
// what it held, and whether sound played.
nlohmann::json WindowEntry(const std::vector<double>& frameMs, double firstFrameMs,
                           const platform::Window& window, const platform::UiPointer& pointer,
                           const platform::Renderer& renderer, const platform::AudioOut& audio) {
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    return {{"framesDrawn", frameMs.size()},
            {"medianFrameMs", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]},
            {"firstFrameMs", firstFrameMs},
            {"width", window.FramebufferWidth()},
            {"height", window.FramebufferHeight()},
            {"clicks", pointer.clicks()},
            {"uiElements", renderer.Stats().uiElements},
            {"glyphs", renderer.Stats().glyphs},
            {"meshes", renderer.Stats().meshes},
            {"sound", audio.IsOpen()}};
}

void PrintText(const nlohmann::json& summary, std::ostream& out) {
    out << "scene " << summary["scene"].get<std::string>() << ": " << summary["frames"] << " frames, "
        << summary["time"] << " s of game time, " << summary["window"]["framesDrawn"] << " drawn (median "
        << summary["window"]["medianFrameMs"] << " ms)\n";
    out << "screen " << summary["screen"].get<std::string>() << ", money " << summary["money"] << ", weight "
        << summary["weight"] << "\n";
}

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

    // The game's sounds and the font are made on worker threads while the window opens; a play that comes
    // before its sound is made waits for it.
    platform::PrepareSounds(platform::SoundRecipes());
    std::future<platform::Renderer::LoadedFont> font = platform::Renderer::LoadFontAhead();

    platform::Window window;
    std::string error;
    if (!window.Open(options.width, options.height, "Munch", error)) {
        err << "munch: " << error << "\n";
        return 3;
    }
    platform::Renderer renderer;
    if (!renderer.Init(error, std::move(font))) {
        err << "munch: " << error << "\n";
        return 3;
    }

    // Materials, sprites and sounds are named assets under the assets folder.
    std::string assets = run.assetsDir.empty() ? DefaultAssetsDir() : run.assetsDir;
    if (engine::Resources::Root() != assets) engine::Resources::SetRoot(assets);

    // Sound opens before the scene loads, so what the scene starts (its tune) is heard.
    platform::AudioOut audio;
    if (std::string why; !audio.Open(why)) err << "munch: " << why << "; playing without sound.\n";

    // The interface is laid out for the window from the first frame on.
    RunOptions sized = run;
    sized.size = std::pair{std::max(1, window.FramebufferWidth()), std::max(1, window.FramebufferHeight())};
    HeadlessSession session;
    if (int code = session.Load(sized, err); code != 0) return code;
    engine::World& world = session.world();

    platform::RendererFrames frames(renderer);
    FrameSourceGuard guard(&frames);
    platform::UiPointer pointer;
    platform::ParticleSim particles;
    session.Attach({&pointer, &particles, &audio});

    std::vector<std::pair<double, std::string>> shots = options.screenshots;
    std::stable_sort(shots.begin(), shots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    size_t nextShot = 0;

    std::vector<double> frameMs;
    double firstFrameMs = -1;
    bool appPaused = false;
    int swapInterval = -1;
    Clock::time_point last = Clock::now();

    for (;;) {
        window.PollEvents();
        if (window.CloseRequested()) break;
        if (window.Iconified()) {
            // Minimised: the application pause, and nothing runs until the window comes back.
            if (!appPaused) {
                appPaused = true;
                session.Pause(true);
            }
            window.PollEvents(true);
            last = Clock::now();
            continue;
        }
        if (appPaused) {
            appPaused = false;
            session.Pause(false);
        }

        int fw = window.FramebufferWidth(), fh = window.FramebufferHeight();
        if (fw <= 0 || fh <= 0) continue;
        engine::Input::SetScreenSize({static_cast<float>(fw), static_cast<float>(fh)});

        Clock::time_point now = Clock::now();
        FrameTiming timing;
        timing.dt = options.fixedStep ? 1.0f / 60.0f
                                      : std::clamp(static_cast<float>(Ms(now - last) / 1000.0), 0.0f, 0.1f);
        timing.steps = options.fixedStep ? std::max(1, options.stepsPerFrame) : 1;
        timing.until = options.seconds;
        last = now;
        Clock::time_point frameStart = now;
        session.Frame(timing);

        renderer.Draw(world, fw, fh, platform::CollectUi(world), pointer.Held(), particles);
        // The frame is read where it was drawn, before the window shows it: the captures this frame
        // asked for, then those the command line asked for now.
        engine::FrameCapture::WritePending();
        for (; nextShot < shots.size() && shots[nextShot].first <= world.Time() + 1e-9; ++nextShot)
            engine::FrameCapture::WritePng(shots[nextShot].second, 1);

        // Pacing: the game's frame rate when it sets one, else the display's.
        int target = world.TargetFrameRate();
        int wanted = options.fixedStep || target > 0 ? 0 : 1;
        if (wanted != swapInterval) window.SetSwapInterval(swapInterval = wanted);
        renderer.FrameShown();
        window.SwapBuffers();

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
    nlohmann::json summary = session.Summary();
    summary["window"] = WindowEntry(frameMs, firstFrameMs, window, pointer, renderer, audio);
    if (run.json) {
        out << summary.dump() << "\n";
    } else {
        PrintText(summary, out);
    }
    return ProgressExitCode(world, err);
}

}  // namespace app
