#pragma once
// The warm-up worker's drawing: the renderer's start and the scene's first frame drawn into a small
// offscreen WebGL 2 context, so the draw path's wasm (and the GL bindings it calls) is compiled on
// the worker's thread too, not during the page's first frame. Where the worker has no offscreen
// canvas or no WebGL 2 it draws nothing and the rest of the warm-up goes on as before.
#include <memory>

namespace engine {
class World;
}
namespace platform {
class Renderer;
}

class WarmDraw {
public:
    // Opens the context and starts the renderer (shaders handed over, textures uploaded), as the
    // page's start does before it loads the scene.
    WarmDraw();
    // Releases the renderer's GL objects and the context (lost at once, not left for the collector).
    ~WarmDraw();
    WarmDraw(const WarmDraw&) = delete;
    WarmDraw& operator=(const WarmDraw&) = delete;

    // Draws one frame of the world with its interface, then releases the context; nothing without
    // one.
    void Frame(const engine::World& world);
    // Whether a frame was drawn.
    bool Drawn() const { return drawn_; }

private:
    void Release();

    int context_ = 0;
    std::unique_ptr<platform::Renderer> renderer_;
    bool drawn_ = false;
};
