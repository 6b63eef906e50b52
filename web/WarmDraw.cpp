#include "web/WarmDraw.h"

#include <emscripten.h>

#include <string>

#include "engine/Log.h"
#include "platform/ParticleSim.h"
#include "platform/Renderer.h"
#include "platform/UiTree.h"

namespace {

// The code paths matter, not the pixels.
constexpr int kWidth = 195, kHeight = 422;

// A stand-in WebGL 2 context, made emscripten's current one: every call is taken and does nothing,
// objects are new empty ones, and shaders and programs always build (with no active uniforms or
// attributes). A real one (an OffscreenCanvas's) cost the page more than the drawing saved: a
// worker asking for it while the page's thread ran the game's start waited for the start to end,
// asked for early it held back the wasm's compile, and its shaders kept the GPU process from the
// page's own. The wasm the renderer runs is the same with this one, and its compiled code serves
// the page. 0 where it cannot be made.
// (clang-format takes the scripts below for C++.)
// clang-format off
EM_JS(int, OpenStandInContext, (int width, int height), {
    if (typeof Proxy != "function" || typeof GL != "object") return 0;
    var ACTIVE_UNIFORMS = 0x8B86, ACTIVE_ATTRIBUTES = 0x8B89;
    var answers = {
        getProgramParameter: function(program, what) {
            return what == ACTIVE_UNIFORMS || what == ACTIVE_ATTRIBUTES ? 0 : true;
        },
        getShaderParameter: function() { return true; },
        getProgramInfoLog: function() { return ""; },
        getShaderInfoLog: function() { return ""; },
        getError: function() { return 0; },
        isContextLost: function() { return false; },
        getExtension: function() { return null; },
        getSupportedExtensions: function() { return []; },
        canvas: null,
        drawingBufferWidth: width,
        drawingBufferHeight: height
    };
    var made = function() { return {}; };
    var nothing = function() {};
    var gl = new Proxy(answers, {
        get: function(target, name) {
            if (name in target) return target[name];
            return typeof name == "string" && name.startsWith("create") ? made : nothing;
        }
    });
    var handle = GL.registerContext(gl, {majorVersion: 2});
    GL.makeContextCurrent(handle);
    return handle;
});

// The context let go: no longer current, and forgotten by emscripten with every object it made.
EM_JS(void, CloseStandInContext, (int handle), {
    var context = GL.getContext(handle);
    if (!context) return;
    if (GL.currentContext == context) GL.makeContextCurrent(0);
    GL.deleteContext(handle);
});
    // clang-format on

    }  // namespace

    WarmDraw::WarmDraw() {
        context_ = OpenStandInContext(kWidth, kHeight);
        if (!context_) return;
        renderer_ = std::make_unique<platform::Renderer>();
        renderer_->Start();
    }

    WarmDraw::~WarmDraw() {
        Release();
    }

    void WarmDraw::Release() {
        renderer_.reset();  // its GL objects go while their context is current
        if (context_) CloseStandInContext(context_);
        context_ = 0;
    }

    void WarmDraw::Frame(const engine::World& world) {
        if (!renderer_) return;
        std::string error;
        if (renderer_->Finish(error)) {
            const platform::ParticleSim particles;
            renderer_->Draw(world, kWidth, kHeight, platform::CollectUi(world), nullptr, particles);
            EM_ASM(Module.munchWarmDrawn = true; performance.mark('munch:warm-drawn'););
        } else {
            engine::Log::Warning("munch: the warm-up cannot draw: " + error);
        }
        // One frame runs every draw path; the context is of no use after it.
        Release();
    }
