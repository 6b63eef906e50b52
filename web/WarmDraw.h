#pragma once
// The warm-up worker's drawing: the renderer's start and the scene's first frame, drawn into a
// stand-in WebGL 2 context that does nothing, so the drawing code's wasm (the meshes, the
// interface, the uploads) is compiled on the worker's thread too, not during the page's first
// frame. Where the stand-in cannot be made the worker draws nothing and warms up the rest as
// before.
#include <memory>

namespace engine {
class World;
}
namespace platform {
class Renderer;
}

class WarmDraw {
public:
    // Makes the context and starts the renderer (shaders handed over, textures uploaded), as the
    // page's start does before it loads the scene.
    WarmDraw();
    // Releases the renderer's GL objects and the context.
    ~WarmDraw();
    WarmDraw(const WarmDraw&) = delete;
    WarmDraw& operator=(const WarmDraw&) = delete;

    // Draws one frame of the world with its interface, then releases the context; nothing without
    // one.
    void Frame(const engine::World& world);

private:
    void Release();

    int context_ = 0;
    std::unique_ptr<platform::Renderer> renderer_;
};
