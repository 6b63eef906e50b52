/*
 * Exercises the theme registry through its static interface, and the change event both through the
 * registry and alone. A test first lays out registry and theme assets; the first access such as
 * IsValid then loads them, binds the themes to the registry, makes the first one current and
 * writes its lighting into the scene's skybox material. Later changes go by name, index, theme
 * pointer or random draw, and a successful one reapplies lighting and raises the event. Assets
 * must therefore be in place before the first access, and the current theme is read after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "game/themes/ThemesManager.h"
#include "tests/game/themes/ThemeTestSupport.h"

using namespace engine;
using namespace Quorrin::LevelDesign;
using themetest::json;
using themetest::Tag;
using themetest::Tags;

namespace {

// Compared word for word with the logged error, so a change to the message in the registry has to
// be repeated here.
const char* kMissingRegistry =
    "There is no ThemeManager in the project! Create one by clicking on 'Quorrin -> Huecraft/Edit Manager'";

// Counts raisings of the event and the flag they carried.
class Listener : public Object {
public:
    std::vector<bool> calls;
    void Changed(bool instant) { calls.push_back(instant); }
    // Builds a new handler value at each call. Unsubscribing with a second call still works
    // because handlers are matched by object and method, not by identity of the value.
    ThemesManager::OnThemeChanged Handler() {
        return ThemesManager::OnThemeChanged::Bind(*this, &Listener::Changed);
    }
};

// Gives a test its own assets and a current world with render settings, but leaves the registry
// absent until the test creates one.
struct RegistryTest : ::testing::Test {
    themetest::ThemeAssets assets;
    World world;
    // Belongs to the Lighting object in the world, so it must not be used once a test has
    // destroyed that object.
    RenderSettings* settings = nullptr;

    void SetUp() override {
        world.MakeCurrent();
        settings = &world.CreateObject("Lighting").AddComponent<RenderSettings>();
        // Themes without a skybox of their own write their sky colours into this material.
        settings->skybox = MaterialRef("SceneSky");
    }
    // Day, Night and Sunset over the tags Floor, Wall, Sky.
    void ThreeThemes() {
        // The gaps are deliberate inputs for the lookups: no theme defines Sky, Night defines
        // Floor twice, and Sunset lacks Floor.
        assets.Registry({"Floor", "Wall", "Sky"});
        json day = Tags({Tag("Floor", "#FF0000FF"), Tag("Wall", "#00FF00FF")});
        // Day has sky colours but no skybox, so it recolours the material already in the scene.
        day["m_Lighting"] = {
            {"m_TopColor", "#0000FFFF"}, {"m_HorizonColor", "#FFFFFFFF"}, {"m_BottomColor", "#000000FF"}};
        assets.Theme("Day", day);
        assets.Theme("Night", Tags({Tag("Floor", "#000080FF"), Tag("Floor", "#FFFFFFFF")}));
        json sunset = Tags({Tag("Wall", "#FF8000FF")});
        // Sunset is the one theme that brings its own skybox material.
        sunset["m_Lighting"] = {{"m_Skybox", {{"name", "SunsetSky"}}}, {"m_TopColor", "#FF0000FF"}};
        assets.Theme("Sunset", sunset);
    }
    // Reading the current theme does not load the registry, so a test calls IsValid or another
    // access first. The placeholder lets a comparison fail with a readable message instead of
    // dereferencing null.
    std::string Current() {
        Theme* t = ThemesManager::s_CurrentTheme();
        return t ? t->name() : "(none)";
    }
};

}  // namespace

// With no registry asset the lookups return empty values and the changes do nothing; none of them
// may crash.
TEST_F(RegistryTest, WithoutARegistryEveryAccessReportsItAndFindsNothing) {
    LogCapture log;
    EXPECT_FALSE(ThemesManager::IsValid());
    EXPECT_EQ(ThemesManager::Instance(), nullptr);
    EXPECT_EQ(ThemesManager::GetTag("Floor"), nullptr);
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(0, 0, 0, 0));
    EXPECT_FALSE(ThemesManager::GetThemesName().has_value());
    EXPECT_EQ(ThemesManager::CreateNewTheme(), nullptr);
    ThemesManager::ChangeTheme();
    ThemesManager::ChangeTheme(0, true);
    ThemesManager::ChangeTheme("Day", true);
    ThemesManager::RefreshTheme();
    // Yields null without loading anything. The ten calls above account for the ten errors
    // expected below.
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), nullptr);
    // GetColor looks up through GetTag and IsValid: one line per access of the registry.
    EXPECT_EQ(log.Count(LogLevel::Error), 10u);
    for (const std::string& line : log.Texts(LogLevel::Error)) EXPECT_EQ(line, kMissingRegistry);
    // The text form never loads the registry and so never reports it.
    log.Clear();
    EXPECT_EQ(ThemesManager::SaveAllThemes(), "");
    ThemesManager::LoadTheme("Day++#00000000_#00000000_#00000000");
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(RegistryTest, AnEmptyThemeFolderIsNoErrorAndIsRetriedAtTheNextAccess) {
    assets.Registry({"Floor"});
    LogCapture log;
    EXPECT_FALSE(ThemesManager::IsValid());
    // A registry without themes gives an empty list, whereas a missing registry gives no list at
    // all. The assertion also guards the dereference on the next line.
    ASSERT_TRUE(ThemesManager::GetThemesName().has_value());
    EXPECT_TRUE(ThemesManager::GetThemesName()->empty());
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(0, 0, 0, 0));
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(settings->skybox->GetColor("_SkyColor1"), Color(0, 0, 0, 0));

    // The registry is already loaded at this point, so the theme list has to be read again while
    // it is empty for the new theme to be found.
    assets.Theme("Late", Tags({Tag("Floor", "#FF0000FF")}));
    EXPECT_TRUE(ThemesManager::IsValid());
    EXPECT_EQ(Current(), "Late");
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(1, 0, 0, 1));
}

TEST_F(RegistryTest, TheFirstThemeInFileOrderBecomesCurrentWithItsLightingAndEveryThemeIsBound) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    EXPECT_EQ(Current(), "Day");
    EXPECT_EQ(*ThemesManager::GetThemesName(), (std::vector<std::string>{"Day", "Night", "Sunset"}));
    // The dictionary has one entry for each of the three vocabulary names, whatever the theme
    // defines: Night has two records, both for Floor, and Sunset has one, yet both reach 3.
    for (const auto& theme : ThemesManager::Instance()->m_Themes) {
        EXPECT_EQ(theme->m_Manager.get(), ThemesManager::Instance());
        EXPECT_EQ(theme->m_ThemeDict.size(), 3u) << theme->name();
    }
    // Top, horizon and bottom colour go to _SkyColor1, 2 and 3, here blue, white and black. The
    // material keeps its name because Day brings no skybox.
    Material* sky = settings->skybox.get();
    EXPECT_EQ(sky->name(), "SceneSky");
    EXPECT_EQ(sky->GetColor("_SkyColor1"), Color(0, 0, 1, 1));
    EXPECT_EQ(sky->GetColor("_SkyColor2"), Color(1, 1, 1, 1));
    EXPECT_EQ(sky->GetColor("_SkyColor3"), Color(0, 0, 0, 1));
}

TEST_F(RegistryTest, LookupsDistinguishDefinedUndefinedAndUnknownTags) {
    ThreeThemes();
    // Alpha separates the outcomes below: a tag missing from the theme yields opaque white, a name
    // outside the vocabulary yields transparent black.
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(1, 0, 0, 1));
    // In the vocabulary but not in the theme: the default record, opaque white and Basic.
    EXPECT_EQ(ThemesManager::GetColor("Sky"), Color(1, 1, 1, 1));
    ASSERT_NE(ThemesManager::GetTag("Sky"), nullptr);
    EXPECT_EQ(ThemesManager::GetTag("Sky")->m_TagName, "Sky");
    EXPECT_EQ(ThemesManager::GetTag("Sky")->m_Meshes.m_Application, TagApplications::Basic);
    // Outside the vocabulary, and the lookup is case-sensitive.
    EXPECT_EQ(ThemesManager::GetTag("Roof"), nullptr);
    EXPECT_EQ(ThemesManager::GetColor("floor"), Color(0, 0, 0, 0));
    // Two records of the same name: the first one counts.
    ThemesManager::ChangeTheme("Night", true);
    // Hex 80 is 128, hence 128/255. The second Floor record is white, as is the default, so this
    // dark blue can come from the first record alone.
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(0, 0, 128.0f / 255.0f, 1));
}

TEST_F(RegistryTest, RecordsOfATagAreTheSameObjectsFromChangeToChangeButDefaultsAreNew) {
    ThreeThemes();
    auto floor = ThemesManager::GetTag("Floor");
    auto sky = ThemesManager::GetTag("Sky");
    // Selecting Day again rebuilds its dictionary, which is what separates stored records from
    // defaults below.
    ThemesManager::ChangeTheme("Day", false);
    EXPECT_EQ(ThemesManager::GetTag("Floor"), floor);
    // The lookup hands out the theme's own record and not a copy, so an edit made through one is
    // seen through the other.
    EXPECT_EQ(ThemesManager::GetTag("Floor").get(), ThemesManager::s_CurrentTheme()->m_Tags[0].operator->());
    // Code that keeps a default record across a change holds an outdated object and has to look
    // the tag up again.
    EXPECT_NE(ThemesManager::GetTag("Sky"), sky);
    // A default record is never added to the theme's own list.
    EXPECT_EQ(ThemesManager::s_CurrentTheme()->m_Tags.size(), 2u);
}

TEST_F(RegistryTest, ChangesByNameIndexAndThemeAndTheirFailures) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    // Capturing starts after loading, so the empty log below speaks for the three changes by
    // index, name and pointer.
    LogCapture log;
    ThemesManager::ChangeTheme(2, true);
    EXPECT_EQ(Current(), "Sunset");
    ThemesManager::ChangeTheme("Night", true);
    EXPECT_EQ(Current(), "Night");
    ThemesManager::ChangeTheme(ThemesManager::Instance()->m_Themes[0].get(), true);
    EXPECT_EQ(Current(), "Day");
    EXPECT_EQ(log.Lines().size(), 0u);

    struct Case {
        const char* what;
        std::function<void()> change;
        size_t errors;
    };
    // Three themes occupy indices 0 to 2, so 3 is the first one past the end. Of these failures
    // the negative index logs an error and the others are ignored silently. The cast on the null
    // pointer selects the overload that takes a theme.
    std::vector<Case> failures = {
        {"negative index", [] { ThemesManager::ChangeTheme(-1, true); }, 1},
        {"index past the end", [] { ThemesManager::ChangeTheme(3, true); }, 0},
        {"unknown name", [] { ThemesManager::ChangeTheme("Dusk", true); }, 0},
        {"name of another case", [] { ThemesManager::ChangeTheme("night", true); }, 0},
        {"no theme", [] { ThemesManager::ChangeTheme(static_cast<Theme*>(nullptr), true); }, 0},
    };
    Listener listener;
    // Subscribed before the failures, so an empty call list proves that a rejected change raises
    // no event.
    ThemesManager::Instance()->onThemeChanged += listener.Handler();
    for (const Case& c : failures) {
        // Cleared for each case, so the count belongs to that case alone. After the loop the log
        // therefore holds what the last case wrote, which is nothing.
        log.Clear();
        c.change();
        EXPECT_EQ(Current(), "Day") << c.what;
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << c.what;
    }
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{});
    EXPECT_TRUE(listener.calls.empty());
    ThemesManager::ChangeTheme(-5, false);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Trying to get a negative index in Thememanager"});
    ThemesManager::Instance()->onThemeChanged -= listener.Handler();
}

TEST_F(RegistryTest, ReselectingTheCurrentThemeReappliesLightingAndRaisesAgain) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    Listener listener;
    ThemesManager::Instance()->onThemeChanged += listener.Handler();
    // Spoils the applied colour on purpose. If selecting the current theme were skipped as a
    // no-op, this grey would remain.
    settings->skybox->SetColor("_SkyColor1", Color(0.5f, 0.5f, 0.5f, 1));
    ThemesManager::ChangeTheme("Day", false);
    EXPECT_EQ(settings->skybox->GetColor("_SkyColor1"), Color(0, 0, 1, 1));
    ThemesManager::RefreshTheme();
    // The first flag is the one passed to ChangeTheme; RefreshTheme takes no argument and raises
    // with true.
    EXPECT_EQ(listener.calls, (std::vector<bool>{false, true}));
    ThemesManager::Instance()->onThemeChanged -= listener.Handler();
}

// Changing by pointer and changing at random both end in a lookup by name, so a theme sharing its
// name with an earlier one can be reached by index but not by those two ways.
TEST_F(RegistryTest, TwoThemesOfOneNameAlwaysSelectTheFirst) {
    assets.Registry({"Floor"});
    assets.Theme("A", Tags({Tag("Floor", "#FF0000FF")}));
    assets.Theme("B", Tags({Tag("Floor", "#00FF00FF")}));
    ASSERT_TRUE(ThemesManager::IsValid());
    auto& themes = ThemesManager::Instance()->m_Themes;
    // Renamed in memory after loading, so the list order and the binding are already settled.
    themes[1]->SetName("A");
    ThemesManager::ChangeTheme(themes[1].get(), true);
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), themes[0].get());
    ThemesManager::ChangeTheme(1, true);  // by position the second one is reachable
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), themes[1].get());
    // From the second A the only candidate is the first...
    ThemesManager::ChangeTheme();
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), themes[0].get());
    // ...and from the first A the only candidate is the second, whose name selects the first again.
    ThemesManager::ChangeTheme();
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), themes[0].get());
}

TEST_F(RegistryTest, RandomChangeNeverPicksTheCurrentThemeAndDoesNothingWithOneTheme) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    Listener listener;
    ThemesManager::Instance()->onThemeChanged += listener.Handler();
    // A fixed seed makes the forty draws repeatable, so the check that all three themes turn up
    // cannot fail by chance.
    Random::InitState(42);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        std::string before = Current();
        ThemesManager::ChangeTheme();
        EXPECT_NE(Current(), before);
        seen.insert(Current());
    }
    EXPECT_EQ(seen.size(), 3u);
    // Checks two things at once: forty changes raised forty events, and a random change reports
    // false for instant.
    EXPECT_EQ(listener.calls, std::vector<bool>(40, false));
    // The scratch list holds the candidates of the last draw: all but the theme current before it.
    EXPECT_EQ(ThemesManager::Instance()->m_RandomCandidates.size(), 2u);
    ThemesManager::Instance()->onThemeChanged -= listener.Handler();
}

// Excluding the current theme leaves no candidate, so the change ends without a raising, unlike
// reselecting by name.
TEST_F(RegistryTest, RandomChangeWithASingleThemeRaisesNothing) {
    assets.Registry({"Floor"});
    assets.Theme("Only", Tags({}));
    ASSERT_TRUE(ThemesManager::IsValid());
    Listener listener;
    ThemesManager::Instance()->onThemeChanged += listener.Handler();
    ThemesManager::ChangeTheme();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(Current(), "Only");
    ThemesManager::Instance()->onThemeChanged -= listener.Handler();
}

TEST_F(RegistryTest, ThemeLightingReplacesTheSkyboxOnlyWhenItHasOne) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    // Colours a theme leaves out are written as zeros and not skipped, so Day's blue is gone
    // afterwards.
    ThemesManager::ChangeTheme("Night", true);  // no skybox, all sky colours 0
    EXPECT_EQ(settings->skybox->name(), "SceneSky");
    EXPECT_EQ(settings->skybox->GetColor("_SkyColor1"), Color(0, 0, 0, 0));
    ThemesManager::ChangeTheme("Sunset", true);
    // The skybox is swapped before the colours are written. In the opposite order Sunset's red
    // would land in SceneSky, which must still hold Night's zeros two lines below.
    EXPECT_EQ(settings->skybox->name(), "SunsetSky");
    EXPECT_EQ(settings->skybox->GetColor("_SkyColor1"), Color(1, 0, 0, 1));
    EXPECT_EQ(Material::Find("SceneSky")->GetColor("_SkyColor1"), Color(0, 0, 0, 0));
    // A scene without a skybox material (or without render settings) takes no sky colours.
    settings->skybox = MaterialRef();
    ThemesManager::ChangeTheme("Day", true);
    EXPECT_EQ(settings->skybox.get(), nullptr);
    // Sunset is chosen next because it has both a skybox and a colour to apply; without render
    // settings neither has a destination, yet the theme still becomes current. The settings
    // pointer is invalid from here on.
    world.DestroyImmediate(settings->gameObject());
    ThemesManager::ChangeTheme("Sunset", true);
    EXPECT_EQ(Current(), "Sunset");
}

TEST_F(RegistryTest, ANewThemeIsAppendedAndBoundButNotCurrent) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    Listener listener;
    ThemesManager::Instance()->onThemeChanged += listener.Handler();
    // The returned pointer refers to the theme held at the end of the registry's list, as checked
    // below.
    Theme* created = ThemesManager::CreateNewTheme();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name(), "");
    EXPECT_TRUE(created->m_Tags.empty());
    EXPECT_EQ(created->m_Lighting.m_TopColor, Color(0, 0, 0, 0));
    // Creation binds the theme at once: it has no tags, so the three vocabulary entries are
    // default records.
    EXPECT_EQ(created->m_ThemeDict.size(), 3u);
    EXPECT_EQ(ThemesManager::Instance()->m_Themes.back().get(), created);
    EXPECT_EQ(Current(), "Day");
    EXPECT_TRUE(listener.calls.empty());
    // The new theme follows the three existing ones, at index 3. Its Floor is then the default
    // white.
    ThemesManager::ChangeTheme(3, true);
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), created);
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(1, 1, 1, 1));
    ThemesManager::Instance()->onThemeChanged -= listener.Handler();
}

TEST_F(RegistryTest, ARepeatedVocabularyNameMapsToItsFirstRecord) {
    assets.Registry({"Floor", "Wall", "Floor"});
    assets.Theme("Day", Tags({Tag("Floor", "#FF0000FF")}));
    ASSERT_TRUE(ThemesManager::IsValid());
    // Three vocabulary entries with one repeated leave two keys, and the repetition must not
    // replace the defined Floor with a default.
    EXPECT_EQ(ThemesManager::s_CurrentTheme()->m_ThemeDict.size(), 2u);
    EXPECT_EQ(ThemesManager::GetColor("Floor"), Color(1, 0, 0, 1));
}

TEST_F(RegistryTest, AnUnloadedRegistryIsLoadedAfreshAtTheNextAccess) {
    ThreeThemes();
    ASSERT_TRUE(ThemesManager::IsValid());
    ThemesManager::ChangeTheme("Night", true);
    // The selection is lost with the registry: Night was current, but the next load starts again
    // with the first theme, Day.
    Resources::UnloadAll();
    EXPECT_EQ(ThemesManager::s_CurrentTheme(), nullptr);
    EXPECT_TRUE(ThemesManager::IsValid());
    EXPECT_EQ(Current(), "Day");
}

// ---------------------------------------------------------------- the event

TEST(ThemeChangedEvent, HandlersRunInOrderAndAreIdentifiedByObjectAndMethod) {
    ThemesManager::ThemeChangedEvent event;
    std::vector<std::string> order;
    struct Named : Object {
        std::vector<std::string>* order;
        std::string name;
        void A(bool) { order->push_back(name + ".A"); }
        void B(bool) { order->push_back(name + ".B"); }
    };
    Named x, y;
    x.order = y.order = &order;
    x.name = "x";
    y.name = "y";
    using H = ThemesManager::OnThemeChanged;
    // One method on two objects and two methods on one object: matching by object alone or by
    // method alone would remove too much below.
    event += H::Bind(x, &Named::A);
    event += H::Bind(y, &Named::A);
    event += H::Bind(x, &Named::B);
    event.Raise(true);
    EXPECT_EQ(order, (std::vector<std::string>{"x.A", "y.A", "x.B"}));

    order.clear();
    event -= H::Bind(x, &Named::A);  // a new handler value of the same pair
    event -= H::Bind(y, &Named::B);  // never subscribed: nothing happens
    event.Raise(true);
    EXPECT_EQ(order, (std::vector<std::string>{"y.A", "x.B"}));
}

TEST(ThemeChangedEvent, ChangesDuringARaisingAffectOnlyLaterRaisings) {
    ThemesManager::ThemeChangedEvent event;
    // Changes the subscriptions from inside its own call: on the first call it unsubscribes one
    // actor and subscribes another.
    struct Actor : Object {
        ThemesManager::ThemeChangedEvent* event;
        Actor* other = nullptr;
        Actor* late = nullptr;
        int calls = 0;
        void Act(bool) {
            ++calls;
            if (other) *event -= ThemesManager::OnThemeChanged::Bind(*other, &Actor::Act);
            if (late) *event += ThemesManager::OnThemeChanged::Bind(*late, &Actor::Act);
            // Clearing both pointers limits the changes to the first call; otherwise the second
            // raising would subscribe the late actor again.
            other = late = nullptr;
        }
    };
    Actor first, removed, added;
    first.event = removed.event = added.event = &event;
    first.other = &removed;
    first.late = &added;
    event += ThemesManager::OnThemeChanged::Bind(first, &Actor::Act);
    event += ThemesManager::OnThemeChanged::Bind(removed, &Actor::Act);
    // A raising works through the handlers subscribed when it began, so what first changes here
    // shows from the next raising on.
    event.Raise(false);
    EXPECT_EQ(removed.calls, 1);  // removed meanwhile, still called in this raising
    EXPECT_EQ(added.calls, 0);    // added meanwhile, not called in this raising
    event.Raise(false);
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(removed.calls, 1);
    EXPECT_EQ(added.calls, 1);
}

TEST(ThemeChangedEvent, AHandlerOfADestroyedObjectIsDroppedNotCalled) {
    ThemesManager::ThemeChangedEvent event;
    // Kept outside the object so that it can still be read after the object is gone.
    int calls = 0;
    struct Counter : Object {
        int* calls;
        void Count(bool) { ++*calls; }
    };
    {
        // The subscription does not keep the object alive; it is destroyed at the end of this
        // block without having unsubscribed.
        Counter gone;
        gone.calls = &calls;
        event += ThemesManager::OnThemeChanged::Bind(gone, &Counter::Count);
    }
    event.Raise(true);
    EXPECT_EQ(calls, 0);
    // After the raising the dead handler no longer counts as a subscriber.
    EXPECT_FALSE(event.HasSubscribers());
}
