/*
 * Polls two keys each frame and, when one goes down, captures the view into a time-stamped file.
 * The folder is made on demand before the capture, and the path is logged after the request.
 */
#include "game/kit/motion/ScreenshotCapture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Registry.h"
#include "engine/ScreenCapture.h"

std::string ScreenshotCapture::Folder() {
    return engine::PersistentDataPath() + "/" + FolderName + "/";
}

std::string ScreenshotCapture::FileNameFor(const engine::DateTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "Screenshot_%02d-%02d-%04d-%02d-%02d-%02d.png", t.Day(), t.Month(),
                  t.Year(), t.Hour(), t.Minute(), t.Second());
    return name;
}

void ScreenshotCapture::OnFrame() {
    auto down = [](const std::string& key) { return !key.empty() && engine::Input::GetKeyDown(key); };
    // The screen-size key wins when both go down in one frame, and a single picture is taken.
    bool screenSize = down(ScreenSizeKey);
    if (!screenSize && !down(DoubleSizeKey)) return;
    const std::string folder = Folder();
    std::error_code ec;
    // The error-code overloads report failure through ec, so an unusable folder ends in a warning
    // and no capture rather than an exception.
    if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    if (ec) {
        engine::Log::Warning("Screenshot: cannot create the folder " + folder + " (" + ec.message() + ")");
        return;
    }
    // Two presses within one second give the same name; the later capture replaces the earlier file.
    std::string path = folder + FileNameFor(engine::Clock::Now());
    engine::FrameCapture::CaptureScreenshot(path, screenSize ? 1 : 2);
    engine::Log::Info(path);
}

MUNCH_REGISTER(ScreenshotCapture);
