#include "game/kit/motion/ScreenshotCapture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/ScreenCapture.h"

std::string ScreenshotCapture::FileNameFor(const engine::DateTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "Screenshot_%02d-%02d-%04d-%02d-%02d-%02d.png", t.Day(), t.Month(),
                  t.Year(), t.Hour(), t.Minute(), t.Second());
    return name;
}

void ScreenshotCapture::OnFrame() {
    bool screenSize = engine::Input::GetKeyDown("s");
    if (!screenSize && !engine::Input::GetKeyDown("w")) return;
    std::error_code ec;
    if (!std::filesystem::exists(Folder, ec)) std::filesystem::create_directories(Folder, ec);
    // Two presses within one second give the same name; the later capture replaces the earlier file.
    std::string fileName = FileNameFor(engine::Clock::Now());
    std::string path = (std::filesystem::path(Folder) / fileName).string();
    engine::FrameCapture::CaptureScreenshot(path, screenSize ? 1 : 2);
    engine::Log::Info(std::string(Folder) + fileName);
}

MUNCH_REGISTER(ScreenshotCapture);
