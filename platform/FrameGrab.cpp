/*
 * Turns the renderer's last frame into the picture a capture asks for. ReadFrame reads the pixels
 * into a local frame and passes them through Enlarge, which resamples them on the CPU by a whole
 * factor. FrameReadable hands its question on to the renderer.
 */
#include "platform/FrameGrab.h"

#include <algorithm>
#include <cmath>

#include "platform/Renderer.h"

namespace platform {

engine::FramePixels Enlarge(const engine::FramePixels& in, int factor) {
    // Past this point both sizes are at least 1, which the clamps in px need for a valid range.
    if (factor <= 1 || in.width <= 0 || in.height <= 0) return in;
    engine::FramePixels out;
    out.width = in.width * factor;
    out.height = in.height * factor;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    auto px = [&](int x, int y, int c) {
        x = std::clamp(x, 0, in.width - 1);
        y = std::clamp(y, 0, in.height - 1);
        return static_cast<float>(
            in.rgba[(static_cast<size_t>(y) * static_cast<size_t>(in.width) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c)]);
    };
    const float f = static_cast<float>(factor);
    for (int y = 0; y < out.height; ++y) {
        // Maps pixel centre to pixel centre, so the picture does not shift. With factor 2, output
        // row 0 gives sy = -0.25, y0 = -1, ty = 0.75; px clamps row -1 to row 0, so the edge keeps
        // its own value.
        float sy = (static_cast<float>(y) + 0.5f) / f - 0.5f;
        int y0 = static_cast<int>(std::floor(sy));
        float ty = sy - static_cast<float>(y0);
        for (int x = 0; x < out.width; ++x) {
            float sx = (static_cast<float>(x) + 0.5f) / f - 0.5f;
            int x0 = static_cast<int>(std::floor(sx));
            float tx = sx - static_cast<float>(x0);
            for (int c = 0; c < 4; ++c) {
                float top = px(x0, y0, c) * (1 - tx) + px(x0 + 1, y0, c) * tx;
                float bottom = px(x0, y0 + 1, c) * (1 - tx) + px(x0 + 1, y0 + 1, c) * tx;
                float v = top * (1 - ty) + bottom * ty;
                out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) *
                             4 +
                         static_cast<size_t>(c)] =
                    static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
        }
    }
    return out;
}

bool RendererFrames::ReadFrame(int superSize, engine::FramePixels& out) {
    // Read into a local first, so a failed read leaves out untouched.
    engine::FramePixels frame;
    if (!renderer_.ReadPixels(frame.width, frame.height, frame.rgba)) return false;
    out = Enlarge(frame, std::max(1, superSize));
    return true;
}

bool RendererFrames::FrameReadable() {
    return renderer_.FrameReadable();
}

}  // namespace platform
