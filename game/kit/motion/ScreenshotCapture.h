#pragma once
// Writes a PNG screenshot of the game view when "s" (screen resolution) or "w" (twice that) goes
// down, into "Assets/Screenshots/" under the working directory.
#include <string>

#include "engine/Component.h"
#include "engine/DateTime.h"

class ScreenshotCapture : public engine::Behaviour {
public:
    static constexpr const char* Folder = "Assets/Screenshots/";

    void OnFrame() override;

    // "Screenshot_dd-MM-yyyy-HH-mm-ss.png" for that local time.
    static std::string FileNameFor(const engine::DateTime& localTime);
};
