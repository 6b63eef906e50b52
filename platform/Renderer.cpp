/*
 * Draws a world and its interface through OpenGL: meshes, skinned characters, sky, sprites, lines,
 * trails, particles, images and text. Start hands the shaders to the driver and uploads the shared
 * textures, Finish collects the build result, and Draw then renders one frame, camera by camera,
 * with the screen interface on top. Meshes are gathered into draw lists and issued one by one,
 * while blended shapes are pushed as triangles into a shared batch that FlushUnlit uploads, draws
 * and empties. Meshes, textures and sprite images are made on first use and kept in caches,
 * failures included, so a warning isn't repeated each frame. ReadPixels gives back the last frame
 * while it can still be read.
 */
#include "platform/Renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/Animator.h"
#include "engine/EnabledList.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/MeshDeformer.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/SkinnedMesh.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/Pictures.h"

namespace platform {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

// The enabled renderers of one kind, from the world's renderer list (in scene order, as drawn).
template <class T>
std::vector<const T*> EnabledRenderers(const engine::World& world) {
    // The pointers are borrowed from the world and good for the current pass. Callers still test
    // enabled() and IsTemplate() themselves before drawing.
    std::vector<const T*> out;
    for (const engine::Renderer* r : engine::EnabledList<engine::Renderer>::Of(world))
        if (auto* t = dynamic_cast<const T*>(r)) out.push_back(t);
    return out;
}

// Factor on the colour of a held button's graphic: a channel at 1.0 shows as 0.78. It is applied
// through Rgb, so alpha keeps its value.
constexpr float kPressedTint = 0.78f;

// A negative location stands for a uniform the program does not have, and the setter then does
// nothing; the setters below follow the same rule. GL_FALSE means the matrix is handed over in
// GL's own column order, untransposed.
void SetMat4(GLint loc, const Mat4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
void SetVec3(GLint loc, Vector3 v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetColor(GLint loc, Color c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void SetFloat(GLint loc, float f) {
    if (loc >= 0) glUniform1f(loc, f);
}

// Scales the three colour channels and leaves alpha alone. Nothing is clamped, so a light with an
// intensity above 1 keeps its extra brightness.
Color Rgb(Color c, float scale) {
    return {c.r * scale, c.g * scale, c.b * scale, c.a};
}

// Shaders by their family, the part before the first "/": "Unlit", "UI/Font", "Sprites/Default"
// and "Particles/..." draw their colour as it is; every other shader is lit.
bool IsUnlitShader(const engine::Material& m) {
    // A name without a slash counts whole, since find then returns npos and substr takes
    // everything: "Unlit" matches just as "Unlit/Color" does. The family must match exactly, so
    // "UnlitGlow/Color" is lit.
    std::string_view s = m.shader();
    std::string_view family = s.substr(0, s.find('/'));
    return family == "Unlit" || family == "UI" || family == "Sprites" || family == "Particles";
}

// The materials a mesh draws with; slot i for submesh i, the last slot for any further submesh.
engine::Material* SlotMaterial(const engine::Renderer* r, size_t submesh) {
    // With two slots, submesh 5 gets slot 1. Null comes back for no renderer, for no slots, or for
    // a slot that holds nothing; callers then fall back to a default colour.
    if (!r) return nullptr;
    const auto& slots = r->sharedMaterials();
    if (slots.empty()) return nullptr;
    return slots[std::min(submesh, slots.size() - 1)].get();
}

// The 0.3 for a missing camera must equal the near plane of the fallback projection in DrawCamera,
// because WhollyAhead judges against this value what the projection cuts off. The lower bound
// keeps a perspective projection from dividing by a near plane of zero.
float NearPlane(const engine::Camera* cam) {
    return cam ? std::max(0.001f, cam->nearClipPlane) : 0.3f;
}

// The far plane is held at least 0.01 beyond the near one, since equal planes would divide by zero
// in the depth terms. The angle stays within 1 to 179 degrees because the tangent of half of it
// runs away at 180.
Mat4 CameraProjection(const engine::Camera& cam, float aspect) {
    float n = NearPlane(&cam), f = std::max(n + 0.01f, cam.farClipPlane);
    return cam.orthographic ? Mat4::Orthographic(cam.orthographicSize, aspect, n, f)
                            : Mat4::Perspective(std::clamp(cam.fieldOfView, 1.0f, 179.0f), aspect, n, f);
}

}  // namespace

// One submesh ready to draw, its material already boiled down to plain values. The mesh and
// texture pointers are borrowed from the renderer's caches, so a MeshDraw must not outlive the
// pass that built it.
struct Renderer::MeshDraw {
    const GpuMesh* mesh;
    Mat4 model;
    uint32_t first, count;
    Color color;
    Color emission;
    float gloss;
    bool unlit;
    const Texture* texture;
    float distance;  // from the camera, for sorting transparent draws
    Closure closure = Closure::Open;
    engine::Bounds box;  // around the mesh's positions, in the space `model` takes them from
};

Renderer::Renderer() = default;

// Needs the GL context still current. EnsureTarget makes the framebuffer, its colour texture and
// its depth buffer together, so a non-zero fbo_ answers for all three.
Renderer::~Renderer() {
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &targetColor_);
        glDeleteRenderbuffers(1, &targetDepth_);
    }
}

namespace {
// The browser build draws with WebGL 2, whose shaders are GLSL ES 3.00.
#ifdef __EMSCRIPTEN__
constexpr ShaderDialect kShaderDialect = ShaderDialect::Es300;
#else
constexpr ShaderDialect kShaderDialect = ShaderDialect::Desktop330;
#endif

// A native window is drawn straight into its back buffer, which holds the frame until it is shown:
// captures read it there, and no frame is copied. A page's canvas is cleared once the page shows it,
// while captures may come at any moment, so the browser draws offscreen and copies the frame over.
#ifdef __EMSCRIPTEN__
constexpr bool kDrawToWindow = false;
#else
constexpr bool kDrawToWindow = true;
#endif
}  // namespace

namespace {

// Runs either on a worker thread or directly inside Start. A failure travels back in `error` with
// the unloaded font, and Start is the one to report it.
Renderer::LoadedFont LoadFont() {
    Renderer::LoadedFont loaded;
    loaded.font.Load(Font::DefaultPath(), loaded.error);
    return loaded;
}

}  // namespace

std::future<Renderer::LoadedFont> Renderer::LoadFontAhead() {
    // The interface's pictures too: the first frame shows several.
    MakePicturesAhead(kPictureSize);
    // The async policy forces a thread right away; the default policy could put the loading off
    // until get(), which would save nothing. A future from std::async waits for its task when
    // destroyed, so dropping the result blocks the caller until the font is read.
    return std::async(std::launch::async, LoadFont);
}

namespace {
// What is drawn in plain white skips the texture lookup in a program of its own where a software
// rasteriser pays for every lookup; a browser's GPU does not, and a program fewer is one fewer to
// compile and ask about at start.
#ifdef __EMSCRIPTEN__
constexpr bool kPlainProgram = false;
// UnlitPlain is left out here, so its program is never started or finished. That holds together
// only while kPlainProgram is false, which makes FlushUnlit pass it over.
constexpr ShaderKind kPrograms[] = {ShaderKind::Lit, ShaderKind::LitTextured, ShaderKind::Unlit,
                                    ShaderKind::Sky, ShaderKind::Present};
#else
constexpr bool kPlainProgram = true;
// Start and Finish walk this list, so a program missing from it would be used without having been
// built. UnlitPlain belongs here for as long as kPlainProgram is true.
constexpr ShaderKind kPrograms[] = {ShaderKind::Lit,        ShaderKind::LitTextured, ShaderKind::Unlit,
                                    ShaderKind::UnlitPlain, ShaderKind::Sky,         ShaderKind::Present};
#endif
}  // namespace

// Present is answered by the return after the switch, which also gives the function a result on
// every path.
Program& Renderer::ProgramOf(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit:
            return lit_;
        case ShaderKind::LitTextured:
            return litTextured_;
        case ShaderKind::Unlit:
            return unlit_;
        case ShaderKind::UnlitPlain:
            return unlitPlain_;
        case ShaderKind::Sky:
            return sky_;
        case ShaderKind::Present:
            break;
    }
    return present_;
}

// Call with the GL context current. Nothing here waits for the shaders or reports their errors;
// that is left to Finish, which Draw runs itself if the caller has not done so.
void Renderer::Start(std::future<LoadedFont> font) {
    // Every program is handed over before any is asked about, so the driver may compile them at once.
    for (ShaderKind kind : kPrograms) ProgramOf(kind).Start(kind, kShaderDialect);
    // A vertex array with no buffers attached. A core profile refuses to draw without one bound,
    // and both the sky and the copy to the window draw three vertices that take no attributes.
    glGenVertexArrays(1, &skyVao_);
    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    // One white texel, bound wherever a shape has no picture, so coloured shapes and textured ones
    // go through the same batch. FlushUnlit also compares against its id to recognise plain draws.
    white_.Upload(1, 1, whitePixel, false);
    Picture dot = SoftDot(64);
    dot_.Upload(dot.width, dot.height, dot.rgba.data());

    // get() waits for the worker if it is still reading. A default-constructed future is not
    // valid, and the font is then loaded on the spot.
    LoadedFont loaded = font.valid() ? font.get() : LoadFont();
    if (loaded.font.Loaded()) {
        font_ = std::move(loaded.font);
        // Coverage only, one byte a texel: the shader makes it white with that alpha, so the vertex
        // colour tints it. No mipmaps: labels are drawn near the atlas's size.
        fontAtlas_.UploadCoverage(Font::kAtlasSize, font_.AtlasHeight(), font_.Atlas().data());
    } else {
        // A missing font is no reason to stop: EmitText returns early while the font is not
        // loaded, and the rest of the interface is drawn as usual.
        engine::Log::Warning("munch: " + loaded.error + "; texts are not drawn.");
    }
    // A browser holds commands back until something waits on them: sent now, the shaders compile
    // while the caller goes on.
    glFlush();
}

// Asks the driver for the results once and remembers the outcome in buildError_; later calls
// repeat the same answer without touching GL. The flag is set before the loop, so a failed build
// is not tried again on the next frame, and the loop stops at the first program that fails.
bool Renderer::Finish(std::string& error) {
    if (!finished_) {
        finished_ = true;
        for (ShaderKind kind : kPrograms)
            if (!ProgramOf(kind).Finish(buildError_)) break;
    }
    if (buildError_.empty()) return true;
    error = buildError_;
    return false;
}

// ---------------------------------------------------------------- assets

namespace {

// A fitted mesh is made for its box: the box's exact numbers join the key. Their bytes rather than
// text, since the key is built for every model drawn in every frame.
void AppendBoxKey(std::string& key, const engine::Bounds& box) {
    // Adds 24 raw bytes, six floats of four bytes, after the separator. The bytes may include
    // zeros, so the key has to be handled as a std::string with its length and not as a C string.
    // Boxes compare bit for bit: the slightest change in a size gives another key and another
    // mesh.
    const float v[6] = {box.center.x,  box.center.y,  box.center.z,
                        box.extents.x, box.extents.y, box.extents.z};
    key += '|';
    key.append(reinterpret_cast<const char*>(v), sizeof v);
}

}  // namespace

// Finds or builds the GPU mesh for a filter, and hands out the default colours of its parts for
// submeshes without a material. A mesh with a file goes to ModelFile even if it has a recipe as
// well. Null means there is nothing to draw.
const GpuMesh* Renderer::MeshFor(const engine::MeshFilter& filter, std::vector<Color>& partColors) {
    const engine::Mesh* asset = filter.mesh.get();
    if (!asset) return nullptr;
    if (!asset->file.empty()) return ModelFile(*asset, filter.bounds, partColors);
    const std::string& recipe = asset->recipe;
    std::string key = recipe;
    MeshData data;
    // Whether a recipe names a primitive is learnt once: finding out builds the whole mesh.
    bool built = false, primitive = false;
    // When the recipe was met before, `data` stays empty and just the yes or no is taken. On a
    // first meeting MakePrimitive has already filled `data`, which `built` records so the work is
    // not done twice.
    if (auto known = primitiveRecipes_.find(recipe); known != primitiveRecipes_.end()) {
        primitive = known->second;
    } else {
        primitive = MakePrimitive(recipe, data);
        built = true;
        primitiveRecipes_.emplace(recipe, primitive);
    }
    // A primitive comes out the same whatever the filter's bounds, so its recipe alone is the key
    // and filters share one GPU mesh. A model is shaped to the box, so it gets one mesh for each
    // recipe and box.
    if (!primitive) AppendBoxKey(key, filter.bounds);
    auto it = meshes_.find(key);
    if (it != meshes_.end()) {
        // The colours are copied on a hit too, so the caller sees the same result as on the call
        // that built the mesh. A recipe that failed earlier is also a hit, with no colours and a
        // null mesh.
        partColors = it->second.partColors;
        return it->second.gpu.get();
    }
    MeshEntry entry;
    // The recipe can be known as a primitive while `data` is still empty, as the lookup above
    // skips building. It must be filled before the upload below.
    if (primitive && !built) MakePrimitive(recipe, data);
    if (!primitive && !MakeModel(recipe, filter.bounds, data, entry.partColors)) {
        // Said once per mesh; the mesh is then not drawn.
        engine::Log::Warning("munch: the mesh \"" + asset->name() +
                             "\" has no recipe the renderer knows (\"" + recipe + "\"); it is not drawn.");
        // The empty entry remembers the failure: the next frame finds it, returns null, and
        // neither tries the recipe nor warns again.
        meshes_.emplace(key, MeshEntry{});
        return nullptr;
    }
    entry.gpu = std::make_unique<GpuMesh>();
    entry.gpu->Upload(data);
    partColors = entry.partColors;
    // The caller may keep this pointer while more meshes are added, because the entry holds the
    // GpuMesh through a unique_ptr and a growing map moves the owner, not the mesh.
    return meshes_.emplace(key, std::move(entry)).first->second.gpu.get();
}

const GpuMesh* Renderer::ModelFile(const engine::Mesh& asset, const engine::Bounds& box,
                                   std::vector<Color>& partColors) {
    // The prefix keeps file names apart from recipes, which share the same map.
    std::string key = "file:" + asset.file;
    AppendBoxKey(key, box);
    if (auto it = meshes_.find(key); it != meshes_.end()) {
        partColors = it->second.partColors;
        return it->second.gpu.get();
    }
    MeshEntry entry;
    // The text is set beforehand because the first three tests in the condition below leave
    // `error` alone; ReadObjModel can replace it with something more exact.
    std::string text, error = "it cannot be read";
    std::filesystem::path path = std::filesystem::path(engine::Resources::Root()) / "models" / asset.file;
    MeshData data;
    // The order matters: the root and the relative path are checked before the file is opened, and
    // the text is parsed only once it has been read. Any failure leaves entry.gpu null, and that
    // null is cached below.
    if (engine::Resources::Root().empty() || !engine::Resources::IsSafeRelativePath(asset.file) ||
        !engine::ReadWholeFile(path.string(), text) || !ReadObjModel(text, box, data, error)) {
        engine::Log::Warning("munch: the mesh \"" + asset.name() + "\": " + path.string() + ": " + error +
                             "; it is not drawn.");
    } else {
        entry.gpu = std::make_unique<GpuMesh>();
        entry.gpu->Upload(data);
    }
    // A model from a file brings no part colours. Clearing the list keeps colours left over in the
    // caller's vector from being taken for this mesh's own.
    partColors.clear();
    return meshes_.emplace(key, std::move(entry)).first->second.gpu.get();
}

// Returns a cached texture, or null when no file could be used. The null is cached as well, so a
// missing file costs one search and not one per frame.
const Texture* Renderer::TextureFile(const std::string& file) {
    if (file.empty() || engine::Resources::Root().empty()) return nullptr;
    std::string key = "file:" + file;
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> tex;
    namespace fs = std::filesystem;
    fs::path root = engine::Resources::Root();
    // For "apple" this tries textures/apple, then textures/apple.png, then apple directly under
    // the root. The first file that decodes wins; one that exists but cannot be decoded is warned
    // about and the search goes on.
    for (fs::path candidate : {root / "textures" / file, root / "textures" / (file + ".png"), root / file}) {
        // Passing an error code makes is_regular_file answer false for a path it cannot look at,
        // where the other overload would throw.
        std::error_code ec;
        if (!engine::Resources::IsSafeRelativePath(file) || !fs::is_regular_file(candidate, ec)) continue;
        int w = 0, h = 0, n = 0;
        // The final 4 asks for RGBA whatever the file holds, so the upload can count on four bytes
        // a pixel; `n` receives the file's own channel count. The buffer belongs to stb and is
        // freed right after the upload.
        unsigned char* pixels = stbi_load(candidate.c_str(), &w, &h, &n, 4);
        if (!pixels) {
            engine::Log::Warning("munch: cannot read the picture " + candidate.string());
            continue;
        }
        tex = std::make_unique<Texture>();
        tex->Upload(w, h, pixels);
        stbi_image_free(pixels);
        break;
    }
    return textures_.emplace(key, std::move(tex)).first->second.get();
}

const Texture* Renderer::PictureTexture(const std::string& recipe) {
    // Pictures and files share textures_, and the prefixes keep a recipe and a file of the same
    // name apart.
    std::string key = "picture:" + recipe;
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    if (!bakedPicturesRead_) {
        // Set before the attempt, so a bake that cannot be read is tried and reported once. Read
        // keeps nothing when it fails, so Texels then turns down the recipes and they are painted.
        bakedPicturesRead_ = true;
        std::string error;
        if (const std::string path = BakedPicturesPath();
            !path.empty() && !bakedPictures_.Read(path, kPictureSize, error))
            engine::Log::Warning("munch: " + error + "; the pictures are painted instead.");
    }
    std::unique_ptr<Texture> tex;
    std::string error;
    Picture pic;
    // Texels returns false both for a recipe the bake lacks and for bytes it could not read; only
    // the second sets `error`, which is why the painting branch warns just when the text is not
    // empty. bakedTexels_ is a member so that its buffer can be used again for the next picture.
    if (bakedPictures_.Texels(recipe, bakedTexels_, error)) {
        // Painted at build time by the same code: the very texels MakePicture would make here.
        tex = std::make_unique<Texture>();
        tex->Upload(kPictureSize, kPictureSize, bakedTexels_.data());
    } else if (MakePicture(recipe, pic, kPictureSize)) {
        if (!error.empty()) engine::Log::Warning("munch: " + error + "; it is painted instead.");
        tex = std::make_unique<Texture>();
        tex->Upload(pic.width, pic.height, pic.rgba.data());
    } else {
        engine::Log::Warning("munch: there is no picture recipe \"" + recipe + "\"; its sprites draw plain.");
    }
    // An unknown recipe is stored as null, so its warning comes once. ImageOf answers that null by
    // keeping the white texture.
    return textures_.emplace(key, std::move(tex)).first->second.get();
}

// Results are kept by sprite name, so sprites must have distinct names: a second one with the same
// name gets the first one's image. A change to a sprite's picture or rectangle after its first use
// does not show either.
Renderer::SpriteImage Renderer::ImageOf(const engine::Sprite* sprite) {
    // No sprite means a plain white square. uv0 belongs to the lower-left corner, and texture rows
    // count from the top, hence v = 1 at the bottom and 0 at the top.
    if (!sprite) return {&white_, {0, 1}, {1, 0}, 1};
    if (auto it = spriteImages_.find(sprite->name()); it != spriteImages_.end()) return it->second;
    SpriteImage img{&white_, {0, 1}, {1, 0}, 1};
    // The sprite says where its picture comes from: a recipe drawn here, or a texture file.
    if (!sprite->picture.empty()) {
        // A recipe's picture fills its whole square texture, so the default coordinates and the
        // aspect of 1 already fit.
        if (const Texture* drawn = PictureTexture(sprite->picture)) img.texture = drawn;
    } else if (const Texture* file = TextureFile(sprite->texture)) {
        float w = static_cast<float>(file->width()), h = static_cast<float>(file->height());
        engine::Vector4 r = sprite->rect;
        // The sprite's rectangle counts rows from the bottom of the picture; the texture's from the top.
        img.texture = file;
        // In a picture 100 wide and 200 high, the rectangle x 0, y 50, width 100, height 50 gives
        // uv0 = (0, 0.75) and uv1 = (1, 0.5): v falls from the bottom edge to the top one. The
        // aspect below becomes 100 / 50 = 2.
        img.uv0 = {r.x / w, 1 - r.y / h};
        img.uv1 = {(r.x + r.z) / w, 1 - (r.y + r.w) / h};
        img.aspect = r.w > 0 ? r.z / r.w : 1;
    }
    spriteImages_[sprite->name()] = img;
    return img;
}

// ---------------------------------------------------------------- the frame

void Renderer::Draw(const engine::World& world, int width, int height, const std::vector<UiElement>& ui,
                    const engine::Button* pressed, const ParticleSim& particles) {
    // Covers a caller who went from Start straight to drawing. Since Finish sets finished_ even on
    // failure, the error is logged for one frame only.
    if (!finished_) {
        std::string why;
        if (!Finish(why)) engine::Log::Error("munch: " + why);
    }
    // DrawSkinned stamps the state it uses with this number and drops states with an older one. It
    // is raised once per frame, not per camera, so several cameras share the same skinned states.
    ++frame_;
    stats_ = {};
    screenHeight_ = height;
    // Read once per frame, so the mesh shaders, the culling test in WhollyAhead and the strokes
    // bend by the same amount even if the global changes later.
    curve_ = engine::Shader::GetGlobalFloat("_CurveStrength");
    if (!kDrawToWindow) EnsureTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, kDrawToWindow ? 0 : fbo_);
    glViewport(0, 0, width, height);
    // glClear obeys both the scissor box and the depth mask. A scissor left on would clear just a
    // part of the frame, and a mask left off would keep the old depths.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<const engine::Camera*> cameras;
    for (const engine::Camera* c : engine::EnabledList<engine::Camera>::Of(world))
        if (c->enabled() && !c->gameObject().IsTemplate()) cameras.push_back(c);
    // Ascending depth, so a camera with a higher number draws later and over the others. The
    // stable sort keeps cameras of equal depth in list order.
    std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    // A world without a camera is still shown, from the default viewpoint DrawCamera sets up for
    // null.
    if (cameras.empty()) DrawCamera(world, nullptr, width, height, ui, pressed, particles);
    for (const engine::Camera* c : cameras) DrawCamera(world, c, width, height, ui, pressed, particles);

    // The interface over everything.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BuildUi(ui, false, pressed);
    // The interface is laid out in screen units, so it gets the screen projection, no curve and no
    // depth test: later elements simply cover earlier ones.
    FlushUnlit(Mat4::Screen(static_cast<float>(width), static_cast<float>(height)), {}, 0.0f, height, false);
    DrawGuiLabels(width, height);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);

    // ReadPixels works from these values, so they describe the frame just drawn and not the size
    // of the next one.
    drawnWidth_ = width;
    drawnHeight_ = height;
    readable_ = true;
    if (kDrawToWindow) return;

    // The frame stays in the offscreen target, so captures can read it at any later moment. It is
    // copied to the window by a draw of its own rather than a framebuffer blit: a software GL blits
    // with a general shader that it compiles on the first frame, which cost the start a tenth of a
    // second.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // The copy has to replace the window's pixels. With blending still on from the interface, any
    // alpha below 1 in the target would mix them with what lies underneath.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    present_.Use();
    glUniform1i(present_.Uniform("uFrame"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targetColor_);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void Renderer::FrameShown() {
    // Past the swap the window's back buffer holds nothing to read.
    if (kDrawToWindow) readable_ = false;
}

// On a native build this is true between Draw and FrameShown. With an offscreen target it is true
// at any time, even before the first frame, and ReadPixels makes its own check for that case.
bool Renderer::FrameReadable() const {
    return readable_ || !kDrawToWindow;
}

// The GL names are made once; a new size only gives them new storage. An unchanged size returns at
// once, so calling this every frame costs next to nothing.
void Renderer::EnsureTarget(int width, int height) {
    if (fbo_ && width == targetWidth_ && height == targetHeight_) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &targetColor_);
        glGenRenderbuffers(1, &targetDepth_);
    }
    glBindTexture(GL_TEXTURE_2D, targetColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and could not be sampled. Nearest also suits a copy in which one texel lands on
    // one pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    targetWidth_ = width;
    targetHeight_ = height;
}

void Renderer::DrawCamera(const engine::World& world, const engine::Camera* camera, int width, int height,
                          const std::vector<UiElement>& ui, const engine::Button* pressed,
                          const ParticleSim& particles) {
    // The guard keeps a window of height zero from dividing by zero.
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
    // The default viewpoint when there is no camera: one unit up, ten back, looking along positive
    // z with a 60 degree angle.
    Vector3 camPos{0, 1, -10};
    engine::Quaternion camRot;
    Mat4 proj = Mat4::Perspective(60, aspect, 0.3f, 1000);
    if (camera) {
        camPos = camera->transform().Position();
        camRot = camera->transform().Rotation();
        proj = CameraProjection(*camera, aspect);
    }
    Mat4 view = Mat4::View(camPos, camRot);
    // Read from right to left: a world point goes into the camera's space first, then through the
    // projection.
    Mat4 viewProj = proj * view;

    // Set afresh for each camera, because the one before it ends with blending on. Less-or-equal
    // is needed for the sky, whose depth equals the cleared far value; plain less would reject it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    engine::CameraClearFlags clear = camera ? camera->clearFlags : engine::CameraClearFlags::Skybox;
    // Skybox mode without render settings has no sky to draw, so it is treated as a solid
    // background.
    if (clear == engine::CameraClearFlags::SolidColor ||
        (clear == engine::CameraClearFlags::Skybox && !engine::RenderSettings::Current())) {
        Color bg = camera ? camera->backgroundColor : Color{0.19f, 0.30f, 0.47f, 1};
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (clear == engine::CameraClearFlags::Skybox) {
        // The colours can stay, since DrawSky later covers whatever pixels the opaque meshes
        // leave.
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (clear == engine::CameraClearFlags::Depth) {
        // Keeps the picture of earlier cameras and lets this one draw over it, as a layer on top.
        // A mode outside these cases clears nothing at all.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Uniforms belong to one program, so both lit programs need the full set before either is used
    // for this camera.
    SetLighting(world, lit_, viewProj, camPos);
    SetLighting(world, litTextured_, viewProj, camPos);
    const bool sky = clear == engine::CameraClearFlags::Skybox && engine::RenderSettings::Current();
    // The sky is drawn inside this call because it has to fall between the opaque meshes and the
    // transparent ones, which blend over it.
    DrawMeshes(world, viewProj, view, NearPlane(camera), camPos, sky ? camera : nullptr, sky);

    // Sprites, strokes, particles and world-space interface: blended, depth-tested, not depth-written.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    BuildWorldStrokes(world, view, camPos, particles);
    // The strokes and the world-space interface need separate flushes, since the curve is set once
    // per flush: strokes bend with the world, the interface does not. Flushing empties the batch
    // for the next build.
    FlushUnlit(viewProj, camPos, curve_, height, true);
    BuildUi(ui, true, pressed);
    FlushUnlit(viewProj, camPos, 0.0f, height, true);
    glDepthMask(GL_TRUE);
}

// On the far plane, behind what is drawn: only the pixels no opaque mesh covered are shaded.
void Renderer::DrawSky(const engine::Camera* camera, const Mat4& viewProj) {
    // Draws a gradient of three colours. Without a sky material all three are the camera's
    // background, or a default blue without a camera, which gives a flat sky.
    const engine::RenderSettings* settings = engine::RenderSettings::Current();
    const engine::Material* sky = settings ? settings->skybox.get() : nullptr;
    Color bg = camera ? camera->backgroundColor : Color{0.19f, 0.30f, 0.47f, 1};
    Color top = bg, horizon = bg, bottom = bg;
    if (sky) {
        if (sky->HasColor("_SkyColor1"))
            top = sky->GetColor("_SkyColor1");
        else if (sky->HasColor("_Tint"))
            top = sky->GetColor("_Tint");
        else
            top = sky->color();
        // Missing colours are derived from the ones present. With a top channel of 0.5, the
        // horizon goes 0.4 of the way to white and becomes 0.7, and the bottom is 0.6 of that,
        // 0.42.
        horizon = sky->HasColor("_SkyColor2") ? sky->GetColor("_SkyColor2")
                                              : Color::Lerp(top, Color::White(), 0.4f);
        bottom = sky->HasColor("_SkyColor3") ? sky->GetColor("_SkyColor3") : Rgb(horizon, 0.6f);
    }
    // The sky must leave the depth buffer as it is; the transparent meshes that follow are tested
    // against the opaque ones.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    sky_.Use();
    SetMat4(sky_.Uniform("uInvViewProj"), viewProj.Inverse());
    SetColor(sky_.Uniform("uTop"), top);
    SetColor(sky_.Uniform("uHorizon"), horizon);
    SetColor(sky_.Uniform("uBottom"), bottom);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
}

// Fills the uniforms that stay the same for a camera's whole pass. It leaves `lit` as the program
// in use, and has to run again whenever the view changes.
void Renderer::SetLighting(const engine::World& world, Program& lit, const Mat4& viewProj, Vector3 camPos) {
    lit.Use();
    SetMat4(lit.Uniform("uViewProj"), viewProj);
    SetVec3(lit.Uniform("uCamPos"), camPos);
    SetFloat(lit.Uniform("uCurve"), curve_);
    // Four floats per light. In `pos` the fourth is 0 for a direction and 1 for a position; in
    // `col` it is the range. The zeroes fill the unused slots, as the full arrays are uploaded.
    float pos[kMaxLights * 4] = {}, col[kMaxLights * 4] = {};
    int count = 0;
    for (const engine::Light* l : engine::EnabledList<engine::Light>::Of(world)) {
        // Once kMaxLights are taken, further lights in list order are ignored, whatever their
        // brightness or distance.
        if (!l->enabled() || count >= kMaxLights || l->gameObject().IsTemplate()) continue;
        auto i = static_cast<size_t>(count * 4);
        Color c = Rgb(l->color, l->intensity);
        if (l->type == engine::LightType::Directional) {
            // A light shines along its forward axis, while shading wants the direction from the
            // surface to the light, hence the minus sign.
            Vector3 toLight = -(l->transform().Forward());
            pos[i] = toLight.x, pos[i + 1] = toLight.y, pos[i + 2] = toLight.z, pos[i + 3] = 0;
        } else {
            Vector3 p = l->transform().Position();
            pos[i] = p.x, pos[i + 1] = p.y, pos[i + 2] = p.z, pos[i + 3] = 1;
        }
        col[i] = c.r, col[i + 1] = c.g, col[i + 2] = c.b, col[i + 3] = l->range;
        ++count;
    }
    if (count == 0) {
        // A scene without lights still shows its shapes: a soft light from above and behind the camera.
        Vector3 d = Vector3{0.3f, 0.8f, -0.5f}.Normalized();
        pos[0] = d.x, pos[1] = d.y, pos[2] = d.z, pos[3] = 0;
        col[0] = col[1] = col[2] = 0.8f, col[3] = 10;
        count = 1;
    }
    glUniform4fv(lit.Uniform("uLightPos"), kMaxLights, pos);
    glUniform4fv(lit.Uniform("uLightColor"), kMaxLights, col);
    glUniform1i(lit.Uniform("uLightCount"), count);

    // Without render settings in the scene, a default-constructed set supplies the ambient and fog
    // values, so no uniform keeps a value from an earlier scene.
    const engine::RenderSettings* s = engine::RenderSettings::Current();
    engine::RenderSettings defaults;
    const engine::RenderSettings& rs = s ? *s : defaults;
    float k = rs.ambientIntensity;
    auto rgb = [k](Color c) { return Vector3{c.r * k, c.g * k, c.b * k}; };
    SetVec3(lit.Uniform("uAmbientSky"), rgb(rs.ambientSkyColor));
    SetVec3(lit.Uniform("uAmbientEquator"), rgb(rs.ambientEquatorColor));
    SetVec3(lit.Uniform("uAmbientGround"), rgb(rs.ambientGroundColor));
    // The first component is a switch, 1 for fog and 0 for none; the others are start, end and
    // density.
    if (GLint loc = lit.Uniform("uFog"); loc >= 0)
        glUniform4f(loc, rs.fog ? 1.0f : 0.0f, rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity);
    SetVec3(lit.Uniform("uFogColor"), {rs.fogColor.r, rs.fogColor.g, rs.fogColor.b});
    if (GLint loc = lit.Uniform("uTex"); loc >= 0) glUniform1i(loc, 0);
}

bool Renderer::WhollyAhead(const engine::Bounds& box, const Mat4& model, const Mat4& view, float nearPlane,
                           Vector3 camPos) const {
    // Every point of the box lies between its corners, so the corners bound its depth and its
    // distance ahead. The bend lowers a point by curve * ahead^2, which moves its depth by at most
    // that times how much the view's depth follows height.
    const Mat4 toView = view * model;
    // Tells whether the whole box lies beyond the near plane. DrawMeshes culls back faces only
    // then: where the near plane cuts into a closed shape, its inner side can be seen and has to
    // be drawn. Depth grows away from the camera, so the smallest z is the nearest corner.
    float nearest = 1e30f, ahead = 0;
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner = box.Corner(k);
        nearest = std::min(nearest, toView.TransformPoint(corner).z);
        ahead = std::max(ahead, std::fabs(model.TransformPoint(corner).z - camPos.z));
    }
    // With a curve of 0.001, a farthest corner 20 units ahead and a view factor of 0.5, the bend
    // can shift depth by 0.001 * 400 * 0.5 = 0.2. For a near plane of 0.3 the nearest corner must
    // then lie beyond 0.303 + 0.2 = 0.503.
    const float bend = std::fabs(curve_) * ahead * ahead * std::fabs(view.at(2, 1));
    return nearest > nearPlane * 1.01f + bend;
}

void Renderer::DrawMeshes(const engine::World& world, const Mat4& viewProj, const Mat4& view, float nearPlane,
                          Vector3 camPos, const engine::Camera* skyCamera, bool sky) {
    // Splits the submeshes by their alpha, then draws opaque ones nearest first, the sky, and
    // transparent ones farthest first. The order is what makes blending come out right, as a
    // see-through surface needs everything behind it already in place.
    std::vector<MeshDraw> opaque, transparent;
    auto collect = [&](const GpuMesh* mesh, const Mat4& model, const engine::Renderer* r,
                       const std::vector<Color>& defaults) {
        // Measured to the model's origin, not to the submesh, so the parts of one mesh share a
        // distance. It serves the sorting of transparent draws.
        Vector3 centre = model.TransformPoint({});
        float distance = Vector3::Distance(centre, camPos);
        for (size_t i = 0; i < mesh->submeshes().size(); ++i) {
            const MeshData::Submesh& sm = mesh->submeshes()[i];
            const engine::Material* m = SlotMaterial(r, i);
            // A renderer with fewer slots than the mesh has parts leaves the rest in their own colours.
            if (r && i >= static_cast<size_t>(r->materialCount()) && i < defaults.size()) m = nullptr;
            // These are the values of a part without a material: white, no glow, a gloss of 0.2,
            // lit and untextured. The material or the part's default colour replaces what it has.
            MeshDraw d{mesh, model, sm.first, sm.count, Color::White(),   Color::Clear(),
                       0.2f, false, nullptr,  distance, mesh->closure(i), mesh->bounds()};
            if (m) {
                d.color = m->color();
                if (m->HasColor("_EmissionColor")) d.emission = m->GetColor("_EmissionColor");
                if (m->HasFloat("_Glossiness")) d.gloss = m->GetFloat("_Glossiness");
                d.unlit = IsUnlitShader(*m);
                // A texture that cannot be found leaves null here, and the part is then drawn in
                // its colour with the untextured program.
                if (!m->texture().empty()) d.texture = TextureFile(m->texture());
            } else if (i < defaults.size()) {
                // Used when no material covers the part. Whichever source gives the colour, an
                // alpha under 0.999 sends the draw to the transparent list below.
                d.color = defaults[i];
            }
            (d.color.a < 0.999f ? transparent : opaque).push_back(d);
        }
    };

    for (const engine::MeshRenderer* r : EnabledRenderers<engine::MeshRenderer>(world)) {
        if (!r->enabled() || r->gameObject().IsTemplate()) continue;
        if (r->GetComponent<engine::SkinnedMeshRenderer>()) continue;  // drawn as the skinned mesh
        const engine::MeshFilter* f = r->GetComponent<engine::MeshFilter>();
        if (!f) continue;
        std::vector<Color> parts;
        if (const GpuMesh* mesh = MeshFor(*f, parts)) collect(mesh, WorldMatrix(r->transform()), r, parts);
    }
    // DrawSkinned takes the camera position from this member for its distances, so it has to be
    // set before the call.
    camPos_ = camPos;
    DrawSkinned(world, opaque);
    // Skinned draws were appended with their colours decided; move the see-through ones.
    for (auto it = opaque.begin(); it != opaque.end();) {
        if (it->color.a < 0.999f) {
            transparent.push_back(*it);
            it = opaque.erase(it);
        } else {
            ++it;
        }
    }

    // Starts as null so that the first draw puts its program in use; after that the program
    // changes only when textured and untextured draws alternate.
    Program* current = nullptr;
    bool culling = false;
    auto draw = [&](const MeshDraw& d) {
        Program& lit = d.texture ? litTextured_ : lit_;
        if (current != &lit) {
            current = &lit;
            lit.Use();
        }
        SetMat4(lit.Uniform("uModel"), d.model);
        // Normals need a matrix of their own: under an uneven scale the model matrix would tilt
        // them away from the surface.
        std::array<float, 9> n = d.model.NormalMatrix();
        glUniformMatrix3fv(lit.Uniform("uNormalMat"), 1, GL_FALSE, n.data());
        SetColor(lit.Uniform("uColor"), d.color);
        SetColor(lit.Uniform("uEmission"), d.emission);
        SetFloat(lit.Uniform("uGloss"), d.gloss);
        SetFloat(lit.Uniform("uUnlit"), d.unlit ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture->id() : white_.id());
        d.mesh->Draw(d.first, d.count);
        ++stats_.drawCalls;
        ++stats_.meshes;
    };
    // Nearest first, so hidden fragments fail the depth test before they are shaded. Ordered by the
    // farthest corner of each box: a floor or a wall reaches far behind what stands on or before it,
    // though its centre may be nearer than theirs.
    std::vector<std::pair<float, const MeshDraw*>> order;
    // The list points into `opaque`, which must not grow or shrink from here on, or the pointers
    // would dangle.
    order.reserve(opaque.size());
    for (const MeshDraw& d : opaque) {
        float farthest = 0;
        for (int k = 0; k < 8; ++k)
            farthest = std::max(farthest, Vector3::Distance(d.model.TransformPoint(d.box.Corner(k)), camPos));
        order.emplace_back(farthest, &d);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, drawn] : order) {
        const MeshDraw& d = *drawn;
        // The far side of a closed opaque surface is always behind its near side: not drawing it
        // leaves every pixel as it was and halves what a box or a ball costs to fill.
        GLenum front = 0;
        // An open surface such as a leaf or a flag can show its back, so it is drawn from both
        // sides.
        if (d.closure != Closure::Open && WhollyAhead(d.box, d.model, view, nearPlane, camPos)) {
            // A negative determinant means the transform mirrors the mesh, as a scale of -1 along
            // one axis does, and mirroring swaps clockwise with counter-clockwise. An outward mesh
            // thus has GL_CW in front when unmirrored and GL_CCW when mirrored; an inward one has
            // the reverse.
            const bool turned = (viewProj * d.model).Determinant() < 0;
            // A closed surface whose right-hand side faces out shows its clockwise side to the camera
            // (window space runs x right, y up, depth away) unless the transform turns it inside out.
            front = (d.closure == Closure::Outward) != turned ? GL_CW : GL_CCW;
        }
        // Culling is switched only when the need changes from one mesh to the next, which spares
        // GL calls along a run of alike meshes.
        if ((front != 0) != culling) {
            culling = front != 0;
            if (culling)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
        }
        if (front) glFrontFace(front);
        draw(d);
    }
    // What follows expects no culling and GL's default winding: the sky, the transparent meshes,
    // and later the batched quads, which may be flipped.
    if (culling) glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    if (sky) {
        DrawSky(skyCamera, viewProj);
        // The sky switched to its own program behind the lambda's back. Without this reset the
        // next draw might skip Use and set its uniforms on the sky program.
        current = nullptr;
    }
    std::sort(transparent.begin(), transparent.end(),
              [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are tested against the depth buffer but leave no mark in it, so one of
    // them cannot hide another that is drawn later.
    glDepthMask(GL_FALSE);
    for (const MeshDraw& d : transparent) draw(d);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Poses the characters on the CPU and appends their parts to `draws`; DrawMeshes does the drawing.
// For each renderer the vertices go from the model's rest shape through the pose, then through any
// bulges in world space, and then to the GPU mesh.
void Renderer::DrawSkinned(const engine::World& world, std::vector<MeshDraw>& draws) {
    // Deformers with a factor of 0 are dropped here, so characters they belong to can stay in
    // model space and skip the per-vertex work.
    std::vector<const engine::MeshDeformer*> deformers;
    for (const engine::MeshDeformer* d : engine::EnabledList<engine::MeshDeformer>::Of(world))
        if (d->enabled() && !d->gameObject().IsTemplate() && d->Factor != 0) deformers.push_back(d);

    for (const engine::SkinnedMeshRenderer* s : EnabledRenderers<engine::SkinnedMeshRenderer>(world)) {
        if (s->gameObject().IsTemplate()) continue;
        if (!s->enabled()) continue;
        // The model is the one the mesh asset's recipe names.
        const engine::Mesh* asset = s->mesh().get();
        const SkinnedModel* found = asset ? SkinnedModelFor(asset->recipe) : nullptr;
        if (!found) {
            // insert reports true the first time a name is added, so the warning appears once per
            // mesh name and not every frame.
            if (asset && unknownSkinned_.insert(asset->name()).second)
                engine::Log::Warning("munch: the skinned mesh \"" + asset->name() +
                                     "\" has no skinned recipe the renderer knows (\"" + asset->recipe +
                                     "\"); it is not drawn.");
            continue;
        }
        const SkinnedModel& model = *found;
        // The materials are the skinned renderer's own, or those of a mesh renderer beside it.
        const engine::Renderer* r = s;
        if (s->materialCount() == 0)
            if (const auto* beside = s->GetComponent<engine::MeshRenderer>()) r = beside;

        CharacterPose pose;
        // Takes the smaller of the two counts, so a renderer with more blend shapes than the model
        // cannot reach past the model's list.
        for (int i = 0; i < s->BlendShapeCount() && i < static_cast<int>(model.shapes.size()); ++i)
            pose.weights.push_back(s->GetBlendShapeWeight(i));
        // The root ties a character together: the animator is looked for anywhere below it, and a
        // deformer acts on the renderers that share its root.
        const engine::Transform& root = s->transform().Root();
        // The playing clip names the bone it swings.
        if (const engine::Animator* a = root.gameObject().GetComponentInChildren<engine::Animator>();
            a && a->enabled()) {
            if (const engine::AnimationClip* clip = a->PlayingClip()) {
                float lift = ArmLift(a->ClipTime(), clip->Length, clip->Lift);
                // Only the two arms are posed; a clip that names another bone leaves the pose as
                // it is.
                int bone = BoneIndex(clip->Bone);
                if (bone == SkinnedModel::RightArm)
                    pose.rightArm = lift;
                else if (bone == SkinnedModel::LeftArm)
                    pose.leftArm = lift;
            }
        }

        // State is kept per renderer and not per model, because two characters with the same model
        // can hold different poses and need vertex buffers of their own.
        SkinnedState& state = skinned_[s->InstanceId()];
        state.frame = frame_;
        if (!state.gpu) {
            state.gpu = std::make_unique<GpuMesh>();
            state.gpu->Upload(model.mesh, true);
            // The copy brings the triangles along, which the box and the normals are computed
            // with; its positions are overwritten for each pose.
            state.posed = model.mesh;
        }
        // Poses from the unchanged model each time, so weights and lifts do not add up from frame
        // to frame.
        PoseModel(model, pose, state.positions);
        // Bulges act in world space: move the posed vertices there, deform, and draw untransformed.
        Mat4 toWorld = WorldMatrix(s->transform());
        bool anyBulge = false;
        for (const engine::MeshDeformer* d : deformers) anyBulge |= &d->transform().Root() == &root;
        Mat4 modelMatrix = toWorld;
        // Without a bulge the vertices stay in model space and the matrix places them. With one
        // they are moved to the world here, so the matrix becomes the identity; keeping toWorld
        // would place them twice.
        if (anyBulge) {
            for (Vector3& p : state.positions) {
                p = toWorld.TransformPoint(p);
                for (const engine::MeshDeformer* d : deformers)
                    if (&d->transform().Root() == &root) p = d->DeformWorldPoint(p);
            }
            modelMatrix = Mat4::Identity();
        }
        state.posed.positions = state.positions;
        // Taken after the bulges, so the box lies in the same space as the positions that
        // modelMatrix is applied to. WhollyAhead relies on that match.
        const engine::Bounds posedBox = state.posed.ComputeBounds();
        // The pose and the bulges turn the surface, so the rest normals would light it wrongly.
        state.posed.RecomputeNormals();
        state.gpu->UpdateVertices(state.posed.positions, state.posed.normals);

        // One unit above the character's origin, measured from the undeformed placement. All its
        // parts share this distance when see-through ones are sorted.
        Vector3 centre = toWorld.TransformPoint({0, 1, 0});
        for (size_t i = 0; i < state.gpu->submeshes().size(); ++i) {
            const MeshData::Submesh& sm = state.gpu->submeshes()[i];
            // A part without a slot of its own keeps the model's default colour. SlotMaterial
            // alone would repeat the last slot, so the count is checked first.
            const engine::Material* m =
                r && i < static_cast<size_t>(r->materialCount()) ? SlotMaterial(r, i) : nullptr;
            MeshDraw d{state.gpu.get(),       modelMatrix, sm.first, sm.count, model.defaultColors[i],
                       Color::Clear(),        0.3f,        false,    nullptr,  0,
                       state.gpu->closure(i), posedBox};
            if (m) {
                d.color = m->color();
                if (m->HasColor("_EmissionColor")) d.emission = m->GetColor("_EmissionColor");
                d.unlit = IsUnlitShader(*m);
            }
            d.distance = Vector3::Distance(centre, camPos_);
            draws.push_back(d);
        }
    }
    // Frees the GPU meshes of renderers that were not drawn this frame: destroyed, disabled or
    // left out. The draws just appended point to states stamped with this frame, so they stay
    // valid.
    std::erase_if(skinned_, [this](const auto& kv) { return kv.second.frame != frame_; });
}

// ---------------------------------------------------------------- sprites, strokes, particles

void Renderer::BuildWorldStrokes(const engine::World& world, const Mat4& view, Vector3 camPos,
                                 const ParticleSim& particles) {
    // The inverse of the view takes camera axes into the world; right and up span the plane in
    // which particles face the viewer.
    Mat4 camWorld = view.Inverse();
    Vector3 camRight = camWorld.TransformDirection({1, 0, 0}).Normalized();
    Vector3 camUp = camWorld.TransformDirection({0, 1, 0}).Normalized();

    // Sprites, farthest first.
    std::vector<std::pair<float, const engine::SpriteRenderer*>> sprites;
    for (const engine::SpriteRenderer* s : EnabledRenderers<engine::SpriteRenderer>(world))
        if (s->enabled() && !s->gameObject().IsTemplate() && s->sprite.get())
            sprites.push_back({Vector3::Distance(s->transform().Position(), camPos), s});
    // The batch is drawn in the order it is pushed and writes no depth, so the farthest sprite
    // must go in first to lie under the nearer ones.
    std::sort(sprites.begin(), sprites.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [dist, s] : sprites) {
        const engine::Sprite* sp = s->sprite.get();
        SpriteImage img = ImageOf(sp);
        Vector2 size = sp->WorldSize();
        // The pivot is a fraction of the size. A sprite 2 by 1 with its pivot at (0.5, 0.5) runs
        // from (-1, -0.5) to (1, 0.5), which puts the pivot on the object's position.
        float x0 = -sp->pivot.x * size.x, y0 = -sp->pivot.y * size.y;
        Mat4 m = WorldMatrix(s->transform());
        Vector3 c[4] = {m.TransformPoint({x0, y0, 0}), m.TransformPoint({x0, y0 + size.y, 0}),
                        m.TransformPoint({x0 + size.x, y0 + size.y, 0}),
                        m.TransformPoint({x0 + size.x, y0, 0})};
        Vector2 uv0 = img.uv0, uv1 = img.uv1;
        // Flipping swaps texture coordinates and leaves the corners in place, so a sprite with an
        // off-centre pivot does not move when flipped.
        if (s->flipX) std::swap(uv0.x, uv1.x);
        if (s->flipY) std::swap(uv0.y, uv1.y);
        Color col = s->color;
        if (const engine::Material* mat = s->sharedMaterial()) col = col * mat->color();
        PushQuad(c, uv0, uv1, col, img.texture->id(), std::nullopt);
    }

    // A ribbon facing the camera through the points; t runs 0..1 along it.
    auto ribbon = [&](const std::vector<Vector3>& pts, const engine::StrokeRenderer& r, bool loop) {
        if (pts.size() < 2) return;
        std::vector<Vector3> p = pts;
        // A closed line repeats its first point at the end, so the last segment is built like the
        // others.
        if (loop) p.push_back(pts.front());
        float total = 0;
        std::vector<float> along(p.size(), 0);
        // Running length up to each point. Points at 0, 3 and 4 along a line give t = 0, 0.75 and
        // 1, so colour and width follow distance and not the number of points.
        for (size_t i = 1; i < p.size(); ++i) along[i] = total += Vector3::Distance(p[i], p[i - 1]);
        auto sideAt = [&](size_t i) {
            // The direction from the neighbour before to the neighbour after; an end point uses
            // itself in place of the one it lacks. Both segments at a joint get the same side
            // vector, so their edges meet without a gap.
            Vector3 tangent = p[std::min(i + 1, p.size() - 1)] - p[i > 0 ? i - 1 : 0];
            Vector3 toCam = camPos - p[i];
            // Perpendicular to both the line and the sight line, which is what turns the ribbon's
            // flat side to the camera.
            Vector3 side = Vector3::Cross(tangent, toCam).Normalized();
            return side;
        };
        const engine::Material* mat = r.sharedMaterial();
        Color tint = mat ? mat->color() : Color::White();
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            float t0 = total > 0 ? along[i] / total : 0, t1 = total > 0 ? along[i + 1] / total : 1;
            // The 0.5 makes this a half width, as the side vector is applied once to each side of
            // the line.
            float w0 = engine::Mathf::LerpUnclamped(r.startWidth, r.endWidth, t0) * r.widthMultiplier * 0.5f;
            float w1 = engine::Mathf::LerpUnclamped(r.startWidth, r.endWidth, t1) * r.widthMultiplier * 0.5f;
            Vector3 s0 = sideAt(i) * w0, s1 = sideAt(i + 1) * w1;
            Color c0 = r.colorGradient().Evaluate(t0) * tint, c1 = r.colorGradient().Evaluate(t1) * tint;
            Vector3 a = p[i] - s0, b = p[i] + s0, c = p[i + 1] + s1, d = p[i + 1] - s1;
            // Two triangles with the colours of their own ends.
            PushTriangle(a, b, c, {0, 0}, {0, 1}, {1, 1}, c0, white_.id(), std::nullopt, &c0, &c1);
            // Here `a` is at the start of the segment and `c` and `d` at its end, so the first
            // vertex takes c0 and the other two c1.
            PushTriangle(a, c, d, {0, 0}, {1, 1}, {1, 0}, c0, white_.id(), std::nullopt, &c1, &c1);
        }
    };
    for (const engine::LineRenderer* l : EnabledRenderers<engine::LineRenderer>(world)) {
        if (!l->enabled() || l->gameObject().IsTemplate()) continue;
        std::vector<Vector3> pts = l->positions;
        // The points are a copy, so moving them into the world leaves the renderer's own list in
        // local space.
        if (!l->useWorldSpace) {
            Mat4 m = WorldMatrix(l->transform());
            for (Vector3& p : pts) p = m.TransformPoint(p);
        }
        ribbon(pts, *l, l->loop);
    }
    for (const engine::TrailRenderer* t : EnabledRenderers<engine::TrailRenderer>(world)) {
        if (!t->enabled() || t->gameObject().IsTemplate()) continue;
        // Newest first: the trail starts at the object and fades towards its oldest point.
        std::vector<Vector3> pts{t->transform().Position()};
        const auto& recorded = t->Points();
        // A point that nearly coincides with the last one kept is skipped, since the tangent
        // between them would have no usable direction. The object often stands exactly on its
        // newest recorded point.
        for (auto it = recorded.rbegin(); it != recorded.rend(); ++it)
            if (Vector3::Distance(it->position, pts.back()) > 1e-4f) pts.push_back(it->position);
        ribbon(pts, *t, false);
    }

    // Particles as soft spots facing the camera.
    for (const auto& [id, track] : particles.Tracks()) {
        // The track may outlast its particle system, in which case the reference gives null and
        // its particles are not drawn.
        const engine::ParticleSystem* s = track.system.get();
        if (!s) continue;
        Color tint = Color::White();
        if (const auto* pr = s->GetComponent<engine::ParticleSystemRenderer>()) {
            // Disabling the renderer component hides the particles; a system that has no such
            // component is drawn untinted.
            if (!pr->enabled()) continue;
            if (const engine::Material* m = pr->sharedMaterial()) tint = m->color();
        }
        for (const Particle& p : track.particles) {
            Color c = ParticleSim::ColorOf(*s, p) * tint;
            float h = p.size * 0.5f;
            Vector3 r = camRight * h, u = camUp * h;
            // Lower-left, upper-left, upper-right, lower-right, the corner order PushQuad expects.
            Vector3 q[4] = {p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u};
            PushQuad(q, {0, 0}, {1, 1}, c, dot_.id(), std::nullopt);
        }
    }
}

// ---------------------------------------------------------------- interface

void Renderer::BuildUi(const std::vector<UiElement>& ui, bool worldSpace, const engine::Button* pressed) {
    // Buttons tint their target graphic: disabled colour when not interactable, darker while held.
    std::unordered_map<const engine::Graphic*, Color> tints;
    // The first pass takes the buttons whose target is the graphic they sit on, which is also the
    // case when no target is named.
    for (const UiElement& e : ui) {
        if (e.worldSpace != worldSpace) continue;
        const engine::Button* b = e.graphic->GetComponent<engine::Button>();
        const engine::Graphic* target = nullptr;
        if (b) target = b->targetGraphic ? b->targetGraphic.get() : e.graphic;
        if (!b || target != e.graphic) continue;
        Color t = b->Tint();
        if (b == pressed && b->interactable) t = Rgb(t, kPressedTint);
        tints[e.graphic] = t;
    }
    // Targets on other objects than their button.
    for (const UiElement& e : ui) {
        if (e.worldSpace != worldSpace) continue;
        // A graphic tinted in the first pass is left alone, so a button's own graphic takes
        // precedence over a button elsewhere that targets it.
        if (const engine::Button* b = ButtonOf(e);
            b && b->targetGraphic.get() == e.graphic && !tints.contains(e.graphic)) {
            Color t = b->Tint();
            if (b == pressed && b->interactable) t = Rgb(t, kPressedTint);
            tints[e.graphic] = t;
        }
    }
    for (const UiElement& e : ui) {
        if (e.worldSpace != worldSpace) continue;
        Color tint = Color::White();
        if (auto it = tints.find(e.graphic); it != tints.end()) tint = it->second;
        // Shadows are pushed ahead of the graphic and so end up beneath it, in the order of their
        // components.
        for (const engine::Shadow* sh : e.graphic->gameObject().GetComponents<engine::Shadow>())
            if (sh->enabled()) EmitGraphic(e, tint, sh->effectDistance, true, sh->effectColor);
        EmitGraphic(e, tint, {}, false, {});
        ++stats_.uiElements;
    }
}

Renderer::UiPaint::UiPaint(const UiElement& element, Color tint, Vector2 shift, bool shadow,
                           Color shadowColour)
    : e(element), offset(shift), shadowPass(shadow), shadowColor(shadowColour) {
    const engine::Graphic* g = e.graphic;
    // The graphic's colour times the button tint. A material's colour joins in for other graphics,
    // but not for a TextLabel, whose looks are handled in EmitText.
    base = g->color * tint;
    if (const engine::Material* m = g->material.get(); m && !dynamic_cast<const engine::TextLabel*>(g))
        base = base * m->color();
}

Color Renderer::UiPaint::Of(Color c) const {
    if (!shadowPass) return c;
    const engine::Shadow* sh = e.graphic->GetComponent<engine::Shadow>();
    // With a shadow alpha of 0.5 and a graphic alpha of 0.4, the shadow gets 0.2 when it follows
    // the graphic and 0.5 when it does not. Either way the hue is the shadow's own.
    float a = sh && sh->useGraphicAlpha ? shadowColor.a * c.a : shadowColor.a;
    return Color{shadowColor.r, shadowColor.g, shadowColor.b, a};
}

Vector3 Renderer::UiPaint::At(float x, float y) const {
    // The offset is added before the transform, so a shadow's distance scales and turns with the
    // element.
    return e.toScreen.TransformPoint({x + offset.x, y + offset.y, 0});
}

void Renderer::EmitGraphic(const UiElement& e, Color tint, Vector2 offset, bool shadowPass,
                           Color shadowColor) {
    // Text and TextLabel share one path, which sorts out their differences itself. A graphic of
    // any other kind becomes a filled rectangle.
    const UiPaint paint(e, tint, offset, shadowPass, shadowColor);
    if (const auto* img = dynamic_cast<const engine::Image*>(e.graphic))
        EmitImage(paint, *img);
    else if (dynamic_cast<const engine::Text*>(e.graphic) ||
             dynamic_cast<const engine::TextLabel*>(e.graphic))
        EmitText(paint);
    else
        EmitRect(paint);
}

// A plain graphic: its rectangle in its colour.
void Renderer::EmitRect(const UiPaint& paint) {
    const engine::Rect& r = paint.e.rect;
    Vector3 q[4] = {paint.At(r.xMin(), r.yMin()), paint.At(r.xMin(), r.yMax()), paint.At(r.xMax(), r.yMax()),
                    paint.At(r.xMax(), r.yMin())};
    PushQuad(q, {0, 1}, {1, 0}, paint.Of(paint.base), white_.id(), paint.e.clip);
}

// The picture in its rectangle (kept to its aspect when asked), whole or filled along an edge.
void Renderer::EmitImage(const UiPaint& paint, const engine::Image& image) {
    const engine::Image* img = &image;
    const SpriteImage si = ImageOf(img->sprite.get());
    const Color c = paint.Of(paint.base);
    if (c.a <= 0) return;
    engine::Rect area = paint.e.rect;
    // Shrinks the longer direction and centres the result. For an aspect of 1, an area of 200 by
    // 100 becomes 100 by 100 moved right by 50, and one of 100 by 200 becomes 100 by 100 moved up
    // by 50.
    if (img->preserveAspect && img->sprite.get() && area.width > 0 && area.height > 0) {
        float want = si.aspect, have = area.width / area.height;
        if (have > want) {
            float w = area.height * want;
            area.x += (area.width - w) * 0.5f;
            area.width = w;
        } else {
            float h = area.width / want;
            area.y += (area.height - h) * 0.5f;
            area.height = h;
        }
    }
    // Takes fractions of the area to the sprite's part of the texture. pointAt gets the same
    // fractions, so a partial fill cuts the picture off instead of squeezing it.
    auto uvAt = [&](float fx, float fy) {
        return Vector2{si.uv0.x + (si.uv1.x - si.uv0.x) * fx, si.uv0.y + (si.uv1.y - si.uv0.y) * fy};
    };
    auto pointAt = [&](float fx, float fy) {
        return paint.At(area.x + area.width * fx, area.y + area.height * fy);
    };
    const float fill = img->fillAmount();
    if (img->type != engine::ImageType::Filled || fill >= 1.0f) {
        Vector3 q[4] = {pointAt(0, 0), pointAt(0, 1), pointAt(1, 1), pointAt(1, 0)};
        PushQuad(q, si.uv0, si.uv1, c, si.texture->id(), paint.e.clip);
        return;
    }
    if (fill <= 0) return;
    if (img->fillMethod != engine::FillMethod::Horizontal &&
        img->fillMethod != engine::FillMethod::Vertical) {
        EmitRadialFill(paint, *img, si, area, c);
        return;
    }
    const bool horizontal = img->fillMethod == engine::FillMethod::Horizontal;
    const bool fromEnd = img->fillOrigin == 1;  // right or top
    // The filled stretch as fractions: a fill of 0.25 covers 0 to 0.25 from the left or bottom,
    // and 0.75 to 1 from the right or top.
    float a0 = fromEnd ? 1 - fill : 0, a1 = fromEnd ? 1 : fill;
    float fx0 = horizontal ? a0 : 0, fx1 = horizontal ? a1 : 1, fy0 = horizontal ? 0 : a0,
          fy1 = horizontal ? 1 : a1;
    Vector3 q[4] = {pointAt(fx0, fy0), pointAt(fx0, fy1), pointAt(fx1, fy1), pointAt(fx1, fy0)};
    PushQuad(q, uvAt(fx0, fy0), uvAt(fx1, fy1), c, si.texture->id(), paint.e.clip);
}

// Radial fills: a fan from the centre (360), an edge's middle (180) or a corner (90).
void Renderer::EmitRadialFill(const UiPaint& paint, const engine::Image& image, const SpriteImage& si,
                              const engine::Rect& area, Color c) {
    const engine::Image* img = &image;
    const UiElement& e = paint.e;
    float fill = img->fillAmount();
    auto uvAt = [&](float fx, float fy) {
        return Vector2{si.uv0.x + (si.uv1.x - si.uv0.x) * fx, si.uv0.y + (si.uv1.y - si.uv0.y) * fy};
    };
    auto pointAt = [&](float fx, float fy) {
        return paint.At(area.x + area.width * fx, area.y + area.height * fy);
    };
    Vector2 centre{0.5f, 0.5f};
    float startDeg = 0, sweep = 360;
    // The remainder of a negative number is negative in C++; adding 4 and reducing again brings
    // any origin into 0 to 3, so -1 becomes 3 and the tables below are not overrun.
    int origin = ((img->fillOrigin % 4) + 4) % 4;
    if (img->fillMethod == engine::FillMethod::Radial360) {
        const float s360[4] = {-90, 0, 90, 180};  // the start ray: bottom, right, top, left
        startDeg = s360[origin];
    } else if (img->fillMethod == engine::FillMethod::Radial180) {
        const Vector2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        const float s180[4] = {0, 270, 180, 90};
        centre = centres[origin];
        startDeg = s180[origin];
        sweep = 180;
    } else {
        const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const float s90[4] = {0, 270, 180, 90};
        centre = corners[origin];
        startDeg = s90[origin];
        sweep = 90;
    }
    // Clockwise fills turn the other way from the start ray.
    float dir = img->fillClockwise ? -1.0f : 1.0f;
    // Half and quarter fills must stay inside the rectangle, so a clockwise one starts at the far
    // end of the arc. For a half fill from the bottom edge that is 0 + 180 = 180 degrees, turning
    // back towards 0.
    if (img->fillMethod != engine::FillMethod::Radial360 && img->fillClockwise) startDeg += sweep;
    // From the centre (0.5, 0.5) at 45 degrees, both directions allow 0.5 / 0.7071 = 0.7071, which
    // lands on the corner (1, 1). The small thresholds avoid a division by zero, and they keep a
    // ray running along an edge from a corner from being cut to length 0 by a tiny rounding error.
    auto boundaryAt = [&](float deg) {
        float a = deg * engine::Mathf::Deg2Rad;
        float dx = std::cos(a), dy = std::sin(a);
        // Distance from the centre to the unit square's edge along (dx, dy).
        float t = 1e9f;
        if (dx > 1e-6f) t = std::min(t, (1 - centre.x) / dx);
        if (dx < -1e-6f) t = std::min(t, -centre.x / dx);
        if (dy > 1e-6f) t = std::min(t, (1 - centre.y) / dy);
        if (dy < -1e-6f) t = std::min(t, -centre.y / dy);
        return Vector2{centre.x + dx * t, centre.y + dy * t};
    };
    // The number of triangles grows with the angle covered: a half-filled circle gets 24 + 2 = 26,
    // a half-filled quarter 6 + 2 = 8.
    const int steps = std::max(2, static_cast<int>(48 * fill * sweep / 360.0f) + 2);
    Vector3 pc = pointAt(centre.x, centre.y);
    Vector2 uc = uvAt(centre.x, centre.y);
    Vector2 prev = boundaryAt(startDeg);
    for (int i = 1; i <= steps; ++i) {
        // Each angle is worked out from the start, so rounding does not build up and the last one
        // lands on the fill's end.
        float deg = startDeg + dir * sweep * fill * static_cast<float>(i) / static_cast<float>(steps);
        Vector2 next = boundaryAt(deg);
        PushTriangle(pc, pointAt(prev.x, prev.y), pointAt(next.x, next.y), uc, uvAt(prev.x, prev.y),
                     uvAt(next.x, next.y), c, si.texture->id(), e.clip);
        prev = next;
    }
}

// A text label: its glyphs, shrunk to fit the rectangle when the label asks, with the outline and
// underlay its font material names.
void Renderer::EmitText(const UiPaint& paint) {
    const engine::Graphic* g = paint.e.graphic;
    const UiElement& e = paint.e;
    const engine::Rect& r = e.rect;
    const bool shadowPass = paint.shadowPass;
    const Color base = paint.base;
    auto at = [&](float x, float y) { return paint.At(x, y); };
    auto colorOf = [&](Color c) { return paint.Of(c); };
    // The two text kinds are read into the same local settings. Text is laid out as rich text and
    // has no font material, so outlines and underlays are left to TextLabel.
    bool autoSize = false;
    float minSize = 0;
    std::string text;
    TextStyle style;
    const engine::Material* fontMaterial = nullptr;
    if (const auto* t = dynamic_cast<const engine::Text*>(g)) {
        text = t->text();
        style.fontSize = static_cast<float>(t->fontSize);
        style.alignment = t->alignment;
        style.richText = true;
        autoSize = t->autoSize;
        minSize = t->fontSizeMin;
    } else if (const auto* l = dynamic_cast<const engine::TextLabel*>(g)) {
        text = l->text();
        style.fontSize = l->fontSize;
        style.alignment = l->alignment;
        style.richText = l->richText;
        fontMaterial = l->fontMaterial.get();
        autoSize = l->autoSize;
        minSize = l->fontSizeMin;
    }
    if (!font_.Loaded() || text.empty()) return;
    style.color = base;
    // The size must be settled before the layout, as line breaks, bold offset, outline and
    // underlay depend on it.
    if (autoSize) style.fontSize = FitFontSize(font_, text, r, style, minSize);
    std::vector<TextQuad> quads = LayoutText(font_, text, r, style);
    // Counts laid-out glyphs per pass, so a label with a shadow is counted again for the shadow.
    stats_.glyphs += static_cast<int>(quads.size());
    // Pushes the whole text once, moved by `shift`. A colour in `over` replaces the glyph's own
    // but is still weakened by its alpha, so faded letters get faded outlines; without it the
    // glyph keeps its colour, or the shadow's in a shadow pass.
    auto emit = [&](Vector2 shift, const std::optional<Color>& over) {
        for (const TextQuad& q : quads) {
            Color c = over ? Color{over->r, over->g, over->b, over->a * q.color.a} : colorOf(q.color);
            if (c.a <= 0) continue;
            // Bold is drawn twice, a little apart.
            float bolden = q.bold ? std::max(0.6f, style.fontSize * 0.02f) : 0.0f;
            // The second copy sits at 0.02 of the font size to the right, and no less than 0.6:
            // size 50 gives 1.0, size 20 gives 0.6.
            for (int k = 0; k < (q.bold ? 2 : 1); ++k) {
                float bx = shift.x + bolden * static_cast<float>(k), by = shift.y;
                Vector3 corners[4] = {at(q.p0.x + bx, q.p0.y + by), at(q.p0.x + bx, q.p1.y + by),
                                      at(q.p1.x + bx, q.p1.y + by), at(q.p1.x + bx, q.p0.y + by)};
                PushQuad(corners, q.uv0, q.uv1, c, fontAtlas_.id(), e.clip);
            }
        }
    };
    // A font material may ask for an outline (drawn as eight shifted copies) and an underlay.
    if (fontMaterial && !shadowPass) {
        if (fontMaterial->HasColor("_UnderlayColor")) {
            Color u = fontMaterial->GetColor("_UnderlayColor");
            float dx = fontMaterial->GetFloat("_UnderlayOffsetX"),
                  dy = fontMaterial->GetFloat("_UnderlayOffsetY");
            // Underlay first, then outline, then the letters, so each covers the one before. The
            // offset follows the text size: 0.5 at size 40 moves the underlay by 0.5 * 40 * 0.1 =
            // 2.
            emit({dx * style.fontSize * 0.1f, dy * style.fontSize * 0.1f},
                 Color{u.r, u.g, u.b, u.a * base.a});
        }
        float width = fontMaterial->GetFloat("_OutlineWidth");
        if (width > 0 && fontMaterial->HasColor("_OutlineColor")) {
            Color o = fontMaterial->GetColor("_OutlineColor");
            // A width of 0.2 at size 40 gives 0.2 * 40 * 0.15 = 1.2. The lower bound of 1 keeps
            // thin outlines visible on small text.
            float px = std::max(1.0f, width * style.fontSize * 0.15f);
            for (int k = 0; k < 8; ++k) {
                float a = static_cast<float>(k) * engine::Mathf::PI / 4;
                emit({std::cos(a) * px, std::sin(a) * px}, Color{o.r, o.g, o.b, o.a * base.a});
            }
        }
    }
    emit({}, std::nullopt);
}

void Renderer::PushTriangle(const Vector3& a, const Vector3& b, const Vector3& c, Vector2 ua, Vector2 ub,
                            Vector2 uc, Color color, GLuint texture, const std::optional<ScreenRect>& clip,
                            const Color* colorB, const Color* colorC) {
    // Clips must match exactly, or both be absent, for triangles to share a draw call.
    auto sameClip = [&](const std::optional<ScreenRect>& x) {
        if (x.has_value() != clip.has_value()) return false;
        return !x || (x->x0 == clip->x0 && x->y0 == clip->y0 && x->x1 == clip->x1 && x->y1 == clip->y1);
    };
    // A new command starts when the texture or clip changes; otherwise the last one grows. Merging
    // just with the last command keeps the order of pushing, which blending depends on, and its
    // vertices stay one unbroken range.
    if (commands_.empty() || commands_.back().texture != texture || !sameClip(commands_.back().clip))
        commands_.push_back({texture, static_cast<GLint>(vertices_.size()), 0, clip});
    // Without colours of their own the second and third vertices take the first one's, which gives
    // a flat triangle.
    Color cb = colorB ? *colorB : color, cc = colorC ? *colorC : color;
    vertices_.push_back({a.x, a.y, a.z, ua.x, ua.y, color.r, color.g, color.b, color.a});
    vertices_.push_back({b.x, b.y, b.z, ub.x, ub.y, cb.r, cb.g, cb.b, cb.a});
    vertices_.push_back({c.x, c.y, c.z, uc.x, uc.y, cc.r, cc.g, cc.b, cc.a});
    commands_.back().count += 3;
}

void Renderer::PushQuad(const Vector3 (&q)[4], Vector2 uv0, Vector2 uv1, Color color, GLuint texture,
                        const std::optional<ScreenRect>& clip) {
    // Corners: lower-left, upper-left, upper-right, lower-right; uv0 at the lower-left.
    Vector2 ll = uv0, ul{uv0.x, uv1.y}, ur = uv1, lr{uv1.x, uv0.y};
    // The two triangles share the diagonal from lower-left to upper-right, with the same
    // coordinates at both ends, so no seam shows.
    PushTriangle(q[0], q[1], q[2], ll, ul, ur, color, texture, clip);
    PushTriangle(q[0], q[2], q[3], ll, ur, lr, color, texture, clip);
}

// Draws the batch and empties it, so that the same vertices are not drawn again by the next flush.
// The caller sets blending and the depth mask; this sets the depth test and leaves the scissor
// test off.
void Renderer::FlushUnlit(const Mat4& viewProj, Vector3 camPos, float curve, int screenHeight,
                          bool depthTest) {
    if (commands_.empty()) return;
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // unlit_ comes last on purpose: it is then the program in use when the loop ends, as `current`
    // below assumes.
    for (Program* p : {&unlitPlain_, &unlit_}) {
        if (p == &unlitPlain_ && !kPlainProgram) continue;
        p->Use();
        SetMat4(p->Uniform("uViewProj"), viewProj);
        SetVec3(p->Uniform("uCamPos"), camPos);
        SetFloat(p->Uniform("uCurve"), curve);
        if (GLint loc = p->Uniform("uTex"); loc >= 0) glUniform1i(loc, 0);
    }
    const Program* current = &unlit_;
    const GLint coverage = unlit_.Uniform("uCoverage");
    // The uniform keeps its value from the last flush, which is not known here. An empty optional
    // differs from both true and false, so the first draw through unlit_ sets it.
    std::optional<bool> coverageSet;  // what uCoverage holds in this flush, once set
    stream_.Upload(vertices_);
    glActiveTexture(GL_TEXTURE0);
    for (const Command& c : commands_) {
        // What is drawn in plain white needs no texture lookup.
        const Program* wanted = kPlainProgram && c.texture == white_.id() ? &unlitPlain_ : &unlit_;
        if (wanted != current) {
            current = wanted;
            current->Use();
        }
        if (c.clip) {
            glEnable(GL_SCISSOR_TEST);
            // Rounds outwards so that a partly covered pixel stays: from 10.4 to 20.2 gives a
            // start of 10 and a width of 21 - 10 = 11. A reversed clip becomes size 0, since GL
            // rejects a negative one.
            auto x0 = static_cast<GLint>(std::floor(c.clip->x0)),
                 y0 = static_cast<GLint>(std::floor(c.clip->y0));
            auto w = static_cast<GLsizei>(std::max(0.0f, std::ceil(c.clip->x1) - std::floor(c.clip->x0)));
            auto h = static_cast<GLsizei>(std::max(0.0f, std::ceil(c.clip->y1) - std::floor(c.clip->y0)));
            glScissor(x0, y0, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (current == &unlit_) {
            // Without a font the atlas has no texture, and the test against 0 keeps an id of 0
            // from passing for it.
            const bool isCoverage = fontAtlas_.id() != 0 && c.texture == fontAtlas_.id();
            if (coverageSet != isCoverage) {
                if (coverage >= 0) glUniform1f(coverage, isCoverage ? 1.0f : 0.0f);
                coverageSet = isCoverage;
            }
        }
        glBindTexture(GL_TEXTURE_2D, c.texture);
        stream_.Draw(c.first, c.count);
        ++stats_.drawCalls;
    }
    // A scissor box left on would also limit the next clear.
    glDisable(GL_SCISSOR_TEST);
    (void)screenHeight;
    vertices_.clear();
    commands_.clear();
}

bool Renderer::ReadPixels(int& width, int& height, std::vector<uint8_t>& px) const {
    // Fails before the first frame, for an empty frame, and on native builds once the frame has
    // been shown. The caller's variables are untouched then.
    if (!readable_ || drawnWidth_ <= 0 || drawnHeight_ <= 0) return false;
    width = drawnWidth_;
    height = drawnHeight_;
    // The sizes are widened before they are multiplied, so a large frame does not overflow int.
    px.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kDrawToWindow ? 0 : fbo_);
    if (kDrawToWindow) glReadBuffer(GL_BACK);
    // Asks for rows without padding, which the row arithmetic below counts on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run from the bottom; pictures from the top.
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> line(row);
    // Swaps rows from the outside in through one spare line. With a height of 5, rows 0 and 4 and
    // rows 1 and 3 change places and row 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = px.data() + static_cast<size_t>(y) * row;
        uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
        std::copy(a, a + row, line.begin());
        std::copy(b, b + row, a);
        std::copy(line.begin(), line.end(), b);
    }
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the screen is opaque
    return true;
}

}  // namespace platform
