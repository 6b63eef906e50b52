#pragma once
// Draws a world with OpenGL: per camera the sky, the meshes (primitives, models, the skinned
// character with its blend shapes, arm swings and bulges), sprites, strokes and particles, then the
// interface of the screen-space canvases on top. Needs a current GL 3.3 core context.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Font.h"
#include "platform/GlObjects.h"
#include "platform/ParticleSim.h"
#include "platform/Pictures.h"
#include "platform/UiTree.h"

namespace engine {
class World;
class Button;
class Material;
class Sprite;
class Camera;
class MeshFilter;
class Mesh;
class Image;
}  // namespace engine

namespace platform {

struct FrameStats {
    int drawCalls = 0;
    int meshes = 0;
    int uiElements = 0;
    int glyphs = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The default font read and packed into its atlas: work that needs no GL context.
    struct LoadedFont {
        Font font;
        std::string error;  // why the font is not loaded
    };
    // Starts loading the font on a worker thread, so it can be done while the window opens.
    static std::future<LoadedFont> LoadFontAhead();

    // Builds the shaders and the font atlas (from `font` when given, else loaded now); false with a
    // message when the context cannot draw. A font that cannot be read only costs the text (one
    // warning).
    bool Init(std::string& error, std::future<LoadedFont> font = {}) {
        Start(std::move(font));
        return Finish(error);
    }
    // Init in two halves, so the driver builds the shaders while the caller does other work (a
    // browser's GPU process compiles them while the scene loads, where asking at once would wait
    // for each): Start hands the shaders over and uploads the textures; Finish asks how the shaders
    // built, false with the driver's message (the same answer when asked again). The first Draw
    // finishes them when nobody has.
    void Start(std::future<LoadedFont> font = {});
    bool Finish(std::string& error);

    // One frame at the framebuffer's size. `pressed` is the button held under the pointer (drawn
    // darker); `ui` the interface list of this frame (see UiTree.h).
    void Draw(const engine::World& world, int width, int height, const std::vector<UiElement>& ui,
              const engine::Button* pressed, const ParticleSim& particles);

    // The pixels of the last frame drawn, rows from the top, 4 bytes a pixel; false before the first,
    // and, where frames are drawn straight into the window, from FrameShown to the next Draw.
    bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) const;
    // Said just before the window shows the frame (swaps its buffers).
    void FrameShown();
    // Whether ReadPixels can give the frame now; false only while the next one is being made.
    bool FrameReadable() const;

    const FrameStats& Stats() const { return stats_; }

private:
    struct SpriteImage {
        const Texture* texture = nullptr;
        engine::Vector2 uv0{0, 1}, uv1{1, 0};  // lower-left and upper-right
        float aspect = 1;                      // width / height
    };
    struct Command {
        GLuint texture;
        GLint first;
        GLsizei count;
        std::optional<ScreenRect> clip;
    };
    struct MeshDraw;

    // The mesh of a filter by its asset's recipe, with the colours of its parts; null when the
    // recipe is unknown (said once).
    const GpuMesh* MeshFor(const engine::MeshFilter& filter, std::vector<engine::Color>& partColors);
    // A mesh asset's model file under models/; null when it cannot be read (said once).
    const GpuMesh* ModelFile(const engine::Mesh& asset, const engine::Bounds& box,
                             std::vector<engine::Color>& partColors);
    SpriteImage ImageOf(const engine::Sprite* sprite);
    const Texture* TextureFile(const std::string& file);
    const Texture* PictureTexture(const std::string& recipe);  // null for an unknown recipe

    void DrawCamera(const engine::World& world, const engine::Camera* camera, int width, int height,
                    const std::vector<UiElement>& ui, const engine::Button* pressed,
                    const ParticleSim& particles);
    void DrawSky(const engine::Camera* camera, const Mat4& viewProj);
    void SetLighting(const engine::World& world, Program& lit, const Mat4& viewProj, engine::Vector3 camPos);
    // Opaque meshes nearest first, then the sky when asked (it fills what they leave), then the
    // see-through ones farthest first.
    // Opaque closed surfaces are drawn without their far side when their box lies wholly beyond the
    // near plane (the world's bend included), so no cut shows their inside.
    void DrawMeshes(const engine::World& world, const Mat4& viewProj, const Mat4& view, float nearPlane,
                    engine::Vector3 camPos, const engine::Camera* skyCamera, bool sky);
    bool WhollyAhead(const engine::Bounds& box, const Mat4& model, const Mat4& view, float nearPlane,
                     engine::Vector3 camPos) const;
    void BuildWorldStrokes(const engine::World& world, const Mat4& view, engine::Vector3 camPos,
                           const ParticleSim& particles);
    void DrawSkinned(const engine::World& world, std::vector<MeshDraw>& draws);
    void BuildUi(const std::vector<UiElement>& ui, bool worldSpace, const engine::Button* pressed);
    // One interface graphic, or its drop shadow (shadowPass: shifted by offset, in shadowColor).
    void EmitGraphic(const UiElement& e, engine::Color tint, engine::Vector2 offset, bool shadowPass,
                     engine::Color shadowColor);
    // What every kind of graphic is drawn with: its colour and the way into screen space.
    struct UiPaint {
        UiPaint(const UiElement& e, engine::Color tint, engine::Vector2 offset, bool shadowPass,
                engine::Color shadowColor);
        engine::Color Of(engine::Color c) const;  // the shadow's colour in the shadow pass
        engine::Vector3 At(float x, float y) const;
        const UiElement& e;
        engine::Color base;
        engine::Vector2 offset;
        bool shadowPass;
        engine::Color shadowColor;
    };
    void EmitRect(const UiPaint& paint);
    void EmitImage(const UiPaint& paint, const engine::Image& image);
    void EmitRadialFill(const UiPaint& paint, const engine::Image& image, const SpriteImage& si,
                        const engine::Rect& area, engine::Color c);
    void EmitText(const UiPaint& paint);
    void PushQuad(const engine::Vector3 (&corners)[4], engine::Vector2 uv0, engine::Vector2 uv1,
                  engine::Color color, GLuint texture, const std::optional<ScreenRect>& clip);
    void PushTriangle(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                      engine::Vector2 ua, engine::Vector2 ub, engine::Vector2 uc, engine::Color color,
                      GLuint texture, const std::optional<ScreenRect>& clip,
                      const engine::Color* colorB = nullptr, const engine::Color* colorC = nullptr);
    // The immediate-mode interface's labels over everything else (GuiLabels.cpp).
    void DrawGuiLabels(int width, int height);
    void FlushUnlit(const Mat4& viewProj, engine::Vector3 camPos, float curve, int screenHeight,
                    bool depthTest);

    void EnsureTarget(int width, int height);
    Program& ProgramOf(ShaderKind kind);

    Program lit_, litTextured_, unlit_, unlitPlain_, sky_, present_;
    GLuint fbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0, drawnWidth_ = 0, drawnHeight_ = 0;
    bool readable_ = false;
    bool finished_ = false;   // Finish has asked about the shaders
    std::string buildError_;  // what it heard when they did not build
    GLuint skyVao_ = 0;
    Texture white_, dot_, fontAtlas_;
    Font font_;
    StreamBuffer stream_;
    std::vector<UnlitVertex> vertices_;
    std::vector<Command> commands_;
    struct MeshEntry {
        std::unique_ptr<GpuMesh> gpu;  // null for an unknown recipe
        std::vector<engine::Color> partColors;
    };
    std::unordered_map<std::string, MeshEntry> meshes_;
    std::unordered_map<std::string, bool> primitiveRecipes_;  // recipe -> whether it names a primitive
    std::unordered_map<std::string, std::unique_ptr<Texture>> textures_;
    BakedPictures bakedPictures_;  // its index read with the first picture asked for
    bool bakedPicturesRead_ = false;
    std::vector<uint8_t> bakedTexels_;  // one picture's, read from the bake and uploaded
    std::unordered_map<std::string, SpriteImage> spriteImages_;
    struct SkinnedState {
        std::unique_ptr<GpuMesh> gpu;
        std::vector<engine::Vector3> positions;
        MeshData posed;
        uint64_t frame = 0;
    };
    std::unordered_map<uint64_t, SkinnedState> skinned_;
    uint64_t frame_ = 0;
    std::unordered_set<std::string> unknownSkinned_;
    FrameStats stats_;
    float curve_ = 0;
    engine::Vector3 camPos_;
    int screenHeight_ = 0;
};

}  // namespace platform
