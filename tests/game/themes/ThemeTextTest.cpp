/*
 * Checks the text form of themes, from single colour codes up to the whole registry. A line holds
 * name, tags and lighting parted by "+", with "_" between entries and "-" between a tag and its
 * colour. Some themes are built in memory, others are loaded by the registry from JSON files in a
 * throw-away folder. Text is saved, read back into theme objects and compared with exact strings,
 * colours and problem messages. Reading changes a theme in place, so tests copy the old values or
 * reload the themes when they need them again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/World.h"
#include "game/themes/ThemeTagger.h"
#include "game/themes/ThemeText.h"
#include "game/themes/ThemesManager.h"
#include "tests/game/themes/ThemeTestSupport.h"

using namespace engine;
using namespace Quorrin::LevelDesign;
using themetest::json;
using themetest::Tag;
using themetest::Tags;

namespace {

// Builds the theme in memory, so a test can use exact float channels such as 0.5 that a two-digit
// hex code cannot express. Init is not called here; callers work on m_Tags and m_Lighting alone.
Theme& MakeTheme(const std::string& name, std::vector<std::pair<std::string, Color>> tags, Color top,
                 Color horizon, Color bottom) {
    Theme& theme = Resources::Create<Theme>(name);
    for (auto& [tag, color] : tags) {
        ThemeTagRecord record(tag);
        record->m_MainColor = color;
        // The order of the records matters: Save writes the entries in this order, and reading
        // matches them by position.
        theme.m_Tags.push_back(record);
    }
    theme.m_Lighting.m_TopColor = top;
    theme.m_Lighting.m_HorizonColor = horizon;
    theme.m_Lighting.m_BottomColor = bottom;
    return theme;
}

struct TextTest : ::testing::Test {
    // Members are destroyed in reverse order, so the world goes while the assets folder and the
    // resource root still exist.
    themetest::ThemeAssets assets;
    World world;
    void SetUp() override { world.MakeCurrent(); }

    // Day (Floor, Wall) and Night (Floor) under the vocabulary Floor, Wall.
    ThemesManager& TwoThemes() {
        // All files are written before Instance() is asked for, so the registry finds both themes
        // when it loads. Day becomes m_Themes[0] and Night m_Themes[1], and the tests index them
        // that way.
        assets.Registry({"Floor", "Wall"});
        json day = Tags({Tag("Floor", "#FF0000FF"), Tag("Wall", "#00FF00FF")});
        // Only Day gets lighting. Night's three sky colours stay at their default and are saved as
        // #00000000.
        day["m_Lighting"] = {
            {"m_TopColor", "#0000FFFF"}, {"m_HorizonColor", "#FFFFFFFF"}, {"m_BottomColor", "#000000FF"}};
        assets.Theme("Day", day);
        assets.Theme("Night", Tags({Tag("Floor", "#102030FF")}));
        return *ThemesManager::Instance();
    }
};

}  // namespace

TEST_F(TextTest, TheNightExampleComesOutByteForByte) {
    Theme& night = MakeTheme("Night", {{"Floor", {1, 0.5f, 0, 1}}, {"Wall", {0.2f, 0.2f, 0.2f, 1}}},
                             {0, 0, 1, 1}, Color::White(), {0, 0, 0, 0});
    // Floor's green of 0.5 becomes 127.5 and rounds to 128, which is 80 in hex; Wall's 0.2 becomes
    // 51, which is 33. A single theme's line ends with a line feed.
    EXPECT_EQ(night.Save(), "Night+Floor-#FF8000FF_Wall-#333333FF+#0000FFFF_#FFFFFFFF_#00000000\n");
}

TEST_F(TextTest, AThemeWithoutTagsWritesAnEmptySectionAndReadsBackItsLighting) {
    Theme& bare = MakeTheme("Bare", {}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1});
    EXPECT_EQ(bare.Save(), "Bare++#0000FFFF_#FF0000FF_#00FF00FF\n");
    // Starts without tags and with default lighting, so the colours found after Load can only come
    // from the text. The name in the text is not taken over: the theme stays "Other".
    Theme& other = MakeTheme("Other", {}, {}, {}, {});
    ThemeTextReport report;
    other.Load("Bare++#0000FFFF_#FF0000FF_#00FF00FF", &report);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list here.
    EXPECT_TRUE(report.empty()) << report.problems.front();
    EXPECT_TRUE(other.m_Tags.empty());
    EXPECT_EQ(other.m_Lighting.m_HorizonColor, Color(1, 0, 0, 1));
    EXPECT_EQ(other.name(), "Other");
}

TEST(ThemeColorCode, ChannelsRoundToNearestWithHalvesToEvenAndClamp) {
    struct Case {
        Color color;
        const char* code;
    };
    // NaN gives 00, while the infinities clamp to FF and 00. In the last row 0.998 * 255 is about
    // 254.49 and rounds down to FE, and 0.002 * 255 is 0.51 and rounds up to 01.
    const Case cases[] = {
        {{0.5f, 0, 1, 1}, "8000FFFF"},       // 127.5 goes to the even 128
        {{1.5f, -0.2f, 2, -1}, "FF00FF00"},  // clamped
        {{NAN, INFINITY, -INFINITY, 0}, "00FF0000"},
        {{0.2f, 0.6f, 0.998f, 0.002f}, "3399FE01"},
    };
    for (const Case& c : cases) EXPECT_EQ(ThemeText::ColorCode(c.color), c.code);

    // Every value whose product with 255 is exactly half way goes to the even neighbour.
    int halves = 0;
    for (int k = 0; k < 255; ++k) {
        // The division is itself rounded, so v * 255 may miss k + 0.5 by a little. That is why the
        // two floats on either side of v are probed too.
        float v = (static_cast<float>(k) + 0.5f) / 255.0f;
        for (int step = -2; step <= 2; ++step) {
            // One nextafter covers a step of 1 or -1, and the loop below adds the second for 2 or
            // -2. For step 0 the result is thrown away and v itself is used.
            float probe = std::nextafter(v, step < 0 ? 0.0f : 1.0f);
            for (int s = 1; s < std::abs(step); ++s) probe = std::nextafter(probe, step < 0 ? 0.0f : 1.0f);
            if (step == 0) probe = v;
            // Keeps only probes whose float product is exactly half way; for the others, rounding
            // to nearest would decide and not the tie rule.
            if (probe * 255.0f != static_cast<float>(k) + 0.5f) continue;
            ++halves;
            // With k = 127 the product is 127.5 and goes up to 128, "80"; with k = 126 it is 126.5
            // and goes down to 126, "7E". The largest result is 254, so two digits and the
            // terminator fit the buffer.
            int even = k % 2 == 0 ? k : k + 1;
            char expected[3];
            std::snprintf(expected, sizeof expected, "%02X", even);
            EXPECT_EQ(ThemeText::ColorCode({probe, 0, 0, 0}).substr(0, 2), expected) << k;
        }
    }
    // Guards against an empty test: if the filter above skipped nearly every probe, the loop would
    // pass without checking anything.
    EXPECT_GT(halves, 100);
}

// The accepted forms have 3, 4, 6 or 8 digits after the "#", in either letter case. Short forms
// double each digit, so 8 reads as 0x88, and a missing alpha means opaque.
TEST(ThemeColorCode, HtmlColoursParseInTheirFourLengthsAndNothingElse) {
    Color c;
    EXPECT_TRUE(ThemeText::ParseHtmlColor("#FF8000FF", c));
    EXPECT_EQ(c, Color(1, 128.0f / 255.0f, 0, 1));
    EXPECT_TRUE(ThemeText::ParseHtmlColor("#ff800080", c));
    EXPECT_EQ(c, Color(1, 128.0f / 255.0f, 0, 128.0f / 255.0f));
    EXPECT_TRUE(ThemeText::ParseHtmlColor("#336699", c));
    EXPECT_EQ(c, Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    EXPECT_TRUE(ThemeText::ParseHtmlColor("#F80", c));
    EXPECT_EQ(c, Color(1, 0x88 / 255.0f, 0, 1));
    EXPECT_TRUE(ThemeText::ParseHtmlColor("#F808", c));
    EXPECT_EQ(c.a, 0x88 / 255.0f);
    // None of the failing texts may touch the output. It is set to a distinctive colour before
    // each try, so a partial write would show.
    const Color before{0.25f, 0.5f, 0.75f, 1};
    for (const char* bad :
         {"", "#", "FF8000FF", "#FF8000F", "#FF8000FFF", "#GG8000FF", "#FF 000FF", "red", "#12345"}) {
        c = before;
        EXPECT_FALSE(ThemeText::ParseHtmlColor(bad, c)) << bad;
        EXPECT_EQ(c, before) << bad;
    }
}

TEST_F(TextTest, SavingAllThemesJoinsTheLinesWithoutAFinalLineFeed) {
    TwoThemes();
    // Each theme's own line ends with a line feed, but the joined text drops the last one. Reading
    // relies on this, since a final line feed counts as one more, empty line.
    EXPECT_EQ(ThemesManager::SaveAllThemes(),
              "Day+Floor-#FF0000FF_Wall-#00FF00FF+#0000FFFF_#FFFFFFFF_#000000FF\n"
              "Night+Floor-#102030FF+#00000000_#00000000_#00000000");
}

TEST_F(TextTest, OneThemeSavesItsLineWithoutLineFeedAndAnEmptyRegistryTheEmptyText) {
    // The registry has a vocabulary but no theme files yet, so there is nothing to save, and
    // reading that result back reports no problem.
    assets.Registry({"Floor"});
    ASSERT_NE(ThemesManager::Instance(), nullptr);
    EXPECT_EQ(ThemesManager::SaveAllThemes(), "");
    ThemeTextReport report;
    ThemesManager::LoadTheme("", &report);
    EXPECT_TRUE(report.empty());

    // This file is added after the registry was first loaded. IsValid() is called before the save,
    // which then includes the new theme.
    assets.Theme("Only", Tags({Tag("Floor", "#FF0000FF")}));
    ASSERT_TRUE(ThemesManager::IsValid());
    EXPECT_EQ(ThemesManager::SaveAllThemes(), "Only+Floor-#FF0000FF+#00000000_#00000000_#00000000");
}

TEST_F(TextTest, ARoundTripQuantisesEveryChannelToItsNearestStep) {
    ThemesManager& registry = TwoThemes();
    Theme& day = *registry.m_Themes[0];
    // Values all over the range, half steps and the ends among them.
    std::vector<float> values;
    // 1001 even steps plus 15 half steps make 1016 values. Each round uses 20: four channels for
    // each of two tag records and three lighting colours. That takes 51 rounds, and the modulo in
    // next() wraps the last four values to the start.
    for (int i = 0; i <= 1000; ++i) values.push_back(static_cast<float>(i) / 1000.0f);
    for (int k = 0; k < 255; k += 17) values.push_back((static_cast<float>(k) + 0.5f) / 255.0f);
    size_t at = 0;
    auto next = [&] { return values[at++ % values.size()]; };
    for (size_t round = 0; round * 20 < values.size(); ++round) {
        for (ThemeTagRecord& record : day.m_Tags) record->m_MainColor = {next(), next(), next(), next()};
        day.m_Lighting.m_TopColor = {next(), next(), next(), next()};
        day.m_Lighting.m_HorizonColor = {next(), next(), next(), next()};
        day.m_Lighting.m_BottomColor = {next(), next(), next(), next()};
        // Copies the colours before loading, because LoadTheme overwrites these same records. The
        // second list is filled in the same order, so equal indices name the same colour.
        std::vector<Color> written;
        for (ThemeTagRecord& record : day.m_Tags) written.push_back(record->m_MainColor);
        written.push_back(day.m_Lighting.m_TopColor);
        written.push_back(day.m_Lighting.m_HorizonColor);
        written.push_back(day.m_Lighting.m_BottomColor);

        ThemeTextReport report;
        ThemesManager::LoadTheme(ThemesManager::SaveAllThemes(), &report);
        ASSERT_TRUE(report.empty()) << report.problems.front();

        std::vector<Color> read;
        for (ThemeTagRecord& record : day.m_Tags) read.push_back(record->m_MainColor);
        read.push_back(day.m_Lighting.m_TopColor);
        read.push_back(day.m_Lighting.m_HorizonColor);
        read.push_back(day.m_Lighting.m_BottomColor);
        for (size_t i = 0; i < written.size(); ++i) {
            const float w[4] = {written[i].r, written[i].g, written[i].b, written[i].a};
            const float r[4] = {read[i].r, read[i].g, read[i].b, read[i].a};
            for (int ch = 0; ch < 4; ++ch) {
                // A channel read back is n / 255, so multiplying by 255 must give a whole number,
                // at most half a step away from the value written.
                float steps = r[ch] * 255.0f;
                EXPECT_EQ(steps, std::round(steps)) << "not on a 1/255 step";
                EXPECT_LE(std::fabs(w[ch] * 255.0f - steps), 0.5f) << w[ch];
                // Halves go to the even step.
                if (w[ch] * 255.0f - std::floor(w[ch] * 255.0f) == 0.5f) {
                    EXPECT_EQ(static_cast<int>(std::round(steps)) % 2, 0) << w[ch];
                }
            }
        }
    }
    // Names stay; a 0.5 comes back as 128/255.
    day.m_Tags[0]->m_MainColor = {0.5f, 0.5f, 0.5f, 0.5f};
    ThemesManager::LoadTheme(ThemesManager::SaveAllThemes());
    EXPECT_EQ(day.m_Tags[0]->m_MainColor, Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f));
    EXPECT_EQ(*ThemesManager::GetThemesName(), (std::vector<std::string>{"Day", "Night"}));
}

TEST_F(TextTest, ReadingMatchesThemesAndRecordsByPositionNotByName) {
    ThemesManager& registry = TwoThemes();
    Theme& day = *registry.m_Themes[0];
    Theme& night = *registry.m_Themes[1];
    // Keeps hold of the first record itself, so the test can later tell a renamed record from a
    // replaced one.
    auto floor = day.m_ThemeDict.at("Floor");
    ThemeTextReport report;
    // The text has one line for two themes, and its tags are swapped against Day's records.
    // Neither the missing line nor the differing names count as problems.
    ThemesManager::LoadTheme("Sunset+Wall-#111111FF_Floor-#222222FF+#010101FF_#020202FF_#030303FF", &report);
    EXPECT_TRUE(report.empty()) << report.problems.front();
    EXPECT_EQ(day.name(), "Day");
    EXPECT_EQ(day.m_Tags[0]->m_TagName, "Wall");
    EXPECT_EQ(day.m_Tags[0]->m_MainColor, Color(0x11 / 255.0f, 0x11 / 255.0f, 0x11 / 255.0f, 1));
    EXPECT_EQ(day.m_Tags[1]->m_TagName, "Floor");
    EXPECT_EQ(day.m_Lighting.m_BottomColor, Color(3 / 255.0f, 3 / 255.0f, 3 / 255.0f, 1));
    // The theme without a line keeps its values.
    EXPECT_EQ(night.m_Tags[0]->m_MainColor, Color(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1));
    // The map is not rebuilt: "Floor" still maps to the record that is now called Wall.
    EXPECT_EQ(day.m_ThemeDict.at("Floor"), floor);
    EXPECT_EQ(floor->m_TagName, "Wall");
    // Init rebuilds the map from the current names, so "Floor" now leads to the second record with
    // the 0x22 colour.
    day.Init();
    EXPECT_EQ(day.m_ThemeDict.at("Floor")->m_MainColor,
              Color(0x22 / 255.0f, 0x22 / 255.0f, 0x22 / 255.0f, 1));
}

TEST_F(TextTest, ReadingRaisesNoEventAndTaggersShowTheColoursAtTheNextRefresh) {
    TwoThemes();
    GameObject& object = world.CreateObject("Tagged");
    // The object is inactive while its fields are filled in, so the tagger already has its tag and
    // image when it is enabled and colours the image red.
    object.SetActive(false);
    Image& image = world.CreateObject("Image", &object.transform()).AddComponent<Image>();
    auto& tagger = object.AddComponent<ThemeTagger>();
    tagger.m_Tag = "Floor";
    tagger.m_Images = {&image};
    object.SetActive(true);
    ASSERT_EQ(image.color, Color(1, 0, 0, 1));

    // Changes Floor from red to blue in the theme data only. Even a world step leaves the image
    // red; it takes RefreshTheme to push the new colour out.
    ThemesManager::LoadTheme("Day+Floor-#0000FFFF_Wall-#00FF00FF+#0000FFFF_#FFFFFFFF_#000000FF");
    world.Step(0.02f);
    EXPECT_EQ(image.color, Color(1, 0, 0, 1));
    ThemesManager::RefreshTheme();
    EXPECT_EQ(image.color, Color(0, 0, 1, 1));
}

TEST_F(TextTest, TextSaveDidNotProduceIsReadAsFarAsItParses) {
    // One broken or unusual text with the state and messages it must lead to. The horizon colour
    // has no field here and is not compared.
    struct Case {
        const char* what;
        std::string text;
        // Day's Floor and Wall after reading, its top and bottom colours, and Night's Floor.
        std::string floorName, wallName;
        Color floor, wall, top, bottom, nightFloor;
        std::vector<std::string> problems;
    };
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
    const Color night{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1};
    const Color grey{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1};
    // Red, green, blue, black and night are the values from the files, so they mark what was left
    // alone, while grey marks what was read. Positions in messages count from 1. Fewer tag entries
    // than records is no problem: Wall just stays green. A carriage return is not stripped but
    // becomes part of the last colour, which then fails to parse and stays black.
    const std::vector<Case> cases = {
        {"no sections",
         "Day",
         "Floor",
         "Wall",
         red,
         green,
         blue,
         black,
         night,
         {"line 1: no \"+\" in \"Day\"; theme \"Day\" is unchanged"}},
        {"tags but no lighting",
         "Day+Floor-#808080FF",
         "Floor",
         "Wall",
         grey,
         green,
         blue,
         black,
         night,
         {"line 1: no lighting section; the sky colours of theme \"Day\" are unchanged"}},
        {"an entry without a dash",
         "Day+Floor#808080FF_Wall-#808080FF+#808080FF_#FFFFFFFF_#808080FF",
         "Floor",
         "Wall",
         red,
         grey,
         grey,
         grey,
         night,
         {"line 1: tag entry 1 \"Floor#808080FF\" has no \"-\"; tag record 1 of theme \"Day\" keeps its name "
          "and colour"}},
        {"a colour that does not parse keeps the colour but takes the name",
         "Day+Roof-#GG0000FF_Wall-808080FF+#808080FF_#FFFFFFFF_#808080FF",
         "Roof",
         "Wall",
         red,
         green,
         grey,
         grey,
         night,
         {"line 1: tag entry 1 \"Roof-#GG0000FF\": the colour \"#GG0000FF\" does not parse; \"Roof\" keeps "
          "its colour",
          "line 1: tag entry 2 \"Wall-808080FF\": the colour \"808080FF\" does not parse; \"Wall\" keeps its "
          "colour"}},
        {"two dashes",
         "Day+Floor-#808080FF-x+#808080FF_#FFFFFFFF_#808080FF",
         "Floor",
         "Wall",
         grey,
         green,
         grey,
         grey,
         night,
         {"line 1: tag entry 1 \"Floor-#808080FF-x\" has more than one \"-\"; the text after the second is "
          "ignored"}},
        {"short lighting",
         "Day+Floor-#808080FF+#808080FF",
         "Floor",
         "Wall",
         grey,
         green,
         grey,
         black,
         night,
         {"line 1: lighting: no horizon colour; it keeps its value",
          "line 1: lighting: no bottom colour; it keeps its value"}},
        {"long lighting and an extra section",
         "Day+Floor-#808080FF+#808080FF_#FFFFFFFF_#808080FF_#000000FF+more",
         "Floor",
         "Wall",
         grey,
         green,
         grey,
         grey,
         night,
         {"line 1: 4 \"+\"-separated sections instead of 3; those after the third are ignored",
          "line 1: lighting: 4 colours instead of 3; those after the third are ignored"}},
        {"more entries than records and more lines than themes",
         "Day+Floor-#808080FF_Wall-#808080FF_Sky-#808080FF+#808080FF_#FFFFFFFF_#808080FF\n"
         "Night+Floor-#808080FF+#808080FF_#FFFFFFFF_#808080FF\nThird+++",
         "Floor",
         "Wall",
         grey,
         grey,
         grey,
         grey,
         grey,
         {"line 1: tag entry 3 \"Sky-#808080FF\" is ignored: theme \"Day\" has 2 tag records",
          "line 3: ignored: the registry has 2 themes"}},
        {"a final line feed",
         "Day+Floor-#808080FF+#808080FF_#FFFFFFFF_#808080FF\n",
         "Floor",
         "Wall",
         grey,
         green,
         grey,
         grey,
         night,
         {"line 2: empty line; theme \"Night\" is unchanged"}},
        {"other line endings",
         "Day+Floor-#808080FF+#808080FF_#FFFFFFFF_#808080FF\r\n",
         "Floor",
         "Wall",
         grey,
         green,
         grey,
         black,
         night,
         {"line 1: lighting: the bottom colour \"#808080FF\\r\" does not parse; it keeps its value",
          "line 2: empty line; theme \"Night\" is unchanged"}},
    };
    for (const Case& c : cases) {
        // Drops the themes the previous case changed, so each case starts from the file values.
        // The registry and Day are therefore fetched anew in every pass.
        Resources::UnloadAll();
        ThemesManager& registry = TwoThemes();
        Theme& day = *registry.m_Themes[0];
        ThemeTextReport report;
        ThemesManager::LoadTheme(c.text, &report);
        EXPECT_EQ(day.m_Tags[0]->m_TagName, c.floorName) << c.what;
        EXPECT_EQ(day.m_Tags[1]->m_TagName, c.wallName) << c.what;
        EXPECT_EQ(day.m_Tags[0]->m_MainColor, c.floor) << c.what;
        EXPECT_EQ(day.m_Tags[1]->m_MainColor, c.wall) << c.what;
        EXPECT_EQ(day.m_Lighting.m_TopColor, c.top) << c.what;
        EXPECT_EQ(day.m_Lighting.m_BottomColor, c.bottom) << c.what;
        EXPECT_EQ(registry.m_Themes[1]->m_Tags[0]->m_MainColor, c.nightFloor) << c.what;
        // Compares the whole list, so the wording, the number and the order of the messages all
        // count.
        EXPECT_EQ(report.problems, c.problems) << c.what;
    }
}
