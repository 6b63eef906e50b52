/*
 * Loads the real Feeding scene with the shipped assets and checks that its colours follow the
 * current theme. A theme change goes from ThemesManager to the ThemeTaggers, and each of those
 * colours the renderers in its lists: at once for an instant change or a refresh, in the next
 * frame otherwise. The tests compare what the renderers show with ThemesManager::GetColor, which
 * answers for the new theme as soon as it is chosen. The asset root must be set before the scene
 * is loaded, which the fixture does.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/themes/ThemeTagger.h"
#include "game/themes/ThemeText.h"
#include "game/themes/ThemesManager.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;
using namespace Quorrin::LevelDesign;

namespace {

const std::string kAssets = MUNCH_ASSETS_DIR;

// Every renderer the tagger lists shows `c` (the feeding scene's tags are all Basic).
void ExpectShows(const ThemeTagger& tagger, Color c, const std::string& when) {
    // Names the moment and the tag in each failure, since the same check runs over many taggers
    // and themes.
    const std::string what = when + ", tag " + tagger.m_Tag;
    for (const auto& mesh : tagger.m_Meshes) EXPECT_EQ(mesh->sharedMaterial()->color(), c) << what;
    for (const auto& skinned : tagger.m_SkinnedMeshes)
        EXPECT_EQ(skinned->sharedMaterial()->color(), c) << what;
    for (const auto& image : tagger.m_Images) EXPECT_EQ(image->color, c) << what;
    for (const auto& light : tagger.m_Lights) EXPECT_EQ(light->color, c) << what;
}

// Puts a colour on every listed renderer that no theme uses.
void Scribble(const ThemeTagger& tagger) {
    const Color odd{0.123f, 0.456f, 0.789f, 1};
    for (const auto& mesh : tagger.m_Meshes) mesh->material()->SetColor(odd);
    for (const auto& skinned : tagger.m_SkinnedMeshes) skinned->material()->SetColor(odd);
    for (const auto& image : tagger.m_Images) image->color = odd;
    for (const auto& light : tagger.m_Lights) light->color = odd;
}

// The world is released in TearDown, while the asset root, the data folder and the log capture
// still exist, so anything its objects do on the way out still finds them.
struct FeedingThemes : ::testing::Test {
    testsupport::AssetsRoot root;  // put back after each test
    testsupport::TempDataFolder data;
    LogCapture quiet;  // the scene's other services log their start
    std::unique_ptr<World> world;

    void SetUp() override {
        Resources::SetRoot(kAssets);
        world = std::make_unique<World>();
        world->MakeCurrent();
        world->LoadScene(kAssets + "/scenes/Feeding.json");
        // One frame runs before each test, so the scene's objects have started and no first-frame
        // work is mixed into what the tests measure.
        world->Step(1.0f / 60);
    }
    void TearDown() override { world.reset(); }
};

}  // namespace

TEST_F(FeedingThemes, TheRoomTableClothesSunAndPanelsAreTagged) {
    std::set<std::string> tags;
    // Passing true includes inactive objects, so a tagger that is switched off in the scene fails
    // the next check instead of being left out unnoticed.
    for (ThemeTagger* tagger : world->FindObjectsOfType<ThemeTagger>(true)) {
        EXPECT_TRUE(tagger->isActiveAndEnabled()) << tagger->gameObject().Path();
        tags.insert(tagger->m_Tag);
    }
    EXPECT_EQ(tags, (std::set<std::string>{"Wall", "Floor", "Table", "Clothes", "Sun", "Panel", "Overlay"}));
    ASSERT_TRUE(ThemesManager::IsValid());
    EXPECT_EQ(ThemesManager::s_CurrentTheme()->name(), "Day");
    for (ThemeTagger* tagger : world->FindObjectsOfType<ThemeTagger>())
        ExpectShows(*tagger, ThemesManager::GetColor(tagger->m_Tag), "at start");
    // The clothes are the character's first submesh; skin and face keep their own materials.
    auto* body = world->Find("Game/Character/Body")->GetComponent<SkinnedMeshRenderer>();
    // Three slots: the first takes the theme's colour with the clothes, and the name of the second
    // shows that theming left it alone.
    ASSERT_EQ(body->materialCount(), 3);
    EXPECT_EQ(body->sharedMaterials()[1]->name(), "CharacterSkin");
}

TEST_F(FeedingThemes, ARandomChangeReachesEveryTaggerOneFrameLaterAndARefreshAtOnce) {
    const std::vector<ThemeTagger*> taggers = world->FindObjectsOfType<ThemeTagger>();
    ASSERT_EQ(taggers.size(), 7u);
    // A fixed seed makes the random choices the same in each run, so a failure can be repeated.
    Random::InitState(2024);
    for (int change = 0; change < 4; ++change) {
        Theme* before = ThemesManager::s_CurrentTheme();
        std::vector<Color> shown;
        // Taken before the change, because GetColor answers for the new theme as soon as it is in
        // force, while the renderers still show these colours until the next frame.
        for (ThemeTagger* t : taggers) shown.push_back(ThemesManager::GetColor(t->m_Tag));

        ThemesManager::ChangeTheme();
        Theme* now = ThemesManager::s_CurrentTheme();
        // A random change must pick another theme than the current one; otherwise the checks below
        // would pass without anything having changed.
        ASSERT_NE(now, before);
        const std::string name = "change " + std::to_string(change) + " to " + now->name();
        // The lighting is applied inside the change.
        Material* sky = RenderSettings::Current()->skybox.get();
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->GetColor("_SkyColor1"), now->m_Lighting.m_TopColor) << name;
        EXPECT_EQ(sky->GetColor("_SkyColor2"), now->m_Lighting.m_HorizonColor) << name;
        EXPECT_EQ(sky->GetColor("_SkyColor3"), now->m_Lighting.m_BottomColor) << name;
        // The taggers wait for their next frame...
        for (size_t i = 0; i < taggers.size(); ++i) {
            ExpectShows(*taggers[i], shown[i], name + ", before the frame");
            // Differing current and previous records mark a change that is still waiting for the
            // tagger's next frame.
            EXPECT_NE(taggers[i]->m_CurrentThemeTag, taggers[i]->m_PrevThemeTag) << name;
        }
        // ...and change together in it.
        world->Step(1.0f / 60);
        for (ThemeTagger* t : taggers)
            ExpectShows(*t, ThemesManager::GetColor(t->m_Tag), name + ", a frame later");
    }

    // The renderers already show the right colours here, so a refresh that did nothing would pass.
    // The odd colour makes it do the work.
    for (ThemeTagger* t : taggers) Scribble(*t);
    ThemesManager::RefreshTheme();
    for (ThemeTagger* t : taggers) ExpectShows(*t, ThemesManager::GetColor(t->m_Tag), "refresh");
}

TEST_F(FeedingThemes, EveryThemeGivesEveryTagOfTheSceneItsOwnColour) {
    const std::vector<std::string> names = *ThemesManager::GetThemesName();
    ASSERT_GE(names.size(), 3u);
    for (ThemeTagger* tagger : world->FindObjectsOfType<ThemeTagger>()) {
        std::set<std::string> colours;
        for (const std::string& theme : names) {
            // True asks for an instant change, so the colours can be checked without stepping a
            // frame.
            ThemesManager::ChangeTheme(theme, true);
            Color c = ThemesManager::GetColor(tagger->m_Tag);
            ExpectShows(*tagger, c, theme);
            // The set keeps equal colour codes once, so its size falls below the number of themes
            // if two of them give this tag the same colour.
            colours.insert(Quorrin::LevelDesign::ThemeText::ColorCode(c));
        }
        EXPECT_EQ(colours.size(), names.size()) << tagger->m_Tag << ": the themes should look different";
    }
}
