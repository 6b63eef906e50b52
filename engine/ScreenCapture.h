#pragma once
// Screenshots as PNG files. Game code asks through ScreenCapture::CaptureScreenshot (Render.h); the
// writer behind that request lives here. The platform supplies the pixels of the frame it drew last
// through a FrameSource; the writer encodes them and writes the file. With no source (headless) or
// before the first frame was drawn, a capture writes one log line and no file. A source whose frame
// is readable only between drawing it and showing it (a window drawn straight to the screen) has
// the captures asked for in between wait for the frame being made: they are written once it is
// drawn, before it is shown, so each holds the frame the player sees next.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 8-bit RGBA pixels, rows from the top of the image down.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// What the platform implements. ReadFrame fills `out` with the last drawn frame at `superSize`
// times the screen's resolution in each direction; false when nothing has been drawn yet.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual bool ReadFrame(int superSize, FramePixels& out) = 0;
    // False while no frame can be read now but one is being made: captures then wait for it.
    virtual bool FrameReadable() { return true; }
};

namespace FrameCapture {

// The source of the pixels; nullptr (the start value) means no frame is ever rendered. The source
// must outlive its installation. Changing it drops the captures still waiting (one log line each).
void SetSource(FrameSource* source);
FrameSource* Source();

// Records the request (ScreenCapture::Requests) and writes it with WritePng. The first call makes
// WritePng the screen capture's writer for the process.
void CaptureScreenshot(const std::string& path, int superSize = 1);

// Reads a frame from the source and replaces the file at `path` with it; false, with one log line,
// when there is no frame or the file cannot be written. While the source's frame is not readable the
// capture waits for WritePending and this says true.
bool WritePng(const std::string& path, int superSize);

// Writes the captures waiting for the frame, in the order they were asked for; the platform calls it
// once a frame is drawn and still readable.
void WritePending();
size_t PendingCount();

// A PNG file of the pixels (colour type RGBA, 8 bits per channel, no filtering, stored deflate
// blocks: screenshots are few, and this needs no compression library).
std::vector<uint8_t> EncodePng(const FramePixels& pixels);

}  // namespace FrameCapture

}  // namespace engine
