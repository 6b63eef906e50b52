/*
 * Checks how the publisher services start when a scene is loaded: one bootstrap object is made or
 * found, it starts the ad SDK if a usable key is configured and the social SDK unless told not to,
 * and both report a few frames later. The tests drive a real World frame by frame and read the
 * outcome from the captured log and from the offline SDKs. Those SDKs and the environment variable
 * are shared by the process, so the fixture and KeyVariable reset them around each test. The last
 * tests cover the key format and the completion of the AppInfo links.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/publisher/AppInfo.h"
#include "game/publisher/Harbeck.h"
#include "game/publisher/PublisherSettings.h"
#include "game/publisher/Sdks.h"
#include "support/TempDir.h"

using namespace engine;
using Harbeck::PublisherSettings;
using ZPEngine::Scripts::Services::AppInfo;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Made up for the tests: 86 characters of the key alphabet.
const std::string kKey = std::string(40, 'a') + "-_" + std::string(20, 'Z') + std::string(24, '7');

// Compared with whole log lines, so any change to the wording of the services' messages must be
// made here as well.
const char* kAdLine = "[Harbeck] OfflineAdMediation initialized";
const char* kSocialLine = "[Harbeck] OfflineSocial SDK initialized";

// Sets or clears the key variable for the test and puts it back afterwards.
class KeyVariable {
public:
    explicit KeyVariable(const std::optional<std::string>& value) {
        // The old value is copied into a string before setenv or unsetenv runs, because the
        // pointer from getenv may no longer be valid after either call.
        if (const char* old = std::getenv(PublisherSettings::KeyVariable)) previous_ = old;
        if (value)
            setenv(PublisherSettings::KeyVariable, value->c_str(), 1);
        else
            unsetenv(PublisherSettings::KeyVariable);
    }
    ~KeyVariable() {
        if (previous_)
            setenv(PublisherSettings::KeyVariable, previous_->c_str(), 1);
        else
            unsetenv(PublisherSettings::KeyVariable);
    }

private:
    // Empty means the variable was not set before, and the destructor then removes it instead of
    // leaving an empty one behind.
    std::optional<std::string> previous_;
};

// Each test gets its own data folder, so a settings file written by one cannot supply a key to
// another. The SDKs are reset on both sides of the test, which also keeps their state from
// reaching tests outside this fixture.
struct HarbeckTest : ::testing::Test {
    testsupport::TempDataFolder data;
    void SetUp() override { ::Harbeck::Sdks::UseOffline(); }
    void TearDown() override { ::Harbeck::Sdks::UseOffline(); }
    // Loads a scene and steps a few frames, capturing the log from the load on.
    void Run(World& world, LogCapture& log, const char* scene = R"({"objects": [{"name": "Level"}]})",
             int frames = 3) {
        // Clearing first leaves out what was logged while the world was built. The default of
        // three frames is enough for both services to report, since they complete after the first
        // one.
        log.Clear();
        world.LoadSceneFromText(scene, "level");
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }
    // Searches inside lines, for text that must not appear anywhere; CountLines below compares
    // whole lines to count exact messages.
    static bool AnyLineContains(const LogCapture& log, const std::string& fragment) {
        for (const LogLine& l : log.Lines())
            if (l.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    static size_t CountLines(const LogCapture& log, const std::string& text) {
        size_t n = 0;
        for (const LogLine& l : log.Lines()) n += l.text == text ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(HarbeckTest, AfterTheFirstSceneLoadOneBootstrapObjectExistsAndSurvivesLoads) {
    KeyVariable key(std::nullopt);
    World world;
    LogCapture log;
    Run(world, log);
    // The scene holds only "Level", so an object of this name can only have been made by the
    // bootstrap.
    GameObject* object = world.Find("Harbeck");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetComponent<::Harbeck::Harbeck>(), nullptr);
    EXPECT_TRUE(object->SurvivesSceneLoad());
    world.LoadSceneFromText(R"({"objects": [{"name": "Next"}]})", "next");
    world.Step(kFrame);
    EXPECT_EQ(world.Find("Harbeck"), object) << "kept, and not made again for the second scene";
}

TEST_F(HarbeckTest, WithAKeyBothServicesReportTheirStartInALaterFrameAndTheKeyIsNeverLogged) {
    KeyVariable key(kKey);
    World world;
    LogCapture log;
    world.LoadSceneFromText(R"({"objects": [{"name": "Level"}]})", "level");
    world.Step(kFrame);  // the start is asked for before the first frame and completes later
    EXPECT_EQ(CountLines(log, kAdLine), 0u);
    EXPECT_EQ(CountLines(log, kSocialLine), 0u);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(CountLines(log, kAdLine), 1u);
    EXPECT_EQ(CountLines(log, kSocialLine), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_FALSE(AnyLineContains(log, kKey));
    // The first 20 characters are looked for as well, so a key that was cut short before logging
    // does not slip past the check for the full one.
    EXPECT_FALSE(AnyLineContains(log, kKey.substr(0, 20)));
    EXPECT_TRUE(::Harbeck::Sdks::Ads().IsInitialized());
    EXPECT_EQ(::Harbeck::Sdks::Social().ActivationCount(), 1) << "the activation is reported on start";
}

TEST_F(HarbeckTest, WithoutAKeyTheAdSdkIsNotStartedAndOneWarningSaysSo) {
    KeyVariable key(std::nullopt);
    World world;
    LogCapture log;
    Run(world, log);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(AnyLineContains(log, "the ad SDK is not started"));
    EXPECT_EQ(CountLines(log, kAdLine), 0u);
    EXPECT_FALSE(::Harbeck::Sdks::Ads().IsInitialized());
    EXPECT_EQ(CountLines(log, kSocialLine), 1u) << "the social SDK starts without it";
}

TEST_F(HarbeckTest, AMalformedKeyIsRefusedWithoutBeingLogged) {
    // 85 characters of the key and one "!" make 86, so the length is right and only the alphabet
    // rule can refuse it.
    std::string bad = kKey.substr(0, 85) + "!";
    KeyVariable key(bad);
    World world;
    LogCapture log;
    Run(world, log);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_FALSE(AnyLineContains(log, bad.substr(0, 20)));
    EXPECT_FALSE(::Harbeck::Sdks::Ads().IsInitialized());
}

TEST_F(HarbeckTest, TheKeyMayComeFromTheSettingsFileAndTheVariableWins) {
    KeyVariable key(std::nullopt);
    { std::ofstream(PublisherSettings::SettingsFilePath()) << R"({"adSdkKey": ")" << kKey << R"("})"; }
    // The stream above is a temporary in its own statement, so the file is closed and complete by
    // the time it is read here.
    EXPECT_EQ(PublisherSettings::AdSdkKey(), kKey);
    {
        // This value has 20 characters and would not pass as a key, yet it is returned as it is:
        // AdSdkKey chooses the source and leaves the form unchecked. At the end of the block the
        // variable is cleared again, so the run below takes its key from the file.
        KeyVariable other("from-the-environment");
        EXPECT_EQ(PublisherSettings::AdSdkKey(), "from-the-environment");
    }
    World world;
    LogCapture log;
    Run(world, log);
    EXPECT_EQ(CountLines(log, kAdLine), 1u);
    EXPECT_FALSE(AnyLineContains(log, kKey));

    std::ofstream(PublisherSettings::SettingsFilePath()) << "not json";
    LogCapture broken;
    EXPECT_EQ(PublisherSettings::AdSdkKey(), std::nullopt);
    EXPECT_EQ(broken.Count(LogLevel::Warning), 1u);
    // The warning must not quote the file, since a file that fails to parse may still contain a
    // key.
    EXPECT_FALSE(AnyLineContains(broken, "not json"));
}

TEST_F(HarbeckTest, ASceneThatHasAnActiveBootstrapObjectGetsNoSecondOne) {
    KeyVariable key(kKey);
    World world;
    LogCapture log;
    // The bootstrap object sits below "Services" here, so the check for an existing one has to go
    // by component and not by a name at the root.
    Run(world, log, R"({"objects": [{"name": "Services", "children": [
        {"name": "Harbeck", "components": [{"type": "Harbeck", "fields": {"_alsoInitializeSocialSdk": false}}]}]}]})");
    EXPECT_EQ(world.FindObjectsOfType<::Harbeck::Harbeck>().size(), 1u);
    EXPECT_EQ(world.Find("Harbeck"), nullptr) << "none made at the root";
    EXPECT_EQ(CountLines(log, kAdLine), 1u);
    EXPECT_EQ(CountLines(log, kSocialLine), 0u) << "the scene's object says no social SDK";
}

TEST_F(HarbeckTest, AnInactiveBootstrapObjectInTheSceneDoesNotCount) {
    KeyVariable key(std::nullopt);
    World world;
    LogCapture log;
    Run(world, log, R"({"objects": [{"name": "Harbeck", "active": false,
        "components": [{"type": "Harbeck"}]}]})");
    // Passing true includes inactive objects: the one from the scene and the one the bootstrap
    // made beside it. Only the active one starts the services, hence a single social line.
    auto all = world.FindObjectsOfType<::Harbeck::Harbeck>(true);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(CountLines(log, kSocialLine), 1u);
}

TEST_F(HarbeckTest, ADuplicateWarnsAndGoesAwayWithoutStartingAnything) {
    KeyVariable key(kKey);
    World world;
    LogCapture log;
    Run(world, log);
    GameObject& extra = world.CreateObject("Extra");
    // The Ref turns false once the object is destroyed. The plain reference `extra` must not be
    // used after the steps below.
    Ref<GameObject> ref(&extra);
    extra.AddComponent<::Harbeck::Harbeck>();
    // The warning is there before any frame has run, so the duplicate is noticed while the
    // component is being added. With a valid key set there is no other warning to expect.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{"Instance of Harbeck already exists!"}));
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(CountLines(log, kAdLine), 1u);
    EXPECT_EQ(CountLines(log, kSocialLine), 1u);
}

// The SDKs are not reset between the two rounds, so the second World has to bring about a new
// start by itself. If the started state carried over, its log would hold no start lines.
TEST_F(HarbeckTest, EachRunStartsTheServicesAfresh) {
    KeyVariable key(kKey);
    for (int run = 0; run < 2; ++run) {
        World world;
        LogCapture log;
        Run(world, log);
        EXPECT_EQ(CountLines(log, kAdLine), 1u) << "run " << run;
        EXPECT_EQ(CountLines(log, kSocialLine), 1u) << "run " << run;
    }
}

TEST(PublisherSettings, KeysAreEightySixLettersDigitsDashesOrUnderscores) {
    EXPECT_TRUE(PublisherSettings::IsWellFormedKey(kKey));
    // The lengths tried are 85 and 87, then 85 plus a space, which is 86 again and fails on the
    // character alone.
    EXPECT_FALSE(PublisherSettings::IsWellFormedKey(kKey.substr(1)));
    EXPECT_FALSE(PublisherSettings::IsWellFormedKey(kKey + "a"));
    EXPECT_FALSE(PublisherSettings::IsWellFormedKey(kKey.substr(1) + " "));
    EXPECT_FALSE(PublisherSettings::IsWellFormedKey(""));
}

TEST(AppInfo, TheLinksAreCompletedBeforeTheFirstFrame) {
    testsupport::TempDataFolder data;
    World world;
    world.LoadSceneFromText(R"({"objects": [{"name": "App", "components": [{"type": "AppInfo", "fields": {
        "AppStoreId": "123", "PlayStoreBundleId": "org.munch", "SocialPageId": "munchpage",
        "TwitterName": "munch", "TwitterBaseLink": "https://micro.example/"}}]}]})",
                            "app");
    // The instance can be reached right after the load, before a frame has run, which lets the
    // test see the fields as the scene gave them.
    AppInfo* info = AppInfo::Instance();
    EXPECT_EQ(info->TwitterBaseLink, "https://micro.example/") << "prefixes only before the first frame";
    world.Step(kFrame);
    EXPECT_EQ(info->AppStoreBaseLink, "itms-apps://itunes.apple.com/app/id123");
    EXPECT_EQ(info->PlayStoreBaseLink, "market://details?id=org.munch");
    EXPECT_EQ(info->AppstoreShareLink, "https://apps.apple.com/app/id123");
    EXPECT_EQ(info->PlaystoreShareLink, "https://play.google.com/store/apps/details?id=org.munch");
    EXPECT_EQ(info->SocialPageBaseLink, "https://www.facebook.com/munchpage");
    EXPECT_EQ(info->TwitterBaseLink, "https://micro.example/munch");
    // The scene does not set this field, so it keeps its default.
    EXPECT_EQ(info->AppName, "[YOUR_APP_NAME]");
    world.Step(kFrame);
    // Completion appends to the field in place. If it ran again in the second frame, the name
    // would stand twice at the end.
    EXPECT_EQ(info->TwitterBaseLink, "https://micro.example/munch") << "completed once";
}
