#pragma once
// Writes a PNG screenshot of the game view when its screen-size key (the screen's resolution) or its
// double-size key (twice that) goes down, into "Screenshots/" in the persistent data folder, so a
// player's build never writes beside the program. The keys are scene settings: a scene whose
// controls use "s" and "w" (steering) gives it other keys.
#include <string>

#include "engine/Component.h"
#include "engine/DateTime.h"

class ScreenshotCapture : public engine::Behaviour {
public:
    static constexpr const char* FolderName = "Screenshots";

    // Input key names; an empty name is never pressed.
    std::string ScreenSizeKey = "s";
    std::string DoubleSizeKey = "w";

    void Fields(engine::FieldVisitor& v) override {
        v("ScreenSizeKey", ScreenSizeKey);
        v("DoubleSizeKey", DoubleSizeKey);
    }

    void OnFrame() override;

    // The folder the screenshots go to: "Screenshots/" in the persistent data folder.
    static std::string Folder();
    // "Screenshot_dd-MM-yyyy-HH-mm-ss.png" for that local time.
    static std::string FileNameFor(const engine::DateTime& localTime);
};
