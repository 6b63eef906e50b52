#pragma once
// Render data: materials and sprites (named assets), renderers, mesh filters, lights, cameras, the
// scene's render settings (skybox, ambient, fog), global shader values and screen capture requests.
// Everything here is state; the platform draws it.
//
// Scene files name materials and sprites: "materials": [ { "name": "Ball" } ], "sprite": { "name":
// "Apple" }. Renderers that name the same material share one Material object; the first write
// access through Renderer::material() gives that renderer its own copy, so per-object colours do not
// leak into the others.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Gradient.h"
#include "engine/Math.h"
#include "engine/Resources.h"

namespace engine {

// ---------------------------------------------------------------- materials

// Named properties of a material, listed as its designer fields by their own names. The loader makes
// an entry for every name a file gives before reading, so the same field reader serves them.
template <class T>
struct PropertyTable {
    std::map<std::string, T, std::less<>> items;
    void Fields(FieldVisitor& v) {
        for (auto& [name, value] : items) v(name, value);
    }
};

// A shader name and named properties: colours ("_Color" is the main colour, "_EmissionColor",
// "_SkyColor1" ...), floats and a main texture name. Copyable: an instance is a copy.
//
// File materials/<name>.json (every key optional):
//   { "shader": "Standard", "color": "#FF0000", "texture": "ball.png",
//     "colors": { "_EmissionColor": "#000000" }, "floats": { "_Glossiness": 0.5 } }
class Material {
public:
    static constexpr const char* MainColor = "_Color";
    static constexpr const char* kFolder = "materials";

    // A new material: the given shader, main colour opaque white.
    explicit Material(std::string name = "", std::string shader = "Standard");

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader) { shader_ = std::move(shader); }
    const std::string& texture() const { return texture_; }
    void SetTexture(std::string texture) { texture_ = std::move(texture); }

    Color color() const { return GetColor(MainColor); }
    void SetColor(Color c) { SetColor(MainColor, c); }
    // A colour property; (0, 0, 0, 0) when the material has none of that name.
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color c);
    bool HasColor(std::string_view property) const;
    // A float property; 0 when missing.
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    bool HasFloat(std::string_view property) const;
    const std::map<std::string, Color, std::less<>>& Colors() const { return colors_.items; }
    const std::map<std::string, float, std::less<>>& Floats() const { return floats_.items; }

    // The designer fields of the file form ("color" is the "_Color" entry of "colors").
    void Fields(FieldVisitor& v) {
        v("shader", shader_);
        v("texture", texture_);
        v("color", colors_.items[MainColor]);
        v("colors", colors_);
        v("floats", floats_);
    }

    // The material of this name from the per-process table: loaded from materials/<name>.json on
    // first use, or made with the defaults when there is no such file (a bad file is reported once and
    // keeps what was read before the fault).
    static std::shared_ptr<Material> Find(std::string_view name);
    // Whether a scene may name it: its file exists, it is in the table already, or there are no assets.
    static bool Exists(std::string_view name);
    // A copy named "<name> (Instance)", in no table.
    static std::shared_ptr<Material> Instance(const Material& original);

private:
    std::string name_;
    std::string shader_;
    std::string texture_;
    PropertyTable<Color> colors_;
    PropertyTable<float> floats_;
};

using MaterialRef = AssetRef<Material>;

// ---------------------------------------------------------------- sprites

// A picture: cut from a texture file, or drawn by the platform from a picture recipe. The rectangle
// is in pixels, the pivot 0..1 across the rectangle, and pixelsPerUnit says how many make one unit.
//
// File sprites/<name>.json (every key optional):
//   { "picture": "Apple" }                          a recipe the platform draws (see Pictures.h)
//   { "texture": "food.png", "rect": [0, 0, 128, 128], "pivot": [0.5, 0.5], "pixelsPerUnit": 100 }
// A sprite with neither is a plain white square, 100 by 100 pixels at 100 pixels per unit.
class Sprite {
public:
    static constexpr const char* kFolder = "sprites";
    explicit Sprite(std::string name = "");

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string picture;  // the recipe key; empty: the texture file, or plain white
    std::string texture;
    Vector4 rect{0, 0, 100, 100};  // x, y, width, height in pixels
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;

    // Width and height in world units.
    Vector2 WorldSize() const;

    void Fields(FieldVisitor& v) {
        v("picture", picture);
        v("texture", texture);
        v("rect", rect);
        v("pivot", pivot);
        v("pixelsPerUnit", pixelsPerUnit);
    }

    static std::shared_ptr<Sprite> Find(std::string_view name);
    static bool Exists(std::string_view name);

private:
    std::string name_;
};

using SpriteRef = AssetRef<Sprite>;

// ---------------------------------------------------------------- meshes

// A mesh by its recipe: the platform builds it from the key (a primitive "Cube", "Sphere",
// "Cylinder", "Capsule", "Plane", "Quad"; a model such as "Table", "Apple", "Burger"; the skinned
// "Character"). The primitives need no file: a mesh named like one, without a file, is that
// primitive.
//
// File meshes/<name>.json: { "recipe": "Burger" }, or { "file": "mug.obj" } for a Wavefront OBJ
// model under models/ (its groups by material become the parts).
class Mesh {
public:
    static constexpr const char* kFolder = "meshes";
    explicit Mesh(std::string name = "") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    std::string recipe;
    std::string file;  // when set, the model file, and the recipe is not used

    void Fields(FieldVisitor& v) {
        v("recipe", recipe);
        v("file", file);
    }

    static std::shared_ptr<Mesh> Find(std::string_view name);
    static bool Exists(std::string_view name);

private:
    std::string name_;
};

using MeshRef = AssetRef<Mesh>;

// ---------------------------------------------------------------- renderers

// Base of every renderer: material slots, the enabled flag and the world box. Derived kinds (also
// the skinned mesh renderer) give their local box through LocalBounds.
class Renderer : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<Renderer>

public:
    // Slot 0, or nullptr when the renderer has no slot or an empty one.
    Material* sharedMaterial() const;
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
    // Replaces slot 0 (adding it to a renderer without slots).
    void SetSharedMaterial(MaterialRef material);
    // Replaces every slot (the list is copied).
    void SetSharedMaterials(const std::vector<MaterialRef>& materials);
    // The same as the shared setters: the given materials are used as they are.
    void SetMaterial(MaterialRef material) { SetSharedMaterial(std::move(material)); }
    void SetMaterials(const std::vector<MaterialRef>& materials) { SetSharedMaterials(materials); }

    // This renderer's own copy of slot 0, made on first access (from the shared material, or a
    // default material when the slot is empty or missing); writes to it affect this renderer only.
    Material* material();
    // Own copies of every slot.
    std::vector<Material*> materials();
    int materialCount() const { return static_cast<int>(materials_.size()); }

    // Box in the object's own space; by default the mesh filter's box, or an empty box at the origin.
    virtual Bounds LocalBounds() const;
    // Axis-aligned world box enclosing the local box under the object's transform.
    virtual Bounds bounds() const;

    void Fields(FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("materials", materials_);
    }

protected:
    Renderer() = default;
    // The world box of a local box under this object's transform.
    Bounds WorldBoundsOf(const Bounds& local) const;

private:
    Material* OwnCopy(size_t slot);
    std::vector<MaterialRef> materials_;
    // The copies this renderer made; slot i is this renderer's own when it still holds owned_[i].
    // Not a designer field: a clone starts sharing the original's copy and makes its own on write.
    std::vector<std::shared_ptr<Material>> owned_;
};

// The mesh of a renderer on the same object, a named mesh asset ({ "name": "Sphere" }); models are
// fitted into "bounds" (a unit box when it is empty), primitives keep their own size.
class MeshFilter : public Component {
public:
    MeshRef mesh;
    Bounds bounds;  // used for meshes that are not primitives

    // The recipe of the mesh, "" when there is none.
    const std::string& Recipe() const;
    bool IsPrimitive() const;
    // The primitive's box (unit sizes as built: cube, sphere and quad 1, cylinder and capsule 1 x 2 x 1,
    // plane 10 x 10 in x and z), or `bounds`.
    Bounds LocalBounds() const;
    static bool PrimitiveBounds(std::string_view name, Bounds& out);

    void Fields(FieldVisitor& v) override {
        v("mesh", mesh);
        v("bounds", bounds);
    }
};

class MeshRenderer : public Renderer {};

class SpriteRenderer : public Renderer {
public:
    SpriteRef sprite;
    Color color = Color::White();  // tint
    bool flipX = false;
    bool flipY = false;

    // The sprite's rectangle in world units around its pivot, flat in z.
    Bounds LocalBounds() const override;

    void Fields(FieldVisitor& v) override {
        Renderer::Fields(v);
        v("sprite", sprite);
        v("color", color);
        v("flipX", flipX);
        v("flipY", flipY);
    }
};

// What line and trail renderers share: a colour gradient along the stroke and its widths.
class StrokeRenderer : public Renderer {
public:
    const Gradient& colorGradient() const { return colorGradient_; }
    // The renderer keeps a copy.
    void SetColorGradient(const Gradient& gradient) { colorGradient_ = gradient; }
    // The gradient's colour at either end; setting one makes the gradient a two-key blend from the
    // start colour to the end colour (alpha included).
    Color startColor() const { return colorGradient_.Evaluate(0.0f); }
    Color endColor() const { return colorGradient_.Evaluate(1.0f); }
    void SetStartColor(Color c);
    void SetEndColor(Color c);

    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;

    void Fields(FieldVisitor& v) override {
        Renderer::Fields(v);
        v("colorGradient", colorGradient_);
        v("startWidth", startWidth);
        v("endWidth", endWidth);
        v("widthMultiplier", widthMultiplier);
    }

protected:
    StrokeRenderer() = default;

private:
    void SetEnds(Color start, Color end);
    Gradient colorGradient_;
};

class LineRenderer : public StrokeRenderer {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count) { positions.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    // Out-of-range indices are ignored with one error line (reads give the zero vector).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;

    Bounds LocalBounds() const override;
    Bounds bounds() const override;  // world-space points are not moved by the transform

    void Fields(FieldVisitor& v) override {
        StrokeRenderer::Fields(v);
        v("positions", positions);
        v("useWorldSpace", useWorldSpace);
        v("loop", loop);
    }
};

// Leaves a stroke behind its moving object: a point is recorded in each late frame step once the
// object has moved `minVertexDistance` from the last one, and points older than `time` seconds are
// dropped.
class TrailRenderer : public StrokeRenderer {
public:
    struct Point {
        Vector3 position;
        double time;  // game time when it was recorded
    };
    float time = 5;
    float minVertexDistance = 0.1f;
    bool emitting = true;

    const std::vector<Point>& Points() const { return points_; }
    void Clear() { points_.clear(); }

    void OnLateFrame() override;
    void OnDisabled() override { points_.clear(); }

    void Fields(FieldVisitor& v) override {
        StrokeRenderer::Fields(v);
        v("time", time);
        v("minVertexDistance", minVertexDistance);
        v("emitting", emitting);
    }

private:
    std::vector<Point> points_;
};

// ---------------------------------------------------------------- lights and cameras

enum class LightType { Directional = 0, Point = 1, Spot = 2, Area = 3 };
template <>
struct EnumNames<LightType> {
    static const std::vector<std::string>* Get();
};

class Light : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<Light>

public:
    LightType type = LightType::Directional;
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    bool shadows = false;
    Color color = Color::White();

    void Fields(FieldVisitor& v) override {
        v("type", type);
        v("color", color);
        v("intensity", intensity);
        v("range", range);
        v("spotAngle", spotAngle);
        v("shadows", shadows);
    }
};

enum class CameraClearFlags { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };
template <>
struct EnumNames<CameraClearFlags> {
    static const std::vector<std::string>* Get();
};

class Camera : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<Camera>

public:
    static constexpr const char* MainCameraTag = "MainCamera";

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0;  // cameras draw in ascending depth

    // The first enabled camera, on an active object tagged "MainCamera", of the current world;
    // nullptr when there is none.
    static Camera* main();

    void Fields(FieldVisitor& v) override {
        v("fieldOfView", fieldOfView);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
        v("orthographic", orthographic);
        v("orthographicSize", orthographicSize);
        v("clearFlags", clearFlags);
        v("backgroundColor", backgroundColor);
        v("depth", depth);
    }
};

// The scene's lighting environment. A scene places one (on any object); RenderSettings::Current()
// finds it. Theme lighting writes the skybox and its colour properties here.
class RenderSettings : public Component {
public:
    Color ambientSkyColor{0.21f, 0.23f, 0.26f, 1.0f};
    Color ambientEquatorColor{0.11f, 0.13f, 0.13f, 1.0f};
    Color ambientGroundColor{0.05f, 0.04f, 0.03f, 1.0f};
    float ambientIntensity = 1;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    float fogStartDistance = 0;
    float fogEndDistance = 300;

    // The sky's material, shared: writing its colours changes that material itself, as the scene's
    // sky is that material. None: no skybox.
    MaterialRef skybox;

    // The first one in the current world, also on inactive objects; nullptr when there is none.
    static RenderSettings* Current();

    void Fields(FieldVisitor& v) override {
        v("skybox", skybox);
        v("ambientSkyColor", ambientSkyColor);
        v("ambientEquatorColor", ambientEquatorColor);
        v("ambientGroundColor", ambientGroundColor);
        v("ambientIntensity", ambientIntensity);
        v("fog", fog);
        v("fogColor", fogColor);
        v("fogDensity", fogDensity);
        v("fogStartDistance", fogStartDistance);
        v("fogEndDistance", fogEndDistance);
    }
};

// ---------------------------------------------------------------- shader values, capture

// Values every shader can read, by property name or by its id (ids are stable for the process).
class Shader {
public:
    static int PropertyToID(std::string_view name);
    static std::string PropertyName(int id);  // "" for an unknown id

    static void SetGlobalFloat(std::string_view name, float value) {
        SetGlobalFloat(PropertyToID(name), value);
    }
    static void SetGlobalFloat(int id, float value);
    static float GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }
    static float GetGlobalFloat(int id);  // 0 when never set
    static void SetGlobalColor(std::string_view name, Color value) {
        SetGlobalColor(PropertyToID(name), value);
    }
    static void SetGlobalColor(int id, Color value);
    static Color GetGlobalColor(std::string_view name) { return GetGlobalColor(PropertyToID(name)); }
    static Color GetGlobalColor(int id);  // (0, 0, 0, 0) when never set
    // Forgets every global value (ids stay).
    static void ClearGlobals();
};

// Screenshots of the game view. The platform installs the writer; without one (headless) requests
// are only recorded. The record keeps the latest 64 requests.
class ScreenCapture {
public:
    struct Request {
        std::string path;
        int superSize;  // 1: the screen's resolution, 2: twice that in each direction, ...
    };
    using Writer = std::function<void(const Request&)>;

    static void CaptureScreenshot(const std::string& path, int superSize = 1);
    static void SetWriter(Writer writer);
    static const std::vector<Request>& Requests();
    static void ClearRequests();
};

}  // namespace engine
