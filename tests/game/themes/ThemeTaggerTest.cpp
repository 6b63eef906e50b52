/*
 * Tests a ThemeTagger by itself on hand-made themes: which renderers it colours, what Basic and
 * Advanced records do to each kind, and when a change arrives. WriteThemes puts two small themes
 * into a temporary asset folder, and MakeRig builds one object per renderer kind with a tagger
 * that lists them. Enabling the tagger applies its tag and subscribes it to theme changes, so most
 * tests prepare the rig while it is inactive. Later changes come through ThemesManager or
 * ChangeTag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/SkinnedMesh.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/themes/ThemeTagReferenceAttribute.h"
#include "game/themes/ThemeTagger.h"
#include "game/themes/ThemesManager.h"
#include "tests/game/themes/ThemeTestSupport.h"

using namespace engine;
using namespace Quorrin::LevelDesign;
using themetest::json;
using themetest::Tag;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};

// A gradient with keys at both ends, a constant alpha of 0.5 and Fixed mode, so a test can tell
// its keys and mode from those a renderer had before.
json Stepped(const std::string& from, const std::string& to) {
    return {{"colorKeys", {{{"color", from}, {"time", 0}}, {{"color", to}, {"time", 1}}}},
            {"alphaKeys", {{{"alpha", 0.5}, {"time", 0}}, {{"alpha", 0.5}, {"time", 1}}}},
            {"mode", "Fixed"}};
}

// Themes "A" and "B" over the vocabulary Floor, Wall, Fancy, Plain, Many, Undefined.
// Fancy is Advanced everywhere; Many puts three materials on meshes.
void WriteThemes(themetest::ThemeAssets& assets) {
    // "Undefined" is in the vocabulary but in neither theme, which gives the tests a tag that is
    // known and yet has no record of its own.
    assets.Registry({"Floor", "Wall", "Fancy", "Plain", "Many", "Undefined"});
    // The main colour is blue, while the line, trail and start colour gradients begin with red or
    // green, so a renderer that fell back to the main colour is told apart from one that took its
    // gradient.
    json fancy = Tag("Fancy", "#0000FFFF");
    fancy["m_Meshes"] = {{"m_Application", "Advanced"}, {"m_Mats", {{{"name", "FancyMesh"}}}}};
    fancy["m_Sprites"] = {{"m_Application", "Advanced"}, {"m_Mat", {{"name", "FancySprite"}}}};
    fancy["m_LineRenderers"] = {{"m_Application", "Advanced"},
                                {"m_Gradient", Stepped("#FF0000FF", "#00FF00FF")},
                                {"m_Mat", {{"name", "FancyLine"}}}};
    // No material is given here, unlike for the lines, to show that a trail then keeps what it
    // has.
    fancy["m_TrailRenderers"] = {{"m_Application", "Advanced"},
                                 {"m_Gradient", Stepped("#00FF00FF", "#0000FFFF")}};
    // Both Affect flags are on, so when a colour module stays unthemed the cause is the particle
    // system's own switch and not the tag. The colours differ by use: red and green at the start,
    // blue by speed, yellow over lifetime.
    fancy["m_Particles"] = {{"m_Application", "Advanced"},
                            {"m_StartColorA", Stepped("#FF0000FF", "#FF0000FF")},
                            {"m_StartColorB", Stepped("#00FF00FF", "#00FF00FF")},
                            {"m_AffectColorOverSpeed", true},
                            {"m_ColorOverSpeedA", Stepped("#0000FFFF", "#0000FFFF")},
                            {"m_AffectColorOverLifetime", true},
                            {"m_ColorOverLifetimeA", Stepped("#FFFF00FF", "#FFFF00FF")},
                            {"m_Mat", {{"name", "FancyParticle"}}},
                            {"m_TrailsMat", {{"name", "FancyParticleTrail"}}}};
    fancy["m_RichLabels"] = {{"m_Application", "Advanced"}, {"m_Mat", {{"name", "FancyFont"}}}};
    json plain = Tag("Plain", "#00FF00FF");
    // Advanced, but with no materials to hand out: the case in which meshes fall back to plain
    // colouring.
    plain["m_Meshes"] = {{"m_Application", "Advanced"}, {"m_Mats", json::array()}};
    json many = Tag("Many", "#FFFFFFFF");
    many["m_Meshes"] = {{"m_Application", "Advanced"},
                        {"m_Mats", {{{"name", "M1"}}, {{"name", "M2"}}, {{"name", "M3"}}}}};
    // "A" is the theme in force until a test changes it, which is why a fresh rig tagged "Floor"
    // starts out red.
    assets.Theme("A",
                 {{"m_Tags", {Tag("Floor", "#FF0000FF"), Tag("Wall", "#FF000080"), fancy, plain, many}}});
    assets.Theme("B", {{"m_Tags", {Tag("Floor", "#00FF00FF"), Tag("Wall", "#0000FFFF")}}});
}

struct TaggerTest : ::testing::Test {
    themetest::ThemeAssets assets;
    World world;

    void SetUp() override {
        world.MakeCurrent();
        // The files must be in place before the first tagger is enabled, because that is when the
        // themes are first needed.
        WriteThemes(assets);
    }

    // A tagger on an object built inactive, so it is enabled with its lists already filled.
    struct Rig {
        // These pointers are borrowed: the world owns the objects and their components, so a
        // pointer is dead once a test destroys what it points to.
        GameObject* object;
        ThemeTagger* tagger;
        MeshRenderer* mesh;
        SkinnedMeshRenderer* skinnedRenderer;
        SpriteRenderer* sprite;
        LineRenderer* line;
        TrailRenderer* trail;
        ParticleSystem* particles;
        ParticleSystemRenderer* particleRenderer;
        Image* image;
        Text* text;
        TextLabel* label;
        Light* light;
    };
    // With `activate` false the rig is returned switched off, so a test can still change renderers
    // or lists before the tag is applied. SetActive(true) then does the applying.
    Rig MakeRig(const std::string& tag, bool activate = true) {
        Rig r{};
        r.object = &world.CreateObject("Tagged");
        // Must come before the tagger is added. On an active object it would be enabled at once,
        // with an empty tag and empty lists.
        r.object->SetActive(false);
        auto child = [&](const char* name) -> GameObject& {
            return world.CreateObject(name, &r.object->transform());
        };
        r.mesh = &child("Mesh").AddComponent<MeshRenderer>();
        r.skinnedRenderer = &child("Body").AddComponent<SkinnedMeshRenderer>();
        r.sprite = &child("Sprite").AddComponent<SpriteRenderer>();
        r.line = &child("Line").AddComponent<LineRenderer>();
        // White with an alpha falling from 1 to 0.2, so a test can see that the colour is replaced
        // while the fade is kept.
        r.line->SetColorGradient(Gradient({{Color::White(), 0}, {Color::White(), 1}}, {{1, 0}, {0.2f, 1}}));
        r.trail = &child("Trail").AddComponent<TrailRenderer>();
        // The particle system and its renderer share one object. Only the system goes into the
        // tagger's list, so the renderer has to be reached through it.
        GameObject& sparks = child("Sparks");
        r.particles = &sparks.AddComponent<ParticleSystem>();
        r.particleRenderer = &sparks.AddComponent<ParticleSystemRenderer>();
        r.image = &child("Image").AddComponent<Image>();
        r.text = &child("Text").AddComponent<Text>();
        r.label = &child("Label").AddComponent<TextLabel>();
        r.light = &child("Light").AddComponent<Light>();
        r.tagger = &r.object->AddComponent<ThemeTagger>();
        r.tagger->m_Tag = tag;
        // The null entry is part of each rig, so all tests using one also show that an empty slot
        // in the list does no harm.
        r.tagger->m_Meshes = {r.mesh, nullptr};
        r.tagger->m_SkinnedMeshes = {r.skinnedRenderer};
        r.tagger->m_Sprites = {r.sprite};
        r.tagger->m_Lines = {r.line};
        r.tagger->m_Trails = {r.trail};
        r.tagger->m_Particles = {r.particles};
        r.tagger->m_Images = {r.image};
        r.tagger->m_Texts = {r.text};
        r.tagger->m_RichLabels = {r.label};
        r.tagger->m_Lights = {r.light};
        if (activate) r.object->SetActive(true);
        return r;
    }
};

// Without a material this returns a colour with negative parts, which no theme holds, so the
// comparison fails with a message instead of following a null pointer.
Color MeshColor(Renderer& r) {
    return r.sharedMaterial() ? r.sharedMaterial()->color() : Color(-1, -1, -1, -1);
}

}  // namespace

TEST_F(TaggerTest, BasicRecordColoursEveryRendererKindWhenEnabled) {
    // Used by the rig's mesh and by a bystander that no tagger lists. If the tagger coloured the
    // shared material itself, the bystander would change too.
    MaterialRef shared(std::string("Shared"));
    MeshRenderer& bystander = world.CreateObject("Bystander").AddComponent<MeshRenderer>();
    bystander.SetSharedMaterial(shared);
    Rig r = MakeRig("Wall", false);
    r.mesh->SetSharedMaterial(shared);
    // Starts in a gradient mode so that the single colour found later must have been set by the
    // tagger.
    r.particles->main.startColor = ParticleColor(Gradient());
    r.object->SetActive(true);

    // The theme file gives #FF000080: the alpha byte 80 is 128, and 128 / 255 is about 0.502.
    const Color wall{1, 0, 0, 128.0f / 255.0f};
    EXPECT_EQ(MeshColor(*r.mesh), wall);
    EXPECT_NE(r.mesh->sharedMaterial(), shared.get()) << "the renderer gets its own copy";
    EXPECT_EQ(MeshColor(bystander), Color::White());
    EXPECT_EQ(MeshColor(*r.skinnedRenderer), wall);
    EXPECT_EQ(r.sprite->color, wall);
    EXPECT_EQ(r.image->color, wall);
    EXPECT_EQ(r.text->color, wall);
    EXPECT_EQ(r.label->color, wall);
    EXPECT_EQ(r.light->color, wall);
    // Basic lines become the colour end to end and keep their fade, scaled by the colour's alpha.
    const Gradient& g = r.line->colorGradient();
    ASSERT_EQ(g.colorKeys().size(), 2u);
    EXPECT_EQ(g.colorKeys()[0], GradientColorKey(wall, 0));
    EXPECT_EQ(g.colorKeys()[1], GradientColorKey(wall, 1));
    ASSERT_EQ(g.alphaKeys().size(), 2u);
    EXPECT_FLOAT_EQ(g.alphaKeys()[0].alpha, wall.a);
    // The fade ended at 0.2, so the new end is 0.2 * 0.502, about 0.1. Overwriting the alpha would
    // give 0.502 here instead.
    EXPECT_FLOAT_EQ(g.alphaKeys()[1].alpha, 0.2f * wall.a);
    EXPECT_EQ(r.trail->colorGradient().colorKeys()[0].color, wall);
    // Basic particles: a single-colour start colour, whatever the mode was.
    EXPECT_EQ(r.particles->main.startColor.mode, ParticleColorMode::Color);
    EXPECT_EQ(r.particles->main.startColor.color(), wall);
    EXPECT_EQ(r.tagger->m_CurrentThemeTag, ThemesManager::GetTag("Wall"));
    // Equal records mean that nothing is left waiting for the next frame: enabling applies the tag
    // directly.
    EXPECT_EQ(r.tagger->m_PrevThemeTag, r.tagger->m_CurrentThemeTag);
}

TEST_F(TaggerTest, AdvancedRecordUsesTheKindsOwnMaterialsAndGradients) {
    Rig r = MakeRig("Fancy", false);
    r.particles->main.startColor = ParticleColor(kRed, kGreen);  // two colours
    // One colour module on and one off, so the same tag shows both outcomes in one system.
    r.particles->colorBySpeed.enabled = true;
    r.particles->colorOverLifetime.enabled = false;
    // The line begins in Fixed mode, and the tag's gradient is Fixed too, so the Blend mode
    // expected below can have come from neither.
    r.line->SetColorGradient(Gradient({{kRed, 0}}, {{1, 0}}, GradientMode::Fixed));
    // Gives the mesh one slot to be filled. The renderer added below gets none on purpose.
    r.mesh->SetSharedMaterial(MaterialRef(std::string("Old")));
    r.skinnedRenderer->SetSharedMaterial(MaterialRef(std::string("Old")));
    MeshRenderer& slotless =
        world.CreateObject("Slotless", &r.object->transform()).AddComponent<MeshRenderer>();
    r.tagger->m_Meshes.push_back(&slotless);
    r.object->SetActive(true);

    // Materials go slot by slot: a renderer without slots takes none.
    EXPECT_EQ(slotless.materialCount(), 0);
    EXPECT_EQ(r.mesh->sharedMaterial()->name(), "FancyMesh");
    EXPECT_EQ(r.skinnedRenderer->sharedMaterial()->name(), "FancyMesh");
    EXPECT_EQ(r.sprite->color, kBlue);  // the tint is the main colour in every mode
    EXPECT_EQ(r.sprite->sharedMaterial()->name(), "FancySprite");
    EXPECT_EQ(r.label->color, kBlue);
    EXPECT_EQ(r.label->fontMaterial->name(), "FancyFont");
    EXPECT_EQ(r.image->color, kBlue);
    EXPECT_EQ(r.light->color, kBlue);

    // Lines take the tag gradient's keys, in the tagger's own blend mode (the tag's is Fixed).
    const Gradient& line = r.line->colorGradient();
    EXPECT_EQ(line.colorKeys()[0].color, kRed);
    EXPECT_EQ(line.colorKeys()[1].color, kGreen);
    EXPECT_EQ(line.mode(), GradientMode::Blend);
    EXPECT_EQ(r.line->sharedMaterial()->name(), "FancyLine");
    EXPECT_EQ(r.trail->colorGradient().colorKeys()[0].color, kGreen);
    EXPECT_EQ(r.trail->sharedMaterial(), nullptr)
        << "no trail material in the tag: the renderer keeps its own";

    // Two colours become two gradients; colour by speed (on) is themed, over lifetime (off) is not.
    const ParticleColor& start = r.particles->main.startColor;
    // The mode follows from what the system had: a pair of colours becomes a pair of gradients,
    // with A as the minimum and B as the maximum.
    EXPECT_EQ(start.mode, ParticleColorMode::TwoGradients);
    EXPECT_EQ(start.gradientMin.colorKeys()[0].color, kRed);
    EXPECT_EQ(start.gradientMax.colorKeys()[0].color, kGreen);
    EXPECT_EQ(r.particles->colorBySpeed.color.mode, ParticleColorMode::Gradient);
    EXPECT_EQ(r.particles->colorBySpeed.color.gradient().colorKeys()[0].color, kBlue);
    // Still the default, although the tag offers a gradient for it, because the module was
    // switched off when the tag was applied.
    EXPECT_EQ(r.particles->colorOverLifetime.color, ParticleColor());
    EXPECT_EQ(r.particleRenderer->sharedMaterial()->name(), "FancyParticle");
    EXPECT_EQ(r.particleRenderer->trailMaterial->name(), "FancyParticleTrail");
}

TEST_F(TaggerTest, AdvancedParticlesKeepARandomColourStartColour) {
    Rig r = MakeRig("Fancy", false);
    ParticleColor random(Gradient({{kGreen, 0}}, {{1, 0}}));
    // Set after construction because the constructor takes only the gradient and does not choose
    // this mode.
    random.mode = ParticleColorMode::RandomColor;
    r.particles->main.startColor = random;
    r.particles->colorOverLifetime.enabled = true;
    r.object->SetActive(true);
    // The whole value is compared, mode and keys, so nothing of the tag's red and green start
    // colours may have crept in.
    EXPECT_EQ(r.particles->main.startColor, random);
    // The module is switched on in this test and therefore takes the tag's yellow, which shows
    // that only the start colour was spared.
    EXPECT_EQ(r.particles->colorOverLifetime.color.gradient().colorKeys()[0].color, Color(1, 1, 0, 1));
}

TEST_F(TaggerTest, AdvancedMeshesWithoutMaterialsAreColouredLikeBasicOnes) {
    Rig r = MakeRig("Plain", false);
    r.mesh->SetSharedMaterial(MaterialRef(std::string("Wood")));
    r.object->SetActive(true);
    EXPECT_EQ(MeshColor(*r.mesh), kGreen);
    // The renderer now holds a material of another name, while the one called "Wood" is still
    // white. The colour went into a copy, as with a Basic record.
    EXPECT_NE(r.mesh->sharedMaterial()->name(), "Wood");
    EXPECT_EQ(Material::Find("Wood")->color(), Color::White());
}

TEST_F(TaggerTest, SlotsBeyondTheTagsMaterialsTakeWhatTheSharedBufferHolds) {
    Rig r = MakeRig("Fancy", false);
    // Lists the material names slot by slot, with "-" for an empty slot, so that the order and the
    // gaps can be compared in one go.
    auto slots = [](Renderer& renderer) {
        std::vector<std::string> names;
        for (const MaterialRef& m : renderer.sharedMaterials()) names.push_back(m ? m->name() : "-");
        return names;
    };
    // Three slots against the one material of "Fancy", which leaves slots 1 and 2 for the buffer
    // to decide. The old names X, Y and Z do not survive in them.
    std::vector<MaterialRef> three = {MaterialRef(std::string("X")), MaterialRef(std::string("Y")),
                                      MaterialRef(std::string("Z"))};
    r.mesh->SetSharedMaterials(three);
    r.skinnedRenderer->SetSharedMaterials(three);
    r.object->SetActive(true);
    // A fresh buffer: the extra slots are emptied.
    EXPECT_EQ(slots(*r.mesh), (std::vector<std::string>{"FancyMesh", "-", "-"}));
    EXPECT_EQ(slots(*r.skinnedRenderer), (std::vector<std::string>{"FancyMesh", "-", "-"}));
    // "Many" has a material for each of the three slots, so the buffer is filled completely and M2
    // and M3 remain in it for the next step.
    r.tagger->ChangeTag("Many");
    EXPECT_EQ(slots(*r.mesh), (std::vector<std::string>{"M1", "M2", "M3"}));
    // Back to one tag material: slots 1 and 2 keep what the last application left in the buffer.
    r.tagger->ChangeTag("Fancy");
    EXPECT_EQ(slots(*r.mesh), (std::vector<std::string>{"FancyMesh", "M2", "M3"}));
    // A renderer with another slot count replaces the buffer.
    r.skinnedRenderer->SetSharedMaterials({MaterialRef(std::string("Solo"))});
    r.tagger->ChangeTag("Many");
    EXPECT_EQ(slots(*r.mesh), (std::vector<std::string>{"M1", "M2", "M3"}));
    EXPECT_EQ(slots(*r.skinnedRenderer), (std::vector<std::string>{"M1"}));
    EXPECT_EQ(r.tagger->m_MatsBuffer.size(), 1u);
}

TEST_F(TaggerTest, MissingAndDestroyedEntriesAreSkipped) {
    Rig r = MakeRig("Floor", false);
    // The destroyed renderer stays in the tagger's list, so applying the tag has to notice that it
    // is gone and must not write to it.
    world.DestroyImmediate(*r.sprite);
    // Placed in front of the real image: a loop that stopped at the first gap would leave the
    // image white.
    r.tagger->m_Images.insert(r.tagger->m_Images.begin(), nullptr);
    r.object->SetActive(true);
    EXPECT_EQ(r.image->color, kRed);
    EXPECT_EQ(MeshColor(*r.mesh), kRed);
}

TEST_F(TaggerTest, ANonInstantChangeReachesTaggersOneFrameLaterAndAnInstantOneAtOnce) {
    Rig r = MakeRig("Floor");
    ASSERT_EQ(r.image->color, kRed);
    ThemesManager::ChangeTheme("B", false);
    EXPECT_EQ(r.image->color, kRed);
    // The change has reached the tagger as a new current record, and the difference from the
    // previous one is what the next frame acts on.
    EXPECT_NE(r.tagger->m_CurrentThemeTag, r.tagger->m_PrevThemeTag);
    world.Step(0.02f);
    EXPECT_EQ(r.image->color, kGreen);
    EXPECT_EQ(MeshColor(*r.mesh), kGreen);
    EXPECT_EQ(r.tagger->m_CurrentThemeTag, r.tagger->m_PrevThemeTag);

    // No step follows: an instant change has coloured the renderers by the time the call returns.
    ThemesManager::ChangeTheme("A", true);
    EXPECT_EQ(r.image->color, kRed);
    EXPECT_EQ(r.light->color, kRed);
}

TEST_F(TaggerTest, ReselectingTheCurrentThemeReappliesOnlyTagsTheThemeDoesNotDefine) {
    Rig defined = MakeRig("Floor");
    Rig undefined = MakeRig("Undefined");
    // Scribbled over so that a re-application shows. Without this, a tagger that did nothing would
    // look the same as one that applied its record again.
    defined.image->color = kBlue;
    undefined.image->color = kBlue;
    // "A" is already the current theme. "Floor" yields the record it had, so there is no
    // difference to apply, while "Undefined" gets a newly made default record, which counts as a
    // change and turns the image white.
    ThemesManager::ChangeTheme("A", false);
    world.Step(0.02f);
    EXPECT_EQ(defined.image->color, kBlue) << "same record: nothing to re-apply";
    EXPECT_EQ(undefined.image->color, Color::White()) << "a new default record every change";
    // RefreshTheme re-applies every tagger at once.
    defined.image->color = kBlue;
    // A refresh does not compare records, so the scribbled blue goes although the record is the
    // same.
    ThemesManager::RefreshTheme();
    EXPECT_EQ(defined.image->color, kRed);
}

TEST_F(TaggerTest, ATaggerEnabledWithoutThemesStaysUnthemedUntilEnabledAgain) {
    // Has to happen before the rig is made, since enabling the tagger is what looks for the
    // themes.
    std::filesystem::remove_all(assets.dir().path() / "resources");
    LogCapture log;
    Rig r = MakeRig("Floor");
    EXPECT_EQ(r.image->color, Color::White());
    // Nothing was found, so there is no record and the renderers keep their white.
    EXPECT_EQ(r.tagger->m_CurrentThemeTag, nullptr);
    EXPECT_TRUE(log.Contains("There is no ThemeManager in the project!"));

    WriteThemes(assets);
    ThemesManager::ChangeTheme("B", true);  // loads the registry; the tagger is not subscribed
    EXPECT_EQ(ThemesManager::Instance()->onThemeChanged.SubscriberCount(), 0u);
    EXPECT_EQ(r.image->color, Color::White());
    // Switching it off and on runs the enabling again. This time the themes exist, so the tagger
    // takes its record from "B" and subscribes.
    r.tagger->SetEnabled(false);
    r.tagger->SetEnabled(true);
    EXPECT_EQ(r.image->color, kGreen);
    EXPECT_EQ(ThemesManager::Instance()->onThemeChanged.SubscriberCount(), 1u);
}

TEST_F(TaggerTest, ATaggerDisabledDuringAChangeCatchesUpWhenEnabledAgain) {
    Rig r = MakeRig("Floor");
    r.tagger->SetEnabled(false);
    // Disabling ends the subscription, so the change below cannot reach the tagger and the image
    // stays red until it is enabled again.
    EXPECT_EQ(ThemesManager::Instance()->onThemeChanged.SubscriberCount(), 0u);
    ThemesManager::ChangeTheme("B", true);
    EXPECT_EQ(r.image->color, kRed);
    r.tagger->SetEnabled(true);
    EXPECT_EQ(r.image->color, kGreen);
}

TEST_F(TaggerTest, ChangeTagAppliesAtOnceAndAnUnknownTagChangesOnlyTheName) {
    Rig r = MakeRig("Floor");
    r.tagger->ChangeTag("Wall");
    EXPECT_EQ(r.image->color, Color(1, 0, 0, 128.0f / 255.0f));
    auto shown = r.tagger->m_CurrentThemeTag;
    // "Roof" is not in the vocabulary. The name is stored all the same, while both records and the
    // colours stay those of "Wall".
    r.tagger->ChangeTag("Roof");
    EXPECT_EQ(r.tagger->m_Tag, "Roof");
    EXPECT_EQ(r.image->color, Color(1, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(r.tagger->m_CurrentThemeTag, shown);
    EXPECT_EQ(r.tagger->m_PrevThemeTag, shown);
}

TEST_F(TaggerTest, AnUnresolvedTagKeepsItsLookAndTheNextChangeTakesTheImmediatePath) {
    Rig r = MakeRig("Floor");
    // Writes the field directly instead of calling ChangeTag, so nothing is looked up until the
    // next theme change.
    r.tagger->m_Tag = "Roof";
    ThemesManager::ChangeTheme("B", false);
    EXPECT_EQ(r.tagger->m_CurrentThemeTag, nullptr);
    // Two frames with no current record: the tagger must neither apply anything nor fail while it
    // has none.
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(r.image->color, kRed);
    r.tagger->m_Tag = "Floor";
    // "B" is already in force. The tagger has no current record to compare with, so it applies the
    // new one at once instead of waiting a frame.
    ThemesManager::ChangeTheme("B", false);  // not instant, yet applied inside the change
    EXPECT_EQ(r.image->color, kGreen);
}

TEST_F(TaggerTest, TheTagFieldIsMarkedAsATagReference) {
    // One object in two roles: as a visitor it is told each field, and as a listener it is told
    // which of them name a tag.
    struct Marks : FieldVisitor, ThemeTagReferenceAttribute::Listener {
        std::vector<std::string> fields, marked;
        void Visit(std::string_view name, FieldRef) override { fields.emplace_back(name); }
        void TagReference(std::string_view name) override { marked.emplace_back(name); }
    } marks;
    // Made outside any world, because listing the fields needs neither an object nor a theme.
    ThemeTagger tagger;
    tagger.Fields(marks);
    EXPECT_EQ(marks.marked, std::vector<std::string>{"m_Tag"});
    // The tag and the ten renderer lists. A new themed field on the tagger changes this count, and
    // the checks of the first and last name fix the order at both ends.
    EXPECT_EQ(marks.fields.size(), 11u);
    EXPECT_EQ(marks.fields.front(), "m_Tag");
    EXPECT_EQ(marks.fields.back(), "m_Lights");
}
