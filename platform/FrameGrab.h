#pragma once
// The pixels behind screenshots: the renderer's last frame, enlarged for super-sized captures.
#include "engine/ScreenCapture.h"

namespace platform {

class Renderer;

// Each pixel becomes factor x factor pixels, blended bilinearly with its neighbours.
engine::FramePixels Enlarge(const engine::FramePixels& in, int factor);

class RendererFrames final : public engine::FrameSource {
public:
    explicit RendererFrames(const Renderer& renderer) : renderer_(renderer) {}
    bool ReadFrame(int superSize, engine::FramePixels& out) override;
    bool FrameReadable() override;

private:
    const Renderer& renderer_;
};

}  // namespace platform
