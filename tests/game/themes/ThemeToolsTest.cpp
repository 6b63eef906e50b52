/*
 * Exercises the theme tester and the gradient blending component. The first group loads the real
 * ThemeTest scene, sends key presses through the shared Input state and looks at taggers,
 * renderers and help labels. The later groups build small worlds by hand, with objects kept
 * inactive until their fields are set. Input, Gui, Resources and the current theme are state
 * outside the fixtures' own worlds, so the order of setting, stepping and putting back matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Gui.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/themes/TestLerpGradient.h"
#include "game/themes/ThemeTagReferenceAttribute.h"
#include "game/themes/ThemeTester.h"
#include "game/themes/ThemesManager.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "tests/game/themes/ThemeTestSupport.h"

using namespace engine;
using namespace Quorrin::LevelDesign;
using themetest::Tag;
using themetest::Tags;

namespace {

// The path comes from a macro that has to be defined as a string when this is compiled.
const std::string kAssets = MUNCH_ASSETS_DIR;

// One frame with a key going down in it.
void Press(World& world, const char* key) {
    // The first step sees the key go down and the second sees it released. Ending the frame after
    // each step keeps the two apart, so a following Press of the same key counts as a new one.
    Input::KeyPress(key);
    world.Step(1.0f / 60);
    Input::EndFrame();
    Input::KeyRelease(key);
    world.Step(1.0f / 60);
    Input::EndFrame();
}

struct ThemeTestScene : ::testing::Test {
    testsupport::AssetsRoot root;  // put back after each test
    testsupport::TempDataFolder data;
    LogCapture quiet;
    std::unique_ptr<World> world;
    ThemeTester* tester = nullptr;

    void SetUp() override {
        // The root must point at the real assets before the scene is loaded. The step after
        // loading lets the components start, so the tester has stored its target's original tag
        // before a test runs.
        Resources::SetRoot(kAssets);
        world = std::make_unique<World>();
        world->MakeCurrent();
        world->LoadScene(kAssets + "/scenes/ThemeTest.json");
        world->Step(1.0f / 60);
        tester = world->FindObjectOfType<ThemeTester>();
        ASSERT_NE(tester, nullptr);
    }
    // Destroys the world explicitly while the log capture, the data folder and the resource root
    // are still in place. The tester pointer is not valid after this.
    void TearDown() override { world.reset(); }
};

}  // namespace

TEST_F(ThemeTestScene, EveryRendererKindIsTaggedAndTheSceneStartsCleanly) {
    // Collects a name for each renderer list that some tagger fills; the set ignores repeats, so a
    // size of 10 means every kind in the loop occurs at least once.
    std::set<std::string> kinds;
    for (ThemeTagger* t : world->FindObjectsOfType<ThemeTagger>()) {
        if (!t->m_Meshes.empty()) kinds.insert("mesh");
        if (!t->m_SkinnedMeshes.empty()) kinds.insert("skinned mesh");
        if (!t->m_Sprites.empty()) kinds.insert("sprite");
        if (!t->m_Lines.empty()) kinds.insert("line");
        if (!t->m_Trails.empty()) kinds.insert("trail");
        if (!t->m_Particles.empty()) kinds.insert("particles");
        if (!t->m_Images.empty()) kinds.insert("image");
        if (!t->m_Texts.empty()) kinds.insert("text");
        if (!t->m_RichLabels.empty()) kinds.insert("text label");
        if (!t->m_Lights.empty()) kinds.insert("light");
        EXPECT_NE(t->m_CurrentThemeTag, nullptr) << t->gameObject().Path();
    }
    EXPECT_EQ(kinds.size(), 10u);
    EXPECT_EQ(quiet.Count(LogLevel::Error), 0u);
    EXPECT_EQ(tester->m_TargetOriginalTag, "Table");
}

TEST_F(ThemeTestScene, SpaceSwitchesToAnotherThemeThatEveryTaggerShows) {
    // A fixed seed makes the random choices repeatable. Five presses in a row also cover switching
    // away from themes that were themselves chosen at random.
    Random::InitState(5);
    for (int i = 0; i < 5; ++i) {
        Theme* before = ThemesManager::s_CurrentTheme();
        Press(*world, "space");
        Theme* now = ThemesManager::s_CurrentTheme();
        EXPECT_NE(now, before);
        for (ThemeTagger* t : world->FindObjectsOfType<ThemeTagger>())
            EXPECT_EQ(t->m_CurrentThemeTag, now->m_ThemeDict.at(t->m_Tag)) << t->gameObject().Path();
    }
}

TEST_F(ThemeTestScene, CTogglesTheTargetsTagAndTheSpritesColour) {
    ThemeTagger& cube = *tester->m_ChangeTagTarget;
    MeshRenderer& mesh = *cube.m_Meshes.at(0);
    SpriteRenderer& sprite = *tester->m_ScriptAssignedColor;
    // Both colours are read up front, which works because pressing C changes tags and the sprite
    // but not the current theme.
    const Color wall = ThemesManager::GetColor("Wall"), clothes = ThemesManager::GetColor("Clothes");
    // The second round shows that toggling back restores the starting state fully, so the next
    // press gives Accent and the Wall colour again.
    for (int round = 0; round < 2; ++round) {
        Press(*world, "c");
        EXPECT_EQ(cube.m_Tag, "Accent");
        EXPECT_EQ(mesh.sharedMaterial()->name(), "ThemeAccentDay");
        EXPECT_EQ(sprite.color, wall);
        Press(*world, "c");
        EXPECT_EQ(cube.m_Tag, "Table");
        EXPECT_EQ(mesh.sharedMaterial()->color(), ThemesManager::GetColor("Table"));
        EXPECT_EQ(sprite.color, clothes);
    }
}

TEST_F(ThemeTestScene, TheHelpTextNamesTheKeysAndTheCurrentTheme) {
    // The same phone as a window and as a page at two device pixels to a CSS pixel: the help is as
    // large in points on both (twice the device pixels on the page) and spans the screen.
    struct Case {
        float ratio;
        Vector2 screen;
        // The expected scale is the screen width divided by the 200 points of the label group: 700
        // / 200 = 3.5, 1400 / 200 = 7 and 1050 / 200 = 5.25.
        float scale;
    } cases[] = {{1, {700, 1400}, 3.5f}, {2, {1400, 2800}, 7.0f}, {1.5f, {1050, 2100}, 5.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        Gui::SetPixelRatio(c.ratio);
        Input::SetScreenSize(c.screen);
        std::vector<Gui::DrawnLabel> labels = Gui::Draw();
        // The ratio is shared state, so it goes back to 1 right after drawing, before a failing
        // ASSERT could leave the test.
        Gui::SetPixelRatio(1);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0].text, "Spacebar: switch to a random theme\nCurrent theme: Day");
        EXPECT_EQ(labels[1].text, "C: change the tag/color of the top objects");
        for (const Gui::DrawnLabel& label : labels) {
            EXPECT_FLOAT_EQ(label.scale, c.scale);
            EXPECT_FLOAT_EQ(label.groupWidth, 200.0f);
            EXPECT_FLOAT_EQ(label.groupWidth * label.scale, c.screen.x) << "as wide as the screen";
        }
    }
    // A ratio that is no use leaves the GUI at one device pixel a point.
    for (float bad : {0.0f, -2.0f, std::nanf("")}) {
        Gui::SetPixelRatio(bad);
        EXPECT_FLOAT_EQ(Gui::PixelRatio(), 1.0f) << bad;
    }
    // The loop above left the screen at its last size, so the first one is set again. The label
    // then has to follow the theme change at the next Draw.
    Input::SetScreenSize({700, 1400});
    ThemesManager::ChangeTheme("Night", true);
    EXPECT_EQ(Gui::Draw()[0].text, "Spacebar: switch to a random theme\nCurrent theme: Night");
    // Both labels come from the tester, so nothing is drawn once it is disabled.
    tester->SetEnabled(false);
    EXPECT_TRUE(Gui::Draw().empty());
}

// ---------------------------------------------------------------- the tools on their own

namespace {

// A minimal setting with two tags and one theme, where A is red and B is green, so expected
// colours can be read off directly.
struct ToolTest : ::testing::Test {
    themetest::ThemeAssets assets;
    World world;
    void SetUp() override {
        world.MakeCurrent();
        assets.Registry({"A", "B"});
        assets.Theme("One", Tags({Tag("A", "#FF0000FF"), Tag("B", "#00FF00FF")}));
        ASSERT_TRUE(ThemesManager::IsValid());
    }

    // Either target may be null, which is how the tests check the two toggles separately. The
    // object is activated last, so the tester starts with all its fields set.
    ThemeTester& Tester(ThemeTagger* target, SpriteRenderer* sprite, const std::string& tagA) {
        GameObject& o = world.CreateObject("Tester");
        o.SetActive(false);
        auto& t = o.AddComponent<ThemeTester>();
        t.m_ChangeTagTarget = target;
        t.m_NewTag = "B";
        t.m_ScriptAssignedColor = sprite;
        t.m_ScriptAssignedTagA = tagA;
        t.m_ScriptAssignedTagB = "B";
        o.SetActive(true);
        return t;
    }
};

}  // namespace

TEST_F(ToolTest, CWithOneTargetTogglesOnlyThatOne) {
    auto& sprite = world.CreateObject("S").AddComponent<SpriteRenderer>();
    ThemeTester& onlySprite = Tester(nullptr, &sprite, "A");
    Press(world, "c");
    EXPECT_TRUE(onlySprite.m_ToggleColorTarget);
    EXPECT_FALSE(onlySprite.m_ToggleTagTarget);
    EXPECT_EQ(sprite.color, Color(1, 0, 0, 1));
    // Without this the first tester would also react to the next key press. The onlySprite
    // reference must not be used from here on.
    world.DestroyImmediate(onlySprite.gameObject());

    GameObject& tagged = world.CreateObject("T");
    tagged.SetActive(false);
    auto& tagger = tagged.AddComponent<ThemeTagger>();
    tagger.m_Tag = "A";
    tagged.SetActive(true);
    ThemeTester& onlyTagger = Tester(&tagger, nullptr, "A");
    // The first press moves the tagger from A to m_NewTag, which is B, and the second brings back
    // the original tag.
    Press(world, "c");
    EXPECT_TRUE(onlyTagger.m_ToggleTagTarget);
    EXPECT_FALSE(onlyTagger.m_ToggleColorTarget);
    EXPECT_EQ(tagger.m_Tag, "B");
    Press(world, "c");
    EXPECT_EQ(tagger.m_Tag, "A");
}

TEST_F(ToolTest, ASpriteTagOutsideTheVocabularyTintsTheSpriteClear) {
    auto& sprite = world.CreateObject("S").AddComponent<SpriteRenderer>();
    Tester(nullptr, &sprite, "Nowhere");
    // The tag "Nowhere" is not in the registry, so its colour lookup yields the clear colour
    // instead of leaving the sprite as it was.
    Press(world, "c");
    EXPECT_EQ(sprite.color, Color(0, 0, 0, 0));
}

TEST_F(ToolTest, TheTesterMarksItsThreeTagFields) {
    // Listens to both kinds of call but ignores plain fields, so only names announced as tag
    // references are collected, in the order Fields reports them.
    struct Marks : FieldVisitor, ThemeTagReferenceAttribute::Listener {
        std::vector<std::string> marked;
        void Visit(std::string_view, FieldRef) override {}
        void TagReference(std::string_view name) override { marked.emplace_back(name); }
    } marks;
    ThemeTester tester;
    tester.Fields(marks);
    EXPECT_EQ(marks.marked,
              (std::vector<std::string>{"m_NewTag", "m_ScriptAssignedTagA", "m_ScriptAssignedTagB"}));
}

namespace {

struct LerpTest : ::testing::Test {
    World world;
    TrailRenderer* test = nullptr;
    TrailRenderer* other = nullptr;
    void SetUp() override { world.MakeCurrent(); }

    // Sets up two trails and the blending component that drives them. It overwrites test and
    // other, so a second call in one test must come after the old objects are destroyed.
    TestLerpGradient& Make(float lerp, TestLerpGradient::LerpMethods method, float amplitude, float freq) {
        test = &world.CreateObject("Test").AddComponent<TrailRenderer>();
        other = &world.CreateObject("Other").AddComponent<TrailRenderer>();
        // Starts the second trail with a red gradient, so that finding the default gradient on it
        // later proves it was overwritten.
        other->SetColorGradient(Gradient({{Color(1, 0, 0, 1), 0}}, {{1, 0}}));
        GameObject& o = world.CreateObject("Lerp");
        o.SetActive(false);
        auto& l = o.AddComponent<TestLerpGradient>();
        l.m_Test = test;
        l.m_OtherTest = other;
        // The inputs differ in colours, alpha and mode: A runs from opaque red to yellow, B from
        // half-transparent blue to clear cyan in Fixed mode.
        l.m_A = Gradient({{Color(1, 0, 0, 1), 0}, {Color(1, 1, 0, 1), 1}}, {{1, 0}, {1, 1}});
        l.m_B = Gradient({{Color(0, 0, 1, 1), 0}, {Color(0, 1, 1, 1), 1}}, {{0.5f, 0}, {0, 1}},
                         GradientMode::Fixed);
        l.m_Method = method;
        l.m_TransitionColor = Color(0.5f, 0.5f, 0.5f, 0.8f);
        l.m_Lerp = lerp;
        l.m_MovementAmplitude = amplitude;
        l.m_MovementFreq = freq;
        o.SetActive(true);
        return l;
    }
};

}  // namespace

TEST_F(LerpTest, AtTheMiddleTheTransitionBlendShowsOnlyTheTransitionColour) {
    Make(0.5f, TestLerpGradient::LerpMethods::TransitionColor, 2, 3);
    world.Step(0.1f);
    const Color c{0.5f, 0.5f, 0.5f, 0.8f};
    // At a lerp of 0.5 neither A nor B may show through, so every sampled position must give the
    // same colour, including its alpha of 0.8.
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) EXPECT_EQ(test->colorGradient().Evaluate(t), c);
    // The second trail took the blend result before any blend ran: the default gradient.
    EXPECT_EQ(other->colorGradient(), Gradient());
}

TEST_F(LerpTest, TheDirectBlendGivesEightKeysAndTheTrailsSwingInStep) {
    TestLerpGradient& l = Make(0.25f, TestLerpGradient::LerpMethods::Lerp, 2, 3);
    for (int i = 0; i < 7; ++i) world.Step(0.1f);
    EXPECT_EQ(test->colorGradient().colorKeys().size(), 8u);
    EXPECT_EQ(test->colorGradient(), l.m_Gradient);
    // Takes the world's own accumulated time instead of 0.7, so rounding over seven steps does not
    // matter. The offset is about sin(2.1) * 2 = 1.73 for both trails, and the second stays 5
    // higher.
    const float t = static_cast<float>(world.Time());
    const float x = std::sin(t * 3.0f) * 2.0f;
    EXPECT_NEAR(test->transform().Position().x, x, 1e-5f);
    EXPECT_NEAR(test->transform().Position().y, 0, 1e-6f);
    EXPECT_NEAR(other->transform().Position().x, x, 1e-5f);
    EXPECT_NEAR(other->transform().Position().y, 5, 1e-6f);
}

TEST_F(LerpTest, WithoutAmplitudeOrFrequencyTheTrailsStayAtTheMiddle) {
    Make(0.7f, TestLerpGradient::LerpMethods::TransitionColor, 0, 3);
    for (int i = 0; i < 5; ++i) world.Step(0.1f);
    // Zero amplitude cancels any sine value, and in the second half zero frequency gives sin(0) *
    // 4 = 0, so an exact comparison is possible.
    EXPECT_EQ(test->transform().Position().x, 0);
    EXPECT_EQ(other->transform().Position(), Vector3(0, 5, 0));
    // The blending component goes first because it points at both trails. Clearing everything also
    // keeps the first setup from running alongside the next one.
    world.DestroyImmediate(world.FindObjectOfType<TestLerpGradient>()->gameObject());
    world.DestroyImmediate(test->gameObject());
    world.DestroyImmediate(other->gameObject());
    Make(0.7f, TestLerpGradient::LerpMethods::Lerp, 4, 0);
    for (int i = 0; i < 5; ++i) world.Step(0.1f);
    EXPECT_EQ(test->transform().Position().x, 0);
}
