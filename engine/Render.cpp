/*
 * Loads named materials, sprites and meshes on first use and computes the boxes of the renderers
 * that show them. A lookup goes through NamedTable, which calls a loader on a miss; the loader
 * builds an object with defaults and ReadNamedAsset lays the JSON file over it. Renderers share
 * the materials they are given until OwnCopy puts a private copy into a slot. Asset tables, shader
 * values and screenshot requests come from CurrentState and so belong to a world, while shader
 * property ids and the screenshot writer belong to the process.
 */
#include "engine/Render.h"

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

using nlohmann::json;

namespace {

// A per-process table of named assets of one kind, cleared with the resources.
template <class T>
class NamedTable {
public:
    template <class Load>
    std::shared_ptr<T> Find(std::string_view name, Load load) {
        // Hooked once per table, at its first lookup. Clearing drops just the table's own
        // references: an asset still held elsewhere lives on, and the next Find makes a new object
        // for the same name.
        if (!hooked_) {
            Resources::AddUnloadHook([this] { items_.clear(); });
            hooked_ = true;
        }
        auto it = items_.find(name);
        if (it != items_.end()) return it->second;
        std::shared_ptr<T> made = load(name);
        // Stored even when the loader fell back to defaults, so a missing or faulty file is not
        // read again at the next lookup.
        items_.emplace(std::string(name), made);
        return made;
    }

    bool Has(std::string_view name) const { return items_.find(name) != items_.end(); }

private:
    std::map<std::string, std::shared_ptr<T>, std::less<>> items_;
    bool hooked_ = false;
};

}  // namespace

// ---------------------------------------------------------------- materials

Material::Material(std::string name, std::string shader)
    : name_(std::move(name)), shader_(std::move(shader)) {
    // Puts the main colour in the table from the start, so HasColor(MainColor) holds for a new
    // material.
    colors_.items[MainColor] = Color::White();
}

Color Material::GetColor(std::string_view property) const {
    auto it = colors_.items.find(property);
    return it == colors_.items.end() ? Color::Clear() : it->second;
}

void Material::SetColor(std::string_view property, Color c) {
    // The map compares string_views directly, so a std::string is built just when a new property
    // is added.
    auto it = colors_.items.find(property);
    if (it != colors_.items.end())
        it->second = c;
    else
        colors_.items.emplace(std::string(property), c);
}

bool Material::HasColor(std::string_view property) const {
    return colors_.items.find(property) != colors_.items.end();
}

float Material::GetFloat(std::string_view property) const {
    auto it = floats_.items.find(property);
    return it == floats_.items.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
    auto it = floats_.items.find(property);
    if (it != floats_.items.end())
        it->second = value;
    else
        floats_.items.emplace(std::string(property), value);
}

bool Material::HasFloat(std::string_view property) const {
    return floats_.items.find(property) != floats_.items.end();
}

std::shared_ptr<Material> Material::Instance(const Material& original) {
    // The copy constructor duplicates both property tables, so later writes to the copy leave the
    // original alone. Copying a copy appends the suffix again: "Ball (Instance) (Instance)".
    auto copy = std::make_shared<Material>(original);
    copy->name_ = original.name_ + " (Instance)";
    return copy;
}

namespace {

// Each world its own tables (game code changes materials; worlds on other threads must not see it).
NamedTable<Material>& Materials() {
    return CurrentState<NamedTable<Material>>();
}
NamedTable<Sprite>& Sprites() {
    return CurrentState<NamedTable<Sprite>>();
}
NamedTable<Mesh>& Meshes() {
    return CurrentState<NamedTable<Mesh>>();
}

// Reads a named asset's file into its designer fields with the shared field reader; a fault is one
// error line naming the file and the field, and keeps what was read before it.
template <class T>
void ReadNamedAsset(std::string_view folder, std::string_view name, T& asset,
                    const std::function<void(const json&)>& prepare = {}) {
    std::string text, file;
    // Without a file the asset keeps the values its constructor gave it.
    if (!Resources::ReadNamedAssetFile(folder, name, text, file)) return;
    json doc;
    std::string why;
    if (!Json::Parse(text, doc, why)) {
        Log::Error(file + ": " + why + "; using the defaults.");
        return;
    }
    if (!doc.is_object()) {
        Log::Error(file + ": not a JSON object; using the defaults.");
        return;
    }
    try {
        // Has to run before the fields are read, because a property table lists just the entries
        // it already holds.
        if (prepare) prepare(doc);
        detail::ReadJsonFields(
            doc, [&asset](FieldVisitor& v) { asset.Fields(v); }, "");
    } catch (const std::exception& e) {
        Log::Error(file + ": " + e.what() + "; using the defaults for the rest.");
    }
}

template <class T>
bool NamedAssetExists(NamedTable<T>& table, std::string_view folder, std::string_view name) {
    // With no asset root every name is accepted. Find also stores assets made from defaults, so a
    // name looked up once counts as existing until the table is cleared.
    return Resources::Root().empty() || table.Has(name) || Resources::HasNamedAssetFile(folder, name);
}

}  // namespace

std::shared_ptr<Material> Material::Find(std::string_view name) {
    return Materials().Find(name, [](std::string_view n) {
        auto m = std::make_shared<Material>(std::string(n));
        ReadNamedAsset("materials", n, *m, [&m](const json& doc) {
            // Entries for the names the file gives, so the field list has them.
            for (const char* table : {"colors", "floats"}) {
                auto it = doc.find(table);
                // A missing or non-object table adds no entries here; the field reader still sees
                // the document as it is.
                if (it == doc.end() || !it->is_object()) continue;
                for (auto& item : it->items()) {
                    if (std::string_view(table) == "colors")
                        m->colors_.items.try_emplace(item.key(), Color::Clear());
                    else
                        m->floats_.items.try_emplace(item.key(), 0.0f);
                }
            }
        });
        return m;
    });
}

bool Material::Exists(std::string_view name) {
    return NamedAssetExists(Materials(), kFolder, name);
}

// ---------------------------------------------------------------- sprites

Sprite::Sprite(std::string name) : texture(name), name_(std::move(name)) {}

Vector2 Sprite::WorldSize() const {
    // A zero, negative or NaN scale falls back to 100, which avoids a division by zero. A
    // rectangle 128 pixels wide at 100 pixels per unit is 1.28 units wide.
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    return {rect.z / ppu, rect.w / ppu};
}

std::shared_ptr<Sprite> Sprite::Find(std::string_view name) {
    return Sprites().Find(name, [](std::string_view n) {
        auto sprite = std::make_shared<Sprite>(std::string(n));
        ReadNamedAsset("sprites", n, *sprite);
        // The negated comparison also catches NaN, which "<= 0" would let through.
        if (!(sprite->pixelsPerUnit > 0)) sprite->pixelsPerUnit = 100;
        return sprite;
    });
}

bool Sprite::Exists(std::string_view name) {
    return NamedAssetExists(Sprites(), kFolder, name);
}

// ---------------------------------------------------------------- meshes

std::shared_ptr<Mesh> Mesh::Find(std::string_view name) {
    return Meshes().Find(name, [](std::string_view n) {
        auto mesh = std::make_shared<Mesh>(std::string(n));
        Bounds unused;
        // A file takes precedence over a primitive of the same name. With meshes/Cube.json present
        // the recipe starts empty and comes from the file; without it the recipe is "Cube".
        if (!Resources::HasNamedAssetFile(kFolder, n) && MeshFilter::PrimitiveBounds(n, unused))
            mesh->recipe = std::string(n);
        ReadNamedAsset(kFolder, n, *mesh);
        return mesh;
    });
}

bool Mesh::Exists(std::string_view name) {
    Bounds unused;
    return MeshFilter::PrimitiveBounds(name, unused) || NamedAssetExists(Meshes(), kFolder, name);
}

// ---------------------------------------------------------------- renderers

Material* Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front().get();
}

void Renderer::SetSharedMaterial(MaterialRef material) {
    // A renderer without slots gets one first, as front() on an empty vector is undefined.
    if (materials_.empty()) materials_.resize(1);
    materials_.front() = std::move(material);
}

void Renderer::SetSharedMaterials(const std::vector<MaterialRef>& materials) {
    materials_ = materials;
}

// Gives the slot a material that belongs to this renderer alone and returns it. The slot must be
// below materials_.size(); material() and materials() see to that.
Material* Renderer::OwnCopy(size_t slot) {
    if (owned_.size() < materials_.size()) owned_.resize(materials_.size());
    const std::shared_ptr<Material>& current = materials_[slot].shared();
    // The slot still holds the copy made earlier, so repeated calls return the same object. After
    // SetSharedMaterial puts "Ball" back, the pointers differ and a fresh copy is made; a raw
    // pointer to the old copy is then valid just while someone else holds it.
    if (current && current == owned_[slot]) return current.get();
    // Copy first, replace the slot afterwards: the slot may hold the last reference to the source.
    // An empty slot yields "Default-Material (Instance)".
    owned_[slot] = current ? Material::Instance(*current) : Material::Instance(Material("Default-Material"));
    materials_[slot] = MaterialRef(owned_[slot]);
    return owned_[slot].get();
}

Material* Renderer::material() {
    if (materials_.empty()) materials_.resize(1);
    return OwnCopy(0);
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    // A renderer without slots gives an empty list here, whereas material() adds a slot.
    for (size_t i = 0; i < materials_.size(); ++i) out.push_back(OwnCopy(i));
    return out;
}

Bounds Renderer::LocalBounds() const {
    if (const MeshFilter* filter = GetComponent<MeshFilter>()) return filter->LocalBounds();
    return {};
}

// Transforms the eight corners of the local box and encloses them, so a rotation widens the
// result: a unit cube turned 45 degrees about y becomes about 1.414 wide in x and z.
Bounds Renderer::WorldBoundsOf(const Bounds& local) const {
    const Transform& t = transform();
    Vector3 lo = local.min(), hi = local.max();
    // Starts at the first corner, not at a default box, which would pull the origin into the
    // result.
    Bounds out(t.TransformPoint(lo), Vector3::Zero());
    // Bits 0, 1 and 2 of i choose the high x, y and z: i = 5 (binary 101) is the corner hi.x,
    // lo.y, hi.z.
    for (int i = 1; i < 8; ++i)
        out.Encapsulate(t.TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return out;
}

Bounds Renderer::bounds() const {
    return WorldBoundsOf(LocalBounds());
}

// Names match exactly, case included. Sizes are full extents around the origin, and out is left
// unchanged when the result is false.
bool MeshFilter::PrimitiveBounds(std::string_view name, Bounds& out) {
    if (name == "Cube" || name == "Sphere")
        out = Bounds({}, Vector3::One());
    else if (name == "Cylinder" || name == "Capsule")
        out = Bounds({}, {1, 2, 1});
    else if (name == "Plane")
        out = Bounds({}, {10, 0, 10});
    else if (name == "Quad")
        out = Bounds({}, {1, 1, 0});
    else
        return false;
    return true;
}

const std::string& MeshFilter::Recipe() const {
    // Static, so the reference returned for a missing mesh stays valid after the call.
    static const std::string none;
    const Mesh* m = mesh.get();
    return m ? m->recipe : none;
}

bool MeshFilter::IsPrimitive() const {
    Bounds unused;
    return PrimitiveBounds(Recipe(), unused);
}

Bounds MeshFilter::LocalBounds() const {
    Bounds b;
    // A primitive's fixed box wins over the `bounds` field, which serves the other meshes and a
    // missing mesh.
    return PrimitiveBounds(Recipe(), b) ? b : bounds;
}

Bounds SpriteRenderer::LocalBounds() const {
    const Sprite* s = sprite.get();
    if (!s) return {};
    Vector2 size = s->WorldSize();
    // The centre moves away from the pivot so that the pivot lands on the object's origin. With
    // pivot y = 0 and a height of 1.28, the centre is at 0.64 and the box spans 0 to 1.28.
    return Bounds({(0.5f - s->pivot.x) * size.x, (0.5f - s->pivot.y) * size.y, 0}, {size.x, size.y, 0});
}

void StrokeRenderer::SetEnds(Color start, Color end) {
    // Replaces the whole gradient, so keys between the ends are lost. Alpha has its own key list
    // and is passed separately.
    colorGradient_.SetKeys({{start, 0.0f}, {end, 1.0f}}, {{start.a, 0.0f}, {end.a, 1.0f}});
}

void StrokeRenderer::SetStartColor(Color c) {
    // endColor() is sampled before SetEnds replaces the keys, so the other end keeps its colour.
    SetEnds(c, endColor());
}
void StrokeRenderer::SetEndColor(Color c) {
    SetEnds(startColor(), c);
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer of '" + gameObject().Path() + "': position index " + std::to_string(index) +
                   " out of range (count " + std::to_string(positionCount()) + ").");
        return;
    }
    positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions[static_cast<size_t>(index)];
}

Bounds LineRenderer::LocalBounds() const {
    if (positions.empty()) return {};
    // Seeded with the first point, so the origin is not enclosed unless the line reaches it.
    Bounds b(positions.front(), {});
    for (const Vector3& p : positions) b.Encapsulate(p);
    return b;
}

Bounds LineRenderer::bounds() const {
    // World-space points already form the world box. With no points, a box of zero size at the
    // object's position stands in, so the line is not placed at the world origin.
    if (useWorldSpace) return positions.empty() ? Bounds(transform().Position(), {}) : LocalBounds();
    return WorldBoundsOf(LocalBounds());
}

void TrailRenderer::OnLateFrame() {
    double now = world().Time();
    // Runs before the emitting check, so an existing trail still fades once emission stops. With
    // time = 5, a point recorded at 10 goes when the clock passes 15.
    std::erase_if(points_, [&](const Point& p) { return now - p.time > static_cast<double>(time); });
    if (!emitting) return;
    Vector3 here = transform().Position();
    // The first point needs no distance. An object at rest therefore gets a new point after its
    // last one has expired.
    if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

// ---------------------------------------------------------------- lights, cameras, settings

const std::vector<std::string>* EnumNames<LightType>::Get() {
    // The order must follow the enum's values, since a name's index stands for its number: "Spot"
    // is at 2.
    static const std::vector<std::string> names{"Directional", "Point", "Spot", "Area"};
    return &names;
}

const std::vector<std::string>* EnumNames<CameraClearFlags>::Get() {
    static const std::vector<std::string> names{"Skybox", "SolidColor", "Depth", "Nothing"};
    return &names;
}

Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    // When several cameras carry the tag, the first in the list's order wins.
    for (Camera* c : EnabledList<Camera>::Of(*w))
        if (c->isActiveAndEnabled() && c->gameObject().CompareTag(MainCameraTag)) return c;
    return nullptr;
}

RenderSettings* RenderSettings::Current() {
    World* w = World::CurrentOrNull();
    return w ? w->FindObjectOfType<RenderSettings>(true) : nullptr;
}

// ---------------------------------------------------------------- shader values

namespace {

// Property ids are the process's (game code keeps them in statics); the values are the world's.
struct PropertyIds {
    // Guards both containers below, as worlds on different threads share them.
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names{""};  // id 0 is never given out
};

PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}

struct ShaderGlobals {
    std::unordered_map<int, float> floats;
    std::unordered_map<int, Color> colors;
};

ShaderGlobals& Globals() {
    return CurrentState<ShaderGlobals>();
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyIds& g = Ids();
    std::lock_guard lock(g.mutex);
    auto it = g.ids.find(std::string(name));
    if (it != g.ids.end()) return it->second;
    // The next free index is the new id. Because names starts with one placeholder, the first
    // property gets 1; names and ids must grow together under the lock to stay in step.
    int id = static_cast<int>(g.names.size());
    g.names.emplace_back(name);
    g.ids.emplace(std::string(name), id);
    return id;
}

std::string Shader::PropertyName(int id) {
    PropertyIds& g = Ids();
    std::lock_guard lock(g.mutex);
    // The string is copied while the lock is held; a reference could dangle when another thread
    // adds a name and the vector reallocates.
    return id > 0 && id < static_cast<int>(g.names.size()) ? g.names[static_cast<size_t>(id)] : std::string();
}

void Shader::SetGlobalFloat(int id, float value) {
    Globals().floats[id] = value;
}

float Shader::GetGlobalFloat(int id) {
    // Looks up with find, since operator[] would add an entry for an id that was never set.
    const auto& f = Globals().floats;
    auto it = f.find(id);
    return it == f.end() ? 0.0f : it->second;
}

void Shader::SetGlobalColor(int id, Color value) {
    Globals().colors[id] = value;
}

Color Shader::GetGlobalColor(int id) {
    const auto& c = Globals().colors;
    auto it = c.find(id);
    return it == c.end() ? Color::Clear() : it->second;
}

void Shader::ClearGlobals() {
    // Affects the current world; other worlds keep their values.
    Globals().floats.clear();
    Globals().colors.clear();
}

// ---------------------------------------------------------------- screen capture

namespace {

// The requests are the world's; the writer is the platform's, installed for the whole process.
struct CaptureState {
    std::vector<ScreenCapture::Request> requests;
};

CaptureState& Capture() {
    return CurrentState<CaptureState>();
}

ScreenCapture::Writer& CaptureWriter() {
    static ScreenCapture::Writer writer;
    return writer;
}

constexpr size_t kCaptureRecordLimit = 64;

}  // namespace

void ScreenCapture::CaptureScreenshot(const std::string& path, int superSize) {
    CaptureState& s = Capture();
    // A factor below 1 becomes 1, so 0 or -2 requests the plain screen resolution.
    Request r{path, superSize < 1 ? 1 : superSize};
    // Makes room before adding: the 65th request pushes out the oldest one.
    if (s.requests.size() >= kCaptureRecordLimit) s.requests.erase(s.requests.begin());
    s.requests.push_back(r);
    // The request is already on record when the writer runs. The writer gets the local copy, so
    // changes to the list during the call do not affect it.
    if (CaptureWriter()) CaptureWriter()(r);
}

void ScreenCapture::SetWriter(Writer writer) {
    CaptureWriter() = std::move(writer);
}
const std::vector<ScreenCapture::Request>& ScreenCapture::Requests() {
    // Refers to the live list, so a later capture or clear in the same world changes what the
    // caller sees.
    return Capture().requests;
}
void ScreenCapture::ClearRequests() {
    Capture().requests.clear();
}

// ---------------------------------------------------------------- registration

MUNCH_REGISTER(Renderer);
// Naming the base lets an operation lookup continue there. Renderer and StrokeRenderer have
// protected constructors, so their entries have no create function. Keep one registration per
// line, as the variable's name is built from the line number.
MUNCH_REGISTER_DERIVED(MeshRenderer, Renderer);
MUNCH_REGISTER(MeshFilter);
MUNCH_REGISTER_DERIVED(SpriteRenderer, Renderer);
MUNCH_REGISTER_DERIVED(StrokeRenderer, Renderer);
MUNCH_REGISTER_DERIVED(LineRenderer, StrokeRenderer);
// Lets a bound call empty the trail by name, without an argument.
MUNCH_REGISTER_DERIVED(TrailRenderer, StrokeRenderer, ops.Add("Clear", &TrailRenderer::Clear));
MUNCH_REGISTER(Light);
MUNCH_REGISTER(Camera);
MUNCH_REGISTER(RenderSettings);

void Renderer::RegisterWithSystems(bool enabled) {
    // The derived renderers here do not override this, so they share the one list of the base
    // type.
    EnabledList<Renderer>::Track(*this, enabled);
}

void Light::RegisterWithSystems(bool enabled) {
    EnabledList<Light>::Track(*this, enabled);
}

void Camera::RegisterWithSystems(bool enabled) {
    // Camera::main() searches this list, so a camera outside it cannot be found as the main
    // camera.
    EnabledList<Camera>::Track(*this, enabled);
}

}  // namespace engine
