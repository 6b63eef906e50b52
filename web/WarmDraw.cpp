#include "web/WarmDraw.h"

#include <emscripten.h>

#include <string>

#include "engine/Log.h"
#include "platform/ParticleSim.h"
#include "platform/Renderer.h"
#include "platform/UiTree.h"

namespace {

// The code paths matter, not the pixels: a small target costs the GPU process little.
constexpr int kWidth = 195, kHeight = 422;

// A WebGL 2 context on an OffscreenCanvas, made emscripten's current one, with the attributes the
// page's window asks for (so the GPU process builds the same shaders); 0 where there is none.
EM_JS(int, OpenOffscreenContext, (int width, int height), {
    if (typeof OffscreenCanvas == "undefined" || typeof GL != "object") return 0;
    try {
        var attributes = {antialias : false, depth : true, stencil : true, alpha : true, majorVersion : 2};
        var gl = new OffscreenCanvas(width, height).getContext("webgl2", attributes);
        if (!gl) return 0;
        var handle = GL.registerContext(gl, attributes);
        GL.makeContextCurrent(handle);
        return handle;
    } catch (e) {
        return 0;
    }
});

// The context let go: no longer current, forgotten by emscripten, and lost, so the GPU process
// frees what it holds now rather than when the collector finds the canvas.
EM_JS(void, CloseOffscreenContext, (int handle), {
    var context = GL.getContext(handle);
    if (!context) return;
    if (GL.currentContext == context) GL.makeContextCurrent(0);
    GL.deleteContext(handle);
    var lose = context.GLctx.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
});

}  // namespace

WarmDraw::WarmDraw() {
    context_ = OpenOffscreenContext(kWidth, kHeight);
    if (!context_) return;
    renderer_ = std::make_unique<platform::Renderer>();
    renderer_->Start();
}

WarmDraw::~WarmDraw() {
    Release();
}

void WarmDraw::Release() {
    renderer_.reset();  // its GL objects go while their context is current
    if (context_) CloseOffscreenContext(context_);
    context_ = 0;
}

void WarmDraw::Frame(const engine::World& world) {
    if (!renderer_) return;
    std::string error;
    if (renderer_->Finish(error)) {
        const platform::ParticleSim particles;
        renderer_->Draw(world, kWidth, kHeight, platform::CollectUi(world), nullptr, particles);
        drawn_ = true;
        EM_ASM(Module.munchWarmDrawn = true;);
    } else {
        engine::Log::Warning("munch: the warm-up cannot draw: " + error);
    }
    // One frame runs every draw path; the context is of no use after it.
    Release();
}
