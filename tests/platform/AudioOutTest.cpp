// Sound through a real OpenAL device (OpenAL Soft's null backend, which mixes without a sound card):
// one-shots overlap on voices of their own, a looping source keeps its voice, pause and the
// application pause silence them, and a source that goes away takes its voice along.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "platform/AudioOut.h"

namespace {

class AudioOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        world_.MakeCurrent();
        std::string why;
        if (!audio_.Open(why)) GTEST_SKIP() << "OpenAL has no device here: " << why;
    }
    engine::AudioSource& Source(const std::string& clip, bool loop) {
        auto& go = world_.CreateObject("Speaker");
        auto& s = go.AddComponent<engine::AudioSource>();
        s.playOnAwake = false;
        s.loop = loop;
        s.clip = Clip(clip);
        return s;
    }
    // Clips as the assets give them: each names the recipe that makes its sound.
    static engine::AudioClipRef Clip(const std::string& name) {
        static const std::map<std::string, std::string> recipes{
            {"Music", "tune"}, {"Theme", "tune"}, {"Coin", "coin"}, {"Pop", "pop"}};
        auto clip = std::make_shared<engine::AudioClip>(name);
        clip->SetRecipe(recipes.at(name));
        return clip;
    }
    engine::World world_;
    platform::AudioOut audio_;
};

TEST_F(AudioOutTest, OneShotsOverlapAndTheSourceKeepsItsOwnVoice) {
    engine::AudioSource& music = Source("Music", true);
    music.Play();
    EXPECT_EQ(audio_.PlayingVoices(), 1);
    engine::AudioClipRef coin = Clip("Coin");
    music.PlayOneShot(coin);
    music.PlayOneShot(coin, 0.5f);
    EXPECT_EQ(audio_.PlayingVoices(), 3);
    // Clips are made once, whatever plays them.
    EXPECT_EQ(audio_.BufferCount(), 2u);

    music.Pause();
    EXPECT_EQ(audio_.PlayingVoices(), 2);
    music.UnPause();
    EXPECT_EQ(audio_.PlayingVoices(), 3);
}

TEST_F(AudioOutTest, TheApplicationPauseSilencesEverythingAndResumesIt) {
    engine::AudioSource& music = Source("Music", true);
    music.Play();
    music.PlayOneShot(Clip("Coin"));
    ASSERT_EQ(audio_.PlayingVoices(), 2);
    audio_.SetPaused(true);
    EXPECT_EQ(audio_.PlayingVoices(), 0);
    // What is asked for during the pause waits for the resume.
    Source("Pop", false).Play();
    EXPECT_EQ(audio_.PlayingVoices(), 0);
    audio_.SetPaused(false);
    EXPECT_EQ(audio_.PlayingVoices(), 3);
}

TEST_F(AudioOutTest, StoppedAndVanishedSourcesFallSilent) {
    engine::AudioSource& music = Source("Music", true);
    music.Play();
    engine::AudioSource& other = Source("Theme", true);
    other.Play();
    ASSERT_EQ(audio_.PlayingVoices(), 2);
    music.Stop();
    EXPECT_EQ(audio_.PlayingVoices(), 1);
    world_.DestroyImmediate(other.gameObject());
    audio_.Update(world_);
    EXPECT_EQ(audio_.PlayingVoices(), 0);
}

}  // namespace
