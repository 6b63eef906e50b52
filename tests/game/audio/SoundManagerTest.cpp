/*
 * Builds a SoundManager with its audio sources in an in-memory world and checks what reaches them:
 * recorded events, mute flags, the current clip, play state, and the play count kept on each
 * Sound. Tests call Make and then step the world once, because the stored switches have been
 * applied by the end of that first frame. Time advances only through Step, so slot releases and
 * music positions follow from the number of 0.1 s steps taken.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/Audio.h"
#include "engine/Preferences.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::Sound;
using ZPEngine::Scripts::Managers::SoundManager;
using State = SoundManager::PlayingState;

namespace {

AudioClipRef Clip(const char* name, float length) {
    return AudioClipRef(std::make_shared<AudioClip>(name, length));
}

// Keeps the order of the event log, so index n is the n-th accepted play. A refused play leaves no
// entry and shows up as a shorter list.
std::vector<float> OneShotVolumes(const AudioSource& source) {
    std::vector<float> out;
    for (const AudioEvent& e : source.Events())
        if (e.kind == AudioEventKind::OneShot) out.push_back(e.volumeScale);
    return out;
}

size_t Count(const AudioSource& source, AudioEventKind kind) {
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const AudioEvent& e : source.Events()) n += e.kind == kind;
    return n;
}

// Members are built in this order and destroyed in reverse, so the data folder outlives the world.
// The raw pointers own nothing: they refer to components held by whichever world Make was last
// given.
struct SoundTest : ::testing::Test {
    testsupport::TempDataFolder data;
    World world;
    SoundManager* manager = nullptr;
    AudioSource* bgm = nullptr;
    AudioSource* sfx = nullptr;
    AudioSource* special = nullptr;

    void SetUp() override { world.MakeCurrent(); }
    // The manager with its three sources (the special one when asked), before its first frame.
    void Make(bool withSpecial = true) { Make(world, withSpecial); }
    void Make(World& w, bool withSpecial) {
        GameObject& root = w.CreateObject("Sound");
        auto source = [&](const char* name) {
            auto& s = w.CreateObject(name, &root.transform()).AddComponent<AudioSource>();
            // Keeps a source from starting by itself, so the events a test reads come from the
            // manager's calls.
            s.playOnAwake = false;
            return &s;
        };
        bgm = source("Bgm");
        sfx = source("Sfx");
        special = withSpecial ? source("Special") : nullptr;
        manager = &root.AddComponent<SoundManager>();
        // The sources are wired after the component is added but before any Step, so they are in
        // place when the manager's first frame runs.
        manager->BgmSource = bgm;
        manager->SfxSource = sfx;
        manager->SpecialSfxSource = special;
        manager->Coin.Clip = Clip("Coin", 1.0f);
        manager->Background.Clip = Clip("Theme", 10.0f);
    }
};

}  // namespace

// The n-th play in a frame gets the maximum volume divided by n, down to 1/7. The eighth call adds
// no event and no count, and it does not spill over to the special source.
TEST_F(SoundTest, EightPlaysOfOneSoundInOneFrameGiveSevenFallingVolumesAndOneRefusal) {
    Make();
    world.Step(0.1f);
    for (int i = 0; i < 8; ++i) manager->PlaySound(manager->Coin, false, true, 1.0f);
    EXPECT_EQ(OneShotVolumes(*sfx),
              (std::vector<float>{1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7}));
    EXPECT_EQ(manager->Coin.SimultaneousPlayCount, 7);
    EXPECT_EQ(special->oneShotCount(), 0u);
    // The slots come back 0.7 clip lengths later, not at the clip's end.
    for (int i = 0; i < 6; ++i) world.Step(0.1f);
    // Six steps make 0.6 s, short of the 0.7 s wait of a one-second clip. The seventh step reaches
    // it, and all seven slots come back together because they were taken in the same frame.
    EXPECT_EQ(manager->Coin.SimultaneousPlayCount, 7);
    world.Step(0.1f);
    EXPECT_EQ(manager->Coin.SimultaneousPlayCount, 0);
    manager->PlaySound(manager->Coin, false, true, 1.0f);
    EXPECT_EQ(OneShotVolumes(*sfx).back(), 1.0f);
}

// Entries 0 to 2 are the scaled plays: 0.6, 0.6/2 and 0.6/3. Entries 3 to 5 come from the Sound
// played without scaling and stay at 0.8, though its count rises too. Entry 6 is the Sound with
// the negative count.
TEST_F(SoundTest, VolumesScaleFromTheMaximumAndOnlyWhenAsked) {
    Make();
    world.Step(0.1f);
    for (int i = 0; i < 3; ++i) manager->PlaySound(manager->Coin, false, true, 0.6f);
    Sound flat(Clip("Tick", 0.5f));
    for (int i = 0; i < 3; ++i) manager->PlaySound(flat, false, false, 0.8f);
    // A count below zero (set from outside) plays at the maximum.
    Sound odd(Clip("Odd", 0.5f));
    odd.SimultaneousPlayCount = -3;
    manager->PlaySound(odd, false, true, 0.9f);
    const std::vector<float> volumes = OneShotVolumes(*sfx);
    ASSERT_EQ(volumes.size(), 7u);
    EXPECT_FLOAT_EQ(volumes[0], 0.6f);
    EXPECT_FLOAT_EQ(volumes[1], 0.3f);
    EXPECT_FLOAT_EQ(volumes[2], 0.2f);
    EXPECT_EQ((std::vector<float>(volumes.begin() + 3, volumes.begin() + 6)), std::vector<float>(3, 0.8f));
    EXPECT_FLOAT_EQ(volumes[6], 0.9f);
    // The play still raises the count by one, from -3 to -2. No step has run since, so no slot has
    // been given back.
    EXPECT_EQ(odd.SimultaneousPlayCount, -2);
}

TEST_F(SoundTest, PlayingAClipMakesANewSoundEachTimeSoThereIsNoCap) {
    Make();
    world.Step(0.1f);
    // Twelve plays go past the cap of seven. Each has a count of its own, so all play at full
    // volume and the count of Coin stays 0.
    for (int i = 0; i < 12; ++i) manager->PlaySound(manager->Coin.Clip);
    EXPECT_EQ(OneShotVolumes(*sfx), std::vector<float>(12, 1.0f));
    EXPECT_EQ(manager->Coin.SimultaneousPlayCount, 0);
    for (int i = 0; i < 10; ++i) world.Step(0.1f);  // the routines end cleanly with their own Sounds
}

TEST_F(SoundTest, SpecialSoundsUseTheSpecialSourceWhenThereIsOne) {
    Make();
    world.Step(0.1f);
    manager->PlaySound(manager->Coin, true, true, 1.0f);
    EXPECT_EQ(special->oneShotCount(), 1u);
    EXPECT_EQ(sfx->oneShotCount(), 0u);
}

TEST_F(SoundTest, WithoutASpecialSourceSpecialSoundsUseTheEffectsSource) {
    Make(false);
    world.Step(0.1f);
    manager->PlaySound(manager->Coin, true, true, 1.0f);
    EXPECT_EQ(sfx->oneShotCount(), 1u);
    // Switching sound off must also work while the special source is null.
    manager->SetSoundOn(false);
    EXPECT_TRUE(sfx->mute);
}

// Zero means off; a missing value or any other number in the table means on. The first frame
// normalises what is stored, so 5 and -1 both come back as 1.
TEST_F(SoundTest, TheStoredSwitchesAreAppliedAndWrittenBackBeforeTheFirstFrame) {
    struct Case {
        const char* what;
        std::optional<int> music, sound;
        bool musicMuted, soundMuted;
        int musicAfter, soundAfter;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false, false, 1, 1},
        {"music stored as 5", 5, std::nullopt, false, false, 1, 1},
        {"both off", 0, 0, true, true, 0, 0},
        {"only sound off", 1, 0, false, true, 1, 0},
        {"sound stored as -1", 0, -1, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        // Clears the previous round's values, so an empty optional really leaves its key missing.
        Preferences::DeleteAll();
        if (c.music) Preferences::SetInt("MusicPreference", *c.music);
        if (c.sound) Preferences::SetInt("SoundPreference", *c.sound);
        World w;
        w.MakeCurrent();
        // Points the fixture's pointers at objects in this round's world. They dangle once the
        // round ends, so nothing may read them after the loop.
        Make(w, true);
        w.Step(0.1f);
        EXPECT_EQ(bgm->mute, c.musicMuted) << c.what;
        EXPECT_EQ(sfx->mute, c.soundMuted) << c.what;
        EXPECT_EQ(special->mute, c.soundMuted) << c.what;
        // Written at once, to the file too.
        Preferences::Reload();
        // The default of -7 cannot be confused with a written 0 or 1, so a key that was never
        // saved fails the check.
        EXPECT_EQ(Preferences::GetInt("MusicPreference", -7), c.musicAfter) << c.what;
        EXPECT_EQ(Preferences::GetInt("SoundPreference", -7), c.soundAfter) << c.what;
    }
    // The last round's world is gone by now, so the fixture's own world is made current again
    // before teardown.
    world.MakeCurrent();
}

TEST_F(SoundTest, MusicFollowsItsStateTable) {
    Make();
    world.Step(0.1f);
    // Resume and pause do nothing while stopped.
    manager->ResumeMusic();
    manager->PauseMusic();
    EXPECT_EQ(manager->MusicState(), State::Stopped);
    EXPECT_TRUE(bgm->Events().empty());

    manager->PlayMusic(manager->Background, true);
    EXPECT_EQ(manager->MusicState(), State::Playing);
    EXPECT_EQ(bgm->clip.get(), manager->Background.Clip.get());
    EXPECT_TRUE(bgm->loop);
    EXPECT_TRUE(bgm->isPlaying());
    manager->ResumeMusic();  // while playing: nothing
    // State alone would not reveal a redundant call to the source, so the events are counted as
    // well.
    EXPECT_EQ(Count(*bgm, AudioEventKind::UnPause), 0u);
    manager->PauseMusic();
    EXPECT_EQ(manager->MusicState(), State::Paused);
    EXPECT_TRUE(bgm->isPaused());
    manager->PauseMusic();  // while paused: nothing
    EXPECT_EQ(Count(*bgm, AudioEventKind::Pause), 1u);
    manager->ResumeMusic();
    EXPECT_EQ(manager->MusicState(), State::Playing);
    manager->StopMusic();
    EXPECT_EQ(manager->MusicState(), State::Stopped);
    EXPECT_FALSE(bgm->isPlaying());
    // Stop works from any state, a pause included.
    manager->PlayMusic(manager->Background, false);
    EXPECT_FALSE(bgm->loop);
    manager->PauseMusic();
    manager->StopMusic();
    EXPECT_EQ(manager->MusicState(), State::Stopped);
    EXPECT_FALSE(bgm->isPaused());
    // One stop came from playing and one from a pause. Starting the music adds no stop event of
    // its own.
    EXPECT_EQ(Count(*bgm, AudioEventKind::Stop), 2u);
}

TEST_F(SoundTest, TogglingMusicTwiceWhilePlayingMutesAndPausesThenResumesWhereItStopped) {
    Make();
    world.Step(0.1f);
    manager->PlayMusic(manager->Background, true);
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    manager->ToggleMusic();
    EXPECT_TRUE(manager->IsMusicOff());
    EXPECT_TRUE(bgm->mute);
    EXPECT_EQ(manager->MusicState(), State::Paused);
    const float at = bgm->time();
    // Ten steps of 0.1 s; the tolerance absorbs the rounding of the repeated additions.
    EXPECT_NEAR(at, 1.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    manager->ToggleMusic();
    EXPECT_FALSE(manager->IsMusicOff());
    EXPECT_FALSE(bgm->mute);
    EXPECT_EQ(manager->MusicState(), State::Playing);
    // The second that passed while paused must not count towards the position.
    EXPECT_FLOAT_EQ(bgm->time(), at);
    // Switching off while stopped only mutes; switching on again does not start anything.
    manager->StopMusic();
    manager->ToggleMusic();
    manager->ToggleMusic();
    EXPECT_EQ(manager->MusicState(), State::Stopped);
    EXPECT_FALSE(bgm->mute);
}

TEST_F(SoundTest, ToggleSoundFlipsTheSwitchOnBothEffectSources) {
    Make();
    world.Step(0.1f);
    manager->ToggleSound();
    EXPECT_TRUE(manager->IsSoundOff());
    EXPECT_TRUE(sfx->mute);
    EXPECT_TRUE(special->mute);
    // The switch is stored on each toggle, as 0 for off and 1 for on.
    EXPECT_EQ(Preferences::GetInt("SoundPreference", -7), 0);
    manager->ToggleSound();
    EXPECT_FALSE(manager->IsSoundOff());
    EXPECT_FALSE(special->mute);
    EXPECT_EQ(Preferences::GetInt("SoundPreference", -7), 1);
}

TEST_F(SoundTest, APlayOutlivedByItsSoundOrByItsManagerLeavesMemoryAlone) {
    Make();
    world.Step(0.1f);
    auto gone = std::make_unique<Sound>(Clip("Gone", 1.0f));
    manager->PlaySound(*gone, false, true, 1.0f);
    gone.reset();
    // One second goes past the 0.7 s mark at which the slot would be given back to a Sound that no
    // longer exists.
    for (int i = 0; i < 10; ++i) world.Step(0.1f);

    // A manager destroyed while its plays wait leaves their counts raised.
    Sound kept(Clip("Kept", 1.0f));
    manager->PlaySound(kept, false, true, 1.0f);
    // The manager pointer is invalid from here on; only the local Sound is read afterwards.
    world.DestroyImmediate(manager->gameObject());
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    EXPECT_EQ(kept.SimultaneousPlayCount, 1);
}
