/*
 * Checks the state that drawing would work from: materials, bounds, strokes, trails, particles,
 * cameras, shader values, screenshot requests and lists of enabled renderers. Tests build objects
 * in code or from JSON scene text, step the world where time matters, and read the results back.
 * Those that need their own assets write the files first and then call Resources::SetRoot, before
 * the first Find, because a name keeps giving the same object once found. Shader values and
 * screenshot requests belong to a world but are reached through static calls, so it matters which
 * world is current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/EnabledList.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Compares each component with a tolerance, because rotated boxes come out of float arithmetic and
// are seldom exact.
void ExpectVector(Vector3 actual, Vector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Members are built in order and destroyed in reverse, so the assets root is there before the
// world and outlives it.
struct RenderTest : ::testing::Test {
    testsupport::AssetsRoot root;  // the tests that read assets point it at their own
    World world;
};

// Both renderers name the same material, but B has no mesh: sharing goes by the material's name
// alone.
const char* kTwoBalls = R"({"objects": [
    {"name": "A", "components": [{"type": "MeshFilter", "fields": {"mesh": {"name": "Sphere"}}},
                                 {"type": "MeshRenderer", "fields": {"materials": [{"name": "Ball"}]}}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "fields": {"materials": [{"name": "Ball"}]}}]}]})";

}  // namespace

TEST_F(RenderTest, RenderersNamingOneMaterialShareItUntilOneWritesToIt) {
    world.LoadSceneFromText(kTwoBalls, "balls");
    auto* a = world.Find("A")->GetComponent<MeshRenderer>();
    auto* b = world.Find("B")->GetComponent<MeshRenderer>();
    // Fetched before material() is called, since that call replaces what the slot of A holds.
    Material* shared = a->sharedMaterial();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, b->sharedMaterial());
    EXPECT_EQ(shared->name(), "Ball");

    // sharedMaterial() only reads the slot, while material() makes a private copy on the first
    // call and returns the same copy after that. Changing a colour through sharedMaterial() would
    // change it for B too.
    Material* own = a->material();
    own->SetColor(Color::Red());
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name(), "Ball (Instance)");
    EXPECT_EQ(a->sharedMaterial(), own) << "the copy takes the slot";
    EXPECT_EQ(a->material(), own) << "later writes go to the same copy";
    EXPECT_EQ(shared->color(), Color::White()) << "the shared material is untouched";
    EXPECT_EQ(b->sharedMaterial()->color(), Color::White());

    // Giving the renderer a material again makes the next write copy that one instead.
    a->SetSharedMaterial(MaterialRef(Material::Find("Ball")));
    // The slot now holds a shared material again, so the earlier red copy must not be reused: the
    // new copy starts out white, like "Ball".
    Material* second = a->material();
    EXPECT_NE(second, own);
    EXPECT_NE(second, shared);
    EXPECT_EQ(second->color(), Color::White());
}

// The original writes before it is cloned, so both slots hold the original's own copy at first.
// The clone must not regard that copy as its own, or its blue would show on the original.
TEST_F(RenderTest, AClonedRendererSharesTheOriginalsCopyUntilItWritesItself) {
    GameObject& original = world.CreateObject("Ball");
    auto& r = original.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(MaterialRef(Material::Find("Ball")));
    r.material()->SetColor(Color::Green());

    GameObject& clone = world.Instantiate(original);
    auto* c = clone.GetComponent<MeshRenderer>();
    EXPECT_EQ(c->sharedMaterial(), r.sharedMaterial()) << "the clone draws like its original";
    c->material()->SetColor(Color::Blue());
    // The original still owns its copy, so this call returns it without copying again.
    EXPECT_EQ(r.material()->color(), Color::Green()) << "the clone's write does not reach the original";
    EXPECT_EQ(c->sharedMaterial()->color(), Color::Blue());
}

TEST_F(RenderTest, MaterialSlotsWithoutMaterialStillGiveAnOwnCopy) {
    GameObject& o = world.CreateObject("Bare");
    auto& r = o.AddComponent<MeshRenderer>();
    EXPECT_EQ(r.sharedMaterial(), nullptr);
    EXPECT_EQ(r.materialCount(), 0);
    // With no slots at all, material() adds one and fills it with a white material, so a caller
    // can write to the result without checking for null.
    Material* m = r.material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.materialCount(), 1);
    EXPECT_EQ(m->color(), Color::White());

    // The gap in the middle must not shift the others: slot 1 gets a copy of the default material,
    // and Y stays in slot 2.
    std::vector<MaterialRef> three{MaterialRef(Material::Find("X")), MaterialRef(),
                                   MaterialRef(Material::Find("Y"))};
    r.SetSharedMaterials(three);
    std::vector<Material*> own = r.materials();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0]->name(), "X (Instance)");
    EXPECT_EQ(own[1]->name(), "Default-Material (Instance)");
    EXPECT_EQ(own[2]->name(), "Y (Instance)");
    EXPECT_EQ(three[0].get(), Material::Find("X").get()) << "the caller's list is copied, not changed";
}

TEST_F(RenderTest, MaterialPropertiesAndFiles) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "materials");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is looked up.
    std::ofstream(dir.path() / "materials" / "Sky.json")
        << R"({"shader": "Skybox/Gradient", "color": [0.5, 0.5, 0.5], "texture": "sky.png",
               "colors": {"_SkyColor1": "#0000FF"}, "floats": {"_Exposure": 1.5}})";
    // Two faults in one file: a field that is not known and a text where a number belongs. Only
    // one error is expected below, and it is about the first.
    std::ofstream(dir.path() / "materials" / "Odd.json")
        << R"({"colour": "#FFFFFF", "floats": {"_X": "one"}})";
    // Has to come before the first lookup of "Sky", which would otherwise be made under the old
    // root.
    Resources::SetRoot(dir.str());

    std::shared_ptr<Material> sky = Material::Find("Sky");
    EXPECT_EQ(sky->shader(), "Skybox/Gradient");
    EXPECT_EQ(sky->texture(), "sky.png");
    // The file gives three numbers, so alpha is filled in as 1.
    EXPECT_EQ(sky->color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(sky->GetColor("_SkyColor1"), Color::Blue());
    EXPECT_FLOAT_EQ(sky->GetFloat("_Exposure"), 1.5f);
    // A missing colour reads as clear, the same as one stored as clear; only HasColor tells the
    // two apart.
    EXPECT_EQ(sky->GetColor("_SkyColor2"), Color::Clear()) << "a colour the material lacks";
    EXPECT_FALSE(sky->HasColor("_SkyColor2"));
    sky->SetColor("_SkyColor2", Color::Red());
    EXPECT_TRUE(sky->HasColor("_SkyColor2"));
    EXPECT_EQ(Material::Find("Sky"), sky) << "one object per name";

    LogCapture log;
    std::shared_ptr<Material> odd = Material::Find("Odd");
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << "a bad file is one line";
    EXPECT_TRUE(log.Contains("Odd.json: colour: unknown field"));
    EXPECT_EQ(odd->color(), Color::White());
    EXPECT_EQ(odd->shader(), "Standard");
    // A direct lookup of an unknown name gives a usable white material. A scene that names a
    // missing material fails to load instead, as a later test shows.
    std::shared_ptr<Material> none = Material::Find("NoFile");
    EXPECT_EQ(none->name(), "NoFile");
    EXPECT_EQ(none->color(), Color::White());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "looking up a name without a file is not an error";
    // Followed as a path, this name would lead back to Sky.json. Getting "Standard" and not
    // "Skybox/Gradient" shows that the file was not read.
    EXPECT_EQ(Material::Find("../materials/Sky")->shader(), "Standard") << "names never leave the folder";
}

TEST_F(RenderTest, WorldBoundsFollowTheTransformOfTheLocalBox) {
    GameObject& o = world.CreateObject("Box");
    o.AddComponent<MeshFilter>().mesh = MeshRef(std::string("Cube"));
    auto& r = o.AddComponent<MeshRenderer>();
    o.transform().SetPosition({1, 2, 3});
    o.transform().SetLocalScale({2, 1, 1});
    o.transform().SetEulerAngles({0, 90, 0});  // the long x side turns to lie along z
    // The unit cube is scaled to 2 by 1 by 1, and the quarter turn about y moves the 2 from x to
    // z. Its box is centred on the origin, so the centre is simply the object's position.
    Bounds b = r.bounds();
    ExpectVector(b.center, {1, 2, 3}, "centre");
    ExpectVector(b.size(), {1, 1, 2}, "size");

    GameObject& model = world.CreateObject("Model");
    auto& filter = model.AddComponent<MeshFilter>();
    filter.mesh = MeshRef(std::string("Character"));
    // "Character" is not a primitive, so the filter has to supply the box. Its second argument is
    // the full size, not half of it. The local centre (0, 1, 0) moved by (0, 0, 5) gives (0, 1,
    // 5).
    filter.bounds = Bounds({0, 1, 0}, {1, 2, 0.5f});
    model.transform().SetPosition({0, 0, 5});
    Bounds mb = model.AddComponent<MeshRenderer>().bounds();
    ExpectVector(mb.center, {0, 1, 5}, "a model's box comes from the filter's field");
    ExpectVector(mb.size(), {1, 2, 0.5f}, "model size");

    struct Case {
        const char* mesh;
        Vector3 size;
    } primitives[] = {{"Cube", {1, 1, 1}},    {"Sphere", {1, 1, 1}},  {"Cylinder", {1, 2, 1}},
                      {"Capsule", {1, 2, 1}}, {"Plane", {10, 0, 10}}, {"Quad", {1, 1, 0}}};
    for (const Case& c : primitives) {
        Bounds pb;
        // The assert ends the test if a name is not known, so an unfilled box is never compared.
        ASSERT_TRUE(MeshFilter::PrimitiveBounds(c.mesh, pb)) << c.mesh;
        ExpectVector(pb.size(), c.size, c.mesh);
    }

    // A renderer without a MeshFilter must still answer, with a box of no size that follows the
    // object.
    GameObject& bare = world.CreateObject("Bare");
    bare.transform().SetPosition({4, 0, 0});
    Bounds bb = bare.AddComponent<MeshRenderer>().bounds();
    ExpectVector(bb.center, {4, 0, 0}, "no mesh: an empty box at the object");
    ExpectVector(bb.size(), {0, 0, 0}, "no mesh size");
}

TEST_F(RenderTest, SpriteBoundsComeFromTheSpritesPixelsAndPivot) {
    GameObject& o = world.CreateObject("S");
    auto& sr = o.AddComponent<SpriteRenderer>();
    EXPECT_EQ(sr.bounds().size(), Vector3::Zero()) << "no sprite";
    auto sprite = std::make_shared<Sprite>("Icon");
    sprite->rect = {0, 0, 200, 50};
    sprite->pixelsPerUnit = 100;
    sprite->pivot = {0, 0};
    sr.sprite = sprite;
    // 200 by 50 pixels at 100 pixels per unit make 2 by 0.5 units. With the pivot in the
    // lower-left corner, the sprite extends right and up from the object, so the centre lies half
    // the size away.
    Bounds b = sr.bounds();
    ExpectVector(b.size(), {2, 0.5f, 0}, "size in units");
    ExpectVector(b.center, {1, 0.25f, 0}, "pivot at the lower-left corner");
}

TEST_F(RenderTest, StrokeEndColoursRewriteTheGradient) {
    GameObject& o = world.CreateObject("L");
    auto& line = o.AddComponent<LineRenderer>();
    EXPECT_EQ(line.startColor(), Color::White());
    line.SetStartColor({1, 0, 0, 0.5f});
    line.SetEndColor({0, 0, 1, 1});
    EXPECT_EQ(line.startColor(), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(line.endColor(), Color(0, 0, 1, 1));
    // Halfway between the ends, red goes from 1 to 0 and gives 0.5, and alpha goes from 0.5 to 1
    // and gives 0.75.
    Color mid = line.colorGradient().Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.a, 0.75f, 1e-6f);

    // The count comes first, because SetPosition accepts only indexes below it.
    line.SetPositionCount(2);
    line.SetPosition(0, {-1, 0, 0});
    line.SetPosition(1, {3, 2, 0});
    {
        LogCapture log;
        // With two points, 2 is one past the last index. The call logs an error and does not make
        // the line longer.
        line.SetPosition(2, {9, 9, 9});
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
    EXPECT_EQ(line.positionCount(), 2);
    o.transform().SetPosition({100, 0, 0});
    // The points (-1, 0, 0) and (3, 2, 0) span a box centred on (1, 1, 0). As local points they
    // move with the object by 100 along x, giving (101, 1, 0).
    ExpectVector(line.bounds().center, {1, 1, 0}, "world-space points ignore the transform");
    line.useWorldSpace = false;
    ExpectVector(line.bounds().center, {101, 1, 0}, "local points move with it");
}

// Points live for 0.25 s and need 0.5 units between them. The first is recorded at 0.1 s, the move
// of 0.2 at 0.2 s adds none, and the move to x = 1 adds the second at 0.3 s. At 0.4 s the first is
// 0.3 s old and goes, while the second is 0.1 s old and stays.
TEST_F(RenderTest, TrailsRecordMovedPointsAndForgetOldOnes) {
    GameObject& o = world.CreateObject("T");
    auto& trail = o.AddComponent<TrailRenderer>();
    trail.time = 0.25f;
    trail.minVertexDistance = 0.5f;
    world.Step(0.1f);
    EXPECT_EQ(trail.Points().size(), 1u);
    o.transform().SetPosition({0.2f, 0, 0});
    world.Step(0.1f);
    EXPECT_EQ(trail.Points().size(), 1u) << "moved less than the minimum distance";
    o.transform().SetPosition({1, 0, 0});
    world.Step(0.1f);
    ASSERT_EQ(trail.Points().size(), 2u);
    world.Step(0.1f);  // the first point is now 0.3 s old
    ASSERT_EQ(trail.Points().size(), 1u);
    ExpectVector(trail.Points()[0].position, {1, 0, 0}, "the newer point stays");
    // The very first point was recorded without any movement, so emission is switched off to keep
    // an emptied trail from starting again. The last point is then 0.4 s old and goes.
    trail.emitting = false;
    world.Step(0.3f);
    EXPECT_TRUE(trail.Points().empty());
}

TEST_F(RenderTest, ParticleSystemsPlayOnEnableAndCountWhatTheyAreAsked) {
    GameObject& o = world.CreateObject("Fx");
    auto& ps = o.AddComponent<ParticleSystem>();
    // The object is active, so adding the component enables it at once and starts it with its
    // default settings.
    EXPECT_TRUE(ps.isPlaying()) << "plays when enabled";
    EXPECT_EQ(ps.playCount(), 1);

    // Deactivating counts as a stop and activating as a new start, which is why the counts below
    // read 2 and 1. Pausing and resuming changes neither.
    o.SetActive(false);
    EXPECT_TRUE(ps.isStopped());
    o.SetActive(true);
    EXPECT_TRUE(ps.isPlaying()) << "switching the object off and on restarts the effect";
    EXPECT_EQ(ps.playCount(), 2);
    EXPECT_EQ(ps.stopCount(), 1);

    ps.Pause();
    EXPECT_TRUE(ps.isPaused());
    world.Step(1.0f);
    EXPECT_FLOAT_EQ(ps.time(), 0.0f) << "paused time stands still";
    // Play on a paused system continues the same run, whereas Play on a stopped one begins a new
    // run.
    ps.Play();
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.playCount(), 2) << "resuming is not a new start";

    ps.main.maxParticles = 10;
    // The requests for 4 and 8 add up to 12 in emittedCount, while the particles alive stop at the
    // limit of 10. The negative request changes neither number.
    ps.Emit(4);
    ps.Emit(8);
    ps.Emit(-3);
    EXPECT_EQ(ps.emittedCount(), 12);
    EXPECT_EQ(ps.particleCount(), 10);
    // Stop only ends the emission; removing the particles that are already out takes a separate
    // Clear.
    ps.Stop();
    EXPECT_EQ(ps.particleCount(), 10) << "stopping keeps the particles out";
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(RenderTest, AParticleSystemThatDoesNotLoopEndsAfterItsParticlesHaveLived) {
    GameObject& o = world.CreateObject("Burst");
    // Added to an inactive object, the system does not start yet, so the settings below are in
    // place before its first run.
    o.SetActive(false);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.main.loop = false;
    ps.main.duration = 1;
    ps.main.startLifetime = 0.5f;
    o.SetActive(true);
    // It emits for 1 s and its last particles live 0.5 s more. At 0.75 s it emits, at 1.25 s it
    // plays without emitting, and at 1.75 s, past 1.5, it has stopped.
    world.Step(0.75f);
    EXPECT_TRUE(ps.isEmitting());
    world.Step(0.5f);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting()) << "past its duration";
    world.Step(0.5f);
    EXPECT_TRUE(ps.isStopped());

    ps.main.loop = true;
    ps.Play();
    // Two steps of 0.75 s make 1.5 s, which is half a second into the second cycle of 1 s.
    world.Step(0.75f);
    world.Step(0.75f);
    EXPECT_NEAR(ps.time(), 0.5f, 1e-5f) << "a looping cycle wraps";
}

TEST_F(RenderTest, MainCameraIsTheFirstEnabledOneTaggedSo) {
    GameObject& plain = world.CreateObject("Plain");
    plain.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is not the main one";
    GameObject& off = world.CreateObject("Off");
    off.SetTag("MainCamera");
    // This camera has the tag and comes earlier in the scene, so it would be picked if a disabled
    // camera counted.
    off.AddComponent<Camera>().SetEnabled(false);
    GameObject& main = world.CreateObject("Main");
    main.SetTag("MainCamera");
    auto& cam = main.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);
}

// One scene covers the ways a field can be written: a reference by name, an enum by name, a colour
// as hex text or as numbers, and settings nested in objects. Each is read back from the component,
// so a renamed field or enum value shows up here.
TEST_F(RenderTest, SceneFilesSetRenderKindsByFieldNames) {
    world.LoadSceneFromText(R"({"objects": [
        {"name": "Lighting", "components": [{"type": "RenderSettings", "fields": {"skybox": {"name": "Sky"},
                                              "fogColor": "#808080", "fog": true}}]},
        {"name": "Sun", "components": [{"type": "Light", "fields": {"type": "Point", "color": "#FF8000",
                                         "intensity": 2}}]},
        {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"fieldOfView": 40,
                                         "clearFlags": "SolidColor", "backgroundColor": "#000000"}}]},
        {"name": "Fx", "components": [
            {"type": "ParticleSystem", "fields": {"main": {"playOnAwake": false,
                 "startColor": {"mode": "TwoColors", "colorMin": "#FF0000", "colorMax": "#0000FF"}},
                 "colorOverLifetime": {"enabled": true, "color": {"mode": "Gradient"}}}},
            {"type": "ParticleSystemRenderer", "fields": {"materials": [{"name": "Spark"}],
                 "trailMaterial": {"name": "Streak"}}}]},
        {"name": "Pic", "components": [{"type": "SpriteRenderer", "fields": {"sprite": {"name": "Apple"},
                                         "color": [1, 1, 1, 0.5]}}]}]})",
                            "render kinds");
    RenderSettings* rs = RenderSettings::Current();
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->skybox);
    EXPECT_EQ(rs->skybox->name(), "Sky");
    EXPECT_TRUE(rs->fog);
    auto* sun = world.Find("Sun")->GetComponent<Light>();
    EXPECT_EQ(sun->type, LightType::Point);
    // The green part of #FF8000 is hex 80, which is 128 of 255.
    EXPECT_FLOAT_EQ(sun->color.g, 128.0f / 255.0f);
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(Camera::main()->clearFlags, CameraClearFlags::SolidColor);
    auto* ps = world.Find("Fx")->GetComponent<ParticleSystem>();
    // The object is active from the start, so only the setting keeps the system from playing when
    // it is enabled.
    EXPECT_TRUE(ps->isStopped()) << "playOnAwake false";
    EXPECT_EQ(ps->main.startColor.mode, ParticleColorMode::TwoColors);
    EXPECT_EQ(ps->main.startColor.colorMin, Color::Red());
    EXPECT_TRUE(ps->colorOverLifetime.enabled);
    // The scene does not mention this module, so it must keep its default and stay off.
    EXPECT_FALSE(ps->colorBySpeed.enabled);
    auto* pr = world.Find("Fx")->GetComponent<ParticleSystemRenderer>();
    EXPECT_EQ(pr->sharedMaterial()->name(), "Spark");
    EXPECT_EQ(pr->trailMaterial->name(), "Streak");
    auto* pic = world.Find("Pic")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(pic->sprite->name(), "Apple");
    EXPECT_FLOAT_EQ(pic->color.a, 0.5f);
}

TEST(ShaderTest, GlobalValuesByNameAndId) {
    World world;  // the values are the world's; the ids the process's
    // Asking for an id registers the name if it is new. Values can then be set by id and read by
    // name, or the other way round, and both reach the same entry.
    int id = Shader::PropertyToID("_CurveStrength");
    EXPECT_EQ(Shader::PropertyToID("_CurveStrength"), id) << "ids are stable";
    EXPECT_NE(Shader::PropertyToID("_Other"), id);
    EXPECT_EQ(Shader::PropertyName(id), "_CurveStrength");
    EXPECT_EQ(Shader::GetGlobalFloat(id), 0.0f) << "never set";
    Shader::SetGlobalFloat(id, 0.01f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurveStrength"), 0.01f);
    Shader::SetGlobalFloat("_CurveStrength", -0.1f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(id), -0.1f);
    Shader::SetGlobalColor("_Tint", Color::Red());
    EXPECT_EQ(Shader::GetGlobalColor("_Tint"), Color::Red());
    EXPECT_EQ(Shader::GetGlobalFloat("_Tint"), 0.0f) << "floats and colours are kept apart";
    // Clearing drops the values but not the ids, so code that keeps an id from PropertyToID can go
    // on using it.
    Shader::ClearGlobals();
    EXPECT_EQ(Shader::GetGlobalFloat(id), 0.0f);
    EXPECT_EQ(Shader::PropertyToID("_CurveStrength"), id);
}

TEST(ScreenCaptureTest, RequestsGoToTheWriterAndAreRecorded) {
    World world;  // the requests are the world's
    std::vector<std::string> written;
    // The writer refers to the local vector, so it has to be removed before that vector goes away.
    ScreenCapture::SetWriter([&](const ScreenCapture::Request& r) {
        written.push_back(r.path + "@" + std::to_string(r.superSize));
    });
    ScreenCapture::CaptureScreenshot("a.png");
    ScreenCapture::CaptureScreenshot("b.png", 2);
    // A size factor of 0 is raised to 1, the same as leaving it out; the expected list shows
    // "c.png@1".
    ScreenCapture::CaptureScreenshot("c.png", 0);
    ScreenCapture::SetWriter(nullptr);
    EXPECT_EQ(written, (std::vector<std::string>{"a.png@1", "b.png@2", "c.png@1"}));
    ASSERT_EQ(ScreenCapture::Requests().size(), 3u);
    // No writer is set any more, yet requests are still recorded. With the three above, 103 have
    // been made; the record holds 64 of them, and the newest is at the back.
    for (int i = 0; i < 100; ++i) ScreenCapture::CaptureScreenshot(std::to_string(i) + ".png");
    EXPECT_EQ(ScreenCapture::Requests().size(), 64u) << "a bounded record";
    EXPECT_EQ(ScreenCapture::Requests().back().path, "99.png");
    World other;
    other.MakeCurrent();
    EXPECT_TRUE(ScreenCapture::Requests().empty()) << "another world has none";
    // Makes the first world current again before the other one goes out of scope.
    world.MakeCurrent();
}

// What the platform draws comes from the world's lists of enabled renderers, in scene order
// whatever the order of enabling, without the disabled, inactive or destroyed ones.
TEST(EnabledRenderers, ListHoldsTheEnabledOnesInSceneOrder) {
    World world;
    auto& a = world.CreateObject("a").AddComponent<MeshRenderer>();
    GameObject& bObject = world.CreateObject("b");
    auto& b = bObject.AddComponent<SpriteRenderer>();
    auto& c = world.CreateObject("c").AddComponent<MeshRenderer>();
    // A light is not a renderer, so it must not show up in the renderer list; it has a list of its
    // own, checked further down.
    auto& light = world.CreateObject("light").AddComponent<Light>();
    // Takes a fresh copy on each call, because the list changes as renderers are switched. Mesh
    // and sprite renderers appear together, since both are asked for by their common base type.
    auto items = [&] {
        const auto& list = EnabledList<Renderer>::Of(world);
        return std::vector<Renderer*>(list.begin(), list.end());
    };
    EXPECT_EQ(items(), (std::vector<Renderer*>{&a, &b, &c}));
    a.SetEnabled(false);
    EXPECT_EQ(items(), (std::vector<Renderer*>{&b, &c}));
    a.SetEnabled(true);  // enabled last, still drawn first
    EXPECT_EQ(items(), (std::vector<Renderer*>{&a, &b, &c}));
    // The component itself stays enabled here; an inactive object is enough to take its renderer
    // off the list.
    bObject.SetActive(false);
    EXPECT_EQ(items(), (std::vector<Renderer*>{&a, &c}));
    bObject.SetActive(true);
    world.Destroy(c.gameObject());
    // The check comes after a step, so it does not rely on the object leaving the world at the
    // moment of the Destroy call. The reference c must not be used from here on.
    world.Step(0.016f);
    EXPECT_EQ(items(), (std::vector<Renderer*>{&a, &b}));
    EXPECT_EQ(EnabledList<Light>::Of(world), (std::vector<Light*>{&light}));
    World other;
    EXPECT_TRUE(EnabledList<Renderer>::Of(other).empty()) << "each world its own lists";
}

// The same scene is loaded with good names and then with one bad name at a time, so each failure
// can only come from the name that was changed.
TEST_F(RenderTest, ASceneNamingAnAssetThatDoesNotExistFailsToLoadNamingIt) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "materials");
    std::filesystem::create_directories(dir.path() / "meshes");
    std::filesystem::create_directories(dir.path() / "sprites");
    std::ofstream(dir.path() / "materials" / "Ball.json") << R"({"color": "#FF0000"})";
    std::ofstream(dir.path() / "meshes" / "Apple.json") << R"({"recipe": "Apple"})";
    std::ofstream(dir.path() / "sprites" / "FoodApple.json") << R"({"picture": "Apple"})";
    Resources::SetRoot(dir.str());

    // Pastes three names into a scene with one object. They go in unescaped, so they must not
    // contain quotes or backslashes.
    auto scene = [](const std::string& mesh, const std::string& material, const std::string& sprite) {
        return R"({"objects": [{"name": "Food", "components": [
            {"type": "MeshFilter", "fields": {"mesh": {"name": ")" +
               mesh + R"("}}},
            {"type": "MeshRenderer", "fields": {"materials": [{"name": ")" +
               material + R"("}]}},
            {"type": "SpriteRenderer", "fields": {"sprite": {"name": ")" +
               sprite + R"("}}}]}]})";
    };
    // Files and the built-in primitives load.
    for (const char* mesh : {"Apple", "Cube", "Sphere"}) {
        // A fresh world for each load, so nothing left by the scene before can affect the result.
        World w;
        EXPECT_NO_THROW(w.LoadSceneFromText(scene(mesh, "Ball", "FoodApple"), "ok.json")) << mesh;
    }
    {
        World w;
        w.LoadSceneFromText(scene("Apple", "Ball", "FoodApple"), "ok.json");
        EXPECT_EQ(w.Find("Food")->GetComponent<MeshFilter>()->Recipe(), "Apple");
        // The sprite is called "FoodApple" and its picture "Apple", so the value must have come
        // from the file and not from the name.
        EXPECT_EQ(w.Find("Food")->GetComponent<SpriteRenderer>()->sprite->picture, "Apple");
    }
    // Each row holds the names to use and the part of the message to expect after the scene and
    // object names. Some rows end early, so the rest of the message is not fixed by this test.
    struct Case {
        std::string mesh, material, sprite, message;
    } cases[] = {
        {"Banana", "Ball", "FoodApple",
         "MeshFilter.mesh: \"Banana\" names no asset (there is no meshes/Banana.json)"},
        {"Apple", "FoodPear", "FoodApple", "MeshRenderer.materials[0]: \"FoodPear\" names no asset"},
        {"Apple", "Ball", "FoodPear",
         "SpriteRenderer.sprite: \"FoodPear\" names no asset (there is no sprites/"},
        {"cube", "Ball", "FoodApple",
         "MeshFilter.mesh: \"cube\" names no asset"},  // primitives: exact names only
    };
    for (const Case& c : cases) {
        World w;
        try {
            w.LoadSceneFromText(scene(c.mesh, c.material, c.sprite), "food.json");
            // Reached only when the load did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "loaded: " << c.message;
        } catch (const std::exception& e) {
            std::string what = e.what();
            // The whole text starts with the scene and the object, as in "food.json: Food:
            // MeshFilter.mesh: ...", so a designer can find the entry at fault.
            EXPECT_NE(what.find("food.json: Food: " + c.message), std::string::npos) << what;
        }
    }
}

TEST_F(RenderTest, NamedAssetsReadTheirDesignerFieldsWithTheSharedReader) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sprites");
    std::filesystem::create_directories(dir.path() / "meshes");
    std::ofstream(dir.path() / "sprites" / "Cut.json")
        << R"({"texture": "atlas.png", "rect": [0, 0, 64, 32], "pivot": [0, 1], "pixelsPerUnit": 32})";
    std::ofstream(dir.path() / "sprites" / "Bad.json") << R"({"picture": "Apple", "rect": [1, 2]})";
    std::ofstream(dir.path() / "meshes" / "Odd.json") << R"({"recipe": 3})";
    Resources::SetRoot(dir.str());

    std::shared_ptr<Sprite> cut = Sprite::Find("Cut");
    EXPECT_EQ(cut->texture, "atlas.png");
    EXPECT_TRUE(cut->picture.empty());
    // The rectangle is 64 by 32 pixels at 32 pixels per unit, which makes 2 by 1 units.
    EXPECT_EQ(cut->WorldSize(), Vector2(2, 1));
    LogCapture log;
    // A direct lookup of a faulty file logs the fault and still returns an object, so callers get
    // something to draw with.
    std::shared_ptr<Sprite> bad = Sprite::Find("Bad");
    EXPECT_TRUE(log.Contains("Bad.json: rect: expected an array of 4 numbers"));
    EXPECT_EQ(bad->picture, "Apple") << "what was read before the fault stays";
    std::shared_ptr<Mesh> odd = Mesh::Find("Odd");
    EXPECT_TRUE(log.Contains("Odd.json: recipe: expected a string"));
    EXPECT_EQ(Mesh::Find("Cube")->recipe, "Cube") << "a primitive needs no file";
    // An unknown mesh is not null either; the empty recipe is what tells it from a mesh that was
    // found.
    EXPECT_TRUE(Mesh::Find("Nothing")->recipe.empty());
}
