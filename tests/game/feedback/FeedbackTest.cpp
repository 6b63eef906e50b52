// The feeding scene's own sounds, switches and first-minute hint, played headless on the real scene:
// the sources record what they were asked to play, the preferences keep the switches and the hint's
// progress across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Haptics.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/economy/EnhancementsController.h"
#include "game/feedback/FeedbackSounds.h"
#include "game/feedback/FirstMinuteHint.h"
#include "game/feedback/Settings.h"
#include "support/ProcessState.h"
#include "support/SceneLookup.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::SoundManager;
using Hint = feedback::FirstMinuteHint;

namespace {

// Runs every test on the real feeding scene, with a data folder that lasts as long as the test.
// Preferences written in one run are therefore met by the next Restart() of the same test. Objects
// are looked up by their scene path, so renaming one in the scene breaks the tests that name it.
class FeedbackScene : public ::testing::Test {
protected:
    testsupport::AssetsRoot root;  // put back after each test
    void SetUp() override {
        // The root is set before Restart(), which loads the scene and with it whatever assets the
        // scene names.
        Resources::SetRoot(MUNCH_ASSETS_DIR);
        Restart();
    }
    void TearDown() override { world_.reset(); }
    // A new run of the game in the same data folder.
    void Restart() {
        // The old world is destroyed before the new one is built. A plain assignment would
        // construct the second world while the first still existed. References and pointers into
        // the old scene end here, so a test must look them up again after a restart.
        world_.reset();
        // Reloaded before the scene loads, so that components starting up read what the previous
        // run stored.
        Preferences::Reload();
        world_ = std::make_unique<World>();
        world_->MakeCurrent();
        world_->LoadScene(std::string(MUNCH_ASSETS_DIR) + "/scenes/Feeding.json");
        Step();
    }
    // Time advances only by these fixed frames of a sixtieth of a second, so waits don't depend on
    // the speed of the machine.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->Step(1.0f / 60.0f);
    }
    // Rounds to the nearest whole frame: 1.5 seconds gives 90.5, cut to 90 frames. Without the
    // added half, a product just below a whole number would lose a frame.
    void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
    template <class T>
    T& Get(const std::string& path) {
        return testsupport::FindComponent<T>(*world_, path);
    }
    // A player's press: only a shown, interactable button does anything.
    bool Press(const std::string& path) {
        // The result is taken first, then one frame runs, so a caller sees the scene after it has
        // had a frame to react. The frame runs even when the press was refused.
        bool pressed = Get<Button>(path).Press();
        Step();
        return pressed;
    }
    SoundManager& sound() { return *SoundManager::Instance(); }
    EnhancementsController& ledger() { return Get<EnhancementsController>("Game/Ledger"); }
    // The clips the effects source was asked to play since the last look, in order.
    std::vector<std::string> Played() {
        // Only one-shots are returned, but the whole event list is cleared. A bare call to
        // Played() is thus how a test discards earlier sounds before the action it wants to
        // measure.
        std::vector<std::string> out;
        AudioSource& sfx = *sound().SfxSource;
        for (const AudioEvent& e : sfx.Events())
            if (e.kind == AudioEventKind::OneShot) out.push_back(e.clip);
        sfx.ClearEvents();
        return out;
    }
    static int Count(const std::vector<std::string>& played, const std::string& clip) {
        return static_cast<int>(std::count(played.begin(), played.end(), clip));
    }

    // Declared before world_, so the folder and the log capture outlive the world when the fixture
    // is destroyed.
    testsupport::TempDataFolder data_;
    LogCapture quiet_;
    std::unique_ptr<World> world_;
};

TEST_F(FeedbackScene, TheSceneStartsItsTuneThroughTheManagerAndTheSwitchPausesIt) {
    ASSERT_TRUE(sound().BgmSource);
    AudioSource& music = *sound().BgmSource;
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Playing);
    ASSERT_TRUE(music.clip);
    EXPECT_EQ(music.clip.name(), "FeedingMusic");
    EXPECT_TRUE(music.loop);
    EXPECT_TRUE(music.isPlaying());
    // Every clip the scene plays has its length from its asset, so the manager's slot wait works.
    EXPECT_GT(music.clip->length(), 10.0f);

    // The position is noted after one second and compared after another second spent paused. Had
    // the tune kept running, it would be about 1 second ahead, far beyond the 0.05 tolerance. With
    // a clip longer than 10 seconds, it can't have looped meanwhile.
    Seconds(1);
    float at = music.time();
    sound().ToggleMusic();
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Paused);
    EXPECT_TRUE(music.mute);
    EXPECT_TRUE(music.isPaused());
    Seconds(1);
    sound().ToggleMusic();
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Playing);
    EXPECT_FALSE(music.mute);
    EXPECT_NEAR(music.time(), at, 0.05f);  // resumed where it stopped
}

TEST_F(FeedbackScene, MusicSwitchedOffInAnEarlierRunWaitsPausedAndStartsWhenSwitchedOn) {
    Preferences::SetInt("MusicPreference", 0);
    // Saved to the folder because Restart() reloads the preferences before it builds the new
    // scene.
    Preferences::Save();
    Restart();
    AudioSource& music = *sound().BgmSource;
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Paused);
    EXPECT_TRUE(music.mute);
    EXPECT_FALSE(music.isPlaying());
    // The gear comes first: the music switch sits in the panel, and a button that isn't shown
    // refuses the press.
    ASSERT_TRUE(Press("Canvas/Settings/Gear"));
    ASSERT_TRUE(Press("Canvas/Settings/Panel/Music"));
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Playing);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(music.mute);
}

TEST_F(FeedbackScene, EachThingThePlayerDoesIsHeardOnceItHasHappened) {
    // Enough money for both purchases in the table below, which draw on this one balance.
    ledger().TotalMoney = 1000;
    Step();
    Played();
    struct Case {
        const char* what;
        const char* button;
        const char* clip;
    } cases[] = {
        {"a tap on the food", "Canvas/Hud/ClickButton", "FoodTap"},
        {"opening the upgrades", "Canvas/Loadout/StartZone/StartButton", "ButtonPress"},
        {"an upgrade bought", "Canvas/Loadout/UpgradeMarket/Income/Buy", "UpgradeBought"},
        {"a food bought", "Canvas/Hud/QuickShop/Buy", "FoodBought"},
        {"the settings opened", "Canvas/Settings/Gear", "ButtonPress"},
    };
    // The cases share one scene and run in table order: the upgrades have to be opened before the
    // Income button can be pressed. Played() empties the list after each press, so each count
    // belongs to its own case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Press(c.button));
        std::vector<std::string> played = Played();
        EXPECT_EQ(Count(played, c.clip), 1) << ::testing::PrintToString(played);
    }
    // The earlier food made active again from the bag.
    ASSERT_TRUE(Press("Canvas/Hud/BagButton"));
    EXPECT_EQ(Count(Played(), "ButtonPress"), 1);
    // The button is searched for by name, since the bag can hold several and only a shown,
    // interactable one will do. The flag stops the search after the first successful press, which
    // is why exactly one sound is expected afterwards.
    bool activated = false;
    for (GameObject* root : world_->Roots())
        for (Button* b : root->GetComponentsInChildren<Button>())
            if (!activated && b->gameObject().name() == "Activate" && b->gameObject().activeInHierarchy() &&
                b->interactable) {
                activated = b->Press();
                Step();
            }
    ASSERT_TRUE(activated);
    EXPECT_EQ(Count(Played(), "FoodActivated"), 1);

    // A sale of the weight eaten so far.
    ledger().PlayerWeight = 5;
    Seconds(1.5);  // past the sale lock
    // Drops whatever the scene played by itself during the wait.
    Played();
    ASSERT_TRUE(Press("Canvas/Hud/Sell"));
    EXPECT_EQ(Count(Played(), "Sale"), 1);
}

TEST_F(FeedbackScene, WhatDidNotHappenMakesNoSound) {
    // No money: the upgrade cannot be bought; nothing to sell: the sale sells nothing.
    ledger().TotalMoney = 0;
    ledger().PlayerWeight = 0;
    Step();
    ASSERT_TRUE(Press("Canvas/Loadout/StartZone/StartButton"));
    Played();
    // The results of these two presses are ignored on purpose: whether the button refuses or the
    // purchase fails, the test asks only that no success sound is heard.
    Press("Canvas/Loadout/UpgradeMarket/Income/Buy");
    Press("Canvas/Hud/Sell");
    std::vector<std::string> played = Played();
    EXPECT_EQ(Count(played, "UpgradeBought"), 0);
    EXPECT_EQ(Count(played, "Sale"), 0);
}

TEST_F(FeedbackScene, BitesAndBallCreditsAreHeardAndManyCreditsStayCapped) {
    Played();
    // 720 frames without a player's press. The counts below are lower bounds, so small changes to
    // the scene's timing don't break them.
    Seconds(12);
    std::vector<std::string> played = Played();
    EXPECT_GE(Count(played, "Bite"), 3) << ::testing::PrintToString(played);
    EXPECT_GE(Count(played, "BallCredit"), 1) << ::testing::PrintToString(played);
    // A credit is soft beside the others.
    for (const AudioEvent& e : sound().SfxSource->Events())
        if (e.clip == "BallCredit") {
            EXPECT_LE(e.volumeScale, 0.4f);
        }

    // A burst of credits: the cue's one Sound holds the manager's cap.
    auto& credit = Get<feedback::SoundCue>("Feedback/Credit");
    // Waits up to 60 frames for the cue's count to reach zero, so that the burst starts with all
    // slots free.
    for (int i = 0; i < 60 && credit.Sound.SimultaneousPlayCount > 0; ++i) Step();
    Played();
    // No frame runs between these 20 calls, so no slot can come back during the burst. The exact
    // count holds only while the manager's cap is 20 or less.
    for (int i = 0; i < 20; ++i) credit.Play();
    EXPECT_EQ(Count(Played(), "BallCredit"), sound().MaxSimultaneousSounds);
    // The slots come back 0.7 clip lengths later: the clip's length comes from its asset.
    Seconds(0.7 * credit.Sound.Clip->length() + 0.05);
    Played();
    // No frame runs between the two calls to Played(), so the sound counted below comes from this
    // call and not from the scene.
    credit.Play();
    EXPECT_GE(Count(Played(), "BallCredit"), 1);
}

TEST_F(FeedbackScene, TheSwitchesAreKeptAcrossARestart) {
    EXPECT_EQ(Get<TextLabel>("Canvas/Settings/Panel/Music/Label").text(), "MUSIC ON");
    ASSERT_TRUE(Press("Canvas/Settings/Gear"));
    for (const char* name : {"Music", "Sound", "Vibration"})
        ASSERT_TRUE(Press(std::string("Canvas/Settings/Panel/") + name)) << name;
    Step();
    // The fallback of -1 tells a missing entry from a stored 0, so these lines prove that the
    // switch was really written.
    EXPECT_EQ(Preferences::GetInt("MusicPreference", -1), 0);
    EXPECT_EQ(Preferences::GetInt("SoundPreference", -1), 0);
    EXPECT_EQ(Preferences::GetInt("VibrationPreference", -1), 0);

    Restart();
    ASSERT_TRUE(Press("Canvas/Settings/Gear"));
    EXPECT_EQ(Get<TextLabel>("Canvas/Settings/Panel/Music/Label").text(), "MUSIC OFF");
    EXPECT_EQ(Get<TextLabel>("Canvas/Settings/Panel/Sound/Label").text(), "SOUND OFF");
    EXPECT_EQ(Get<TextLabel>("Canvas/Settings/Panel/Vibration/Label").text(), "VIBRATION OFF");
    EXPECT_TRUE(sound().BgmSource->mute);
    EXPECT_TRUE(sound().SfxSource->mute);
    EXPECT_EQ(sound().MusicState(), SoundManager::PlayingState::Paused);
}

TEST_F(FeedbackScene, ATapPulsesOnlyWithVibrationOn) {
    // On by default, without a stored entry.
    EXPECT_FALSE(Preferences::HasKey("VibrationPreference"));
    // Compared with a starting value because the counter belongs to Haptics, not to the world, and
    // may already have counted pulses.
    int before = Haptics::PulseCount();
    ASSERT_TRUE(Press("Canvas/Hud/ClickButton"));
    EXPECT_EQ(Haptics::PulseCount(), before + 1);
    feedback::Vibration::SetVibrationOn(false);
    ASSERT_TRUE(Press("Canvas/Hud/ClickButton"));
    EXPECT_EQ(Haptics::PulseCount(), before + 1);
}

TEST_F(FeedbackScene, TheHintPointsAtTheFoodThenAtSellUntilEachIsDoneOnce) {
    // This and the four lookups below point into the first world and must not be used after the
    // Restart() further down. That is why the later checks look everything up again.
    auto& hint = Get<Hint>("Canvas/Hint");
    GameObject& bubble = *world_->Find("Canvas/Hint/Bubble");
    auto* food = &Get<RectTransform>("Canvas/Hud/ClickButton");
    auto* sell = &Get<RectTransform>("Canvas/Hud/Sell");
    auto& text = Get<TextLabel>("Canvas/Hint/Bubble/Label");

    EXPECT_TRUE(bubble.activeSelf());
    EXPECT_EQ(hint.Target(), food);
    EXPECT_EQ(text.text(), "TAP THE FOOD!");
    // Above the food button, not over it.
    EXPECT_GT(bubble.transform().Position().y, food->transform().Position().y);

    for (int i = 0; i < hint.TapsToLearn; ++i) ASSERT_TRUE(Press("Canvas/Hud/ClickButton"));
    // Nothing to sell yet: no hint.
    ledger().PlayerWeight = 0;
    Step(2);
    EXPECT_FALSE(bubble.activeSelf());
    ledger().PlayerWeight = 3;
    Step(2);
    EXPECT_TRUE(bubble.activeSelf());
    EXPECT_EQ(hint.Target(), sell);
    EXPECT_EQ(text.text(), "SELL YOUR WEIGHT!");

    // Still there after a restart before the first sale.
    Restart();
    ledger().PlayerWeight = 3;
    Seconds(1.5);
    EXPECT_EQ(Get<Hint>("Canvas/Hint").Target(), &Get<RectTransform>("Canvas/Hud/Sell"));
    ASSERT_TRUE(Press("Canvas/Hud/Sell"));
    Step(2);
    EXPECT_EQ(Get<Hint>("Canvas/Hint").Current(), Hint::Step::Done);
    EXPECT_FALSE(world_->Find("Canvas/Hint/Bubble")->activeSelf());

    // A third run, again with weight to sell. The hint stays hidden only because its finished
    // state was kept across the restart.
    Restart();
    ledger().PlayerWeight = 3;
    Step(2);
    EXPECT_FALSE(world_->Find("Canvas/Hint/Bubble")->activeSelf());
    EXPECT_FALSE(world_->Find("Canvas/Hint/Pointer")->activeSelf());
}

TEST_F(FeedbackScene, TheHintWaitsWhileTheBagIsOpenOverIt) {
    GameObject& bubble = *world_->Find("Canvas/Hint/Bubble");
    ASSERT_TRUE(bubble.activeSelf());
    ASSERT_TRUE(Press("Canvas/Hud/BagButton"));
    Step(2);
    // Makes sure the bag is really on screen; otherwise a hidden bubble would prove nothing about
    // the bag.
    ASSERT_TRUE(world_->Find("Canvas/Hud/ShopPanel")->activeInHierarchy());
    EXPECT_FALSE(bubble.activeSelf());
    EXPECT_FALSE(world_->Find("Canvas/Hint/Pointer")->activeSelf());
    ASSERT_TRUE(Press("Canvas/Hud/ShopPanel/Close"));
    Step(2);
    EXPECT_TRUE(bubble.activeSelf());
    // Opening and closing the bag hides the hint but doesn't move it on to another step.
    EXPECT_EQ(Get<Hint>("Canvas/Hint").Current(), Hint::Step::Tap);
}

TEST_F(FeedbackScene, ASaleBeforeTheTapsAreLearnedStillCounts) {
    ledger().PlayerWeight = 3;
    Seconds(1.5);
    ASSERT_TRUE(Press("Canvas/Hud/Sell"));
    Step(2);
    auto& hint = Get<Hint>("Canvas/Hint");
    // The sale is remembered but doesn't replace the taps. Once they are done, the hint goes
    // straight to Done without asking for a second sale.
    EXPECT_EQ(hint.Current(), Hint::Step::Tap);
    for (int i = 0; i < hint.TapsToLearn; ++i) ASSERT_TRUE(Press("Canvas/Hud/ClickButton"));
    EXPECT_EQ(hint.Current(), Hint::Step::Done);
}

TEST_F(FeedbackScene, APressOutsideTheSettingsClosesThemAndOneOnThemDoesNot) {
    // Fixes the screen size before positions are read, because they are used as pointer
    // coordinates below.
    Input::SetScreenSize({540, 960});
    Step();
    GameObject& panel = *world_->Find("Canvas/Settings/Panel");
    ASSERT_TRUE(Press("Canvas/Settings/Gear"));
    ASSERT_TRUE(panel.activeSelf());
    // Goes through the pointer input instead of Press(), since what matters here is where the
    // press lands. Press and release fall in separate frames.
    auto press = [&](Vector3 at) {
        Input::PointerPress({at.x, at.y});
        Step();
        Input::PointerRelease({at.x, at.y});
        Step();
        Input::EndFrame();
    };
    // The position of a button inside the panel, so the press lands on the settings.
    press(Get<RectTransform>("Canvas/Settings/Panel/Sound").transform().Position());
    EXPECT_TRUE(panel.activeSelf());
    // A point close to a corner of the 540 by 960 screen, away from the panel.
    press({20, 20, 0});
    EXPECT_FALSE(panel.activeSelf());
}

}  // namespace
