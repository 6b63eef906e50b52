/*
 * Drives one AudioSource inside a private World and checks the state it reports, the events it
 * records and the clips it loads. The playback position moves with world.Step and not with real
 * time, so an expected position is the sum of the steps taken since Play, scaled by pitch. Control
 * goes from a call such as Play or Pause to a recorded AudioEvent, which the tests read back from
 * the source or through the static listener. That listener and the resource root outlive a single
 * test, so the fixture resets both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Source is a plain pointer to a component living in world, so it is good only while that object
// exists.
struct AudioTest : ::testing::Test {
    testsupport::AssetsRoot root;  // put back after each test
    void SetUp() override {
        // The clip is assigned after the component is added. PlayOnAwake defaults to true, so a
        // clip present earlier could start playing before the test body; as it is, tests begin
        // stopped with no events.
        source = &world.CreateObject("Speaker").AddComponent<AudioSource>();
        source->clip = tune;
        world.Step(0.125f);  // start away from time 0, so positions are not just game time
    }
    // The listener is static and may hold a lambda that refers to a local of the finished test, so
    // it must be cleared before the next test plays anything.
    void TearDown() override { AudioSource::SetListener(nullptr); }
    // Reduces the record to its kinds, oldest first, so a whole history compares in one line.
    std::vector<AudioEventKind> Kinds() const {
        std::vector<AudioEventKind> out;
        for (const AudioEvent& e : source->Events()) out.push_back(e.kind);
        return out;
    }
    World world;
    std::shared_ptr<AudioClip> tune = std::make_shared<AudioClip>("Tune", 1.0f);
    AudioSource* source = nullptr;
};

using K = AudioEventKind;

}  // namespace

TEST_F(AudioTest, PlayPauseUnPauseStopFollowTheirStates) {
    EXPECT_FALSE(source->isPlaying());
    source->Pause();
    source->UnPause();
    EXPECT_TRUE(source->Events().empty()) << "pause and resume of a stopped source do nothing";

    source->Play();
    EXPECT_TRUE(source->isPlaying());
    world.Step(0.25f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    // A second Pause changes nothing and records nothing: the list at the end has a single Pause
    // here.
    source->Pause();
    world.Step(0.5f);
    EXPECT_FLOAT_EQ(source->time(), 0.25f) << "a paused clip keeps its place";
    source->UnPause();
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.5f) << "resumed from where it was paused";
    // Stop is called from the paused state on purpose: it has to clear both the pause and the kept
    // position.
    source->Pause();
    source->Stop();
    EXPECT_FALSE(source->isPaused());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    source->UnPause();
    EXPECT_FALSE(source->isPlaying()) << "stopping ends the pause for good";
    source->Play();
    world.Step(0.25f);
    // Play on a playing source restarts it without a Stop event, hence two Play entries in a row
    // below.
    source->Play();
    EXPECT_FLOAT_EQ(source->time(), 0.0f) << "play starts over";
    EXPECT_EQ(Kinds(), (std::vector<K>{K::Play, K::Pause, K::UnPause, K::Pause, K::Stop, K::Play, K::Play}));
}

TEST_F(AudioTest, AClipThatDoesNotLoopEndsAtItsLengthInGameTime) {
    source->Play();
    world.Step(0.5f);
    world.Step(0.25f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    // 0.5 + 0.25 + 0.25 is exactly 1.0 in binary, so this checks the boundary itself: reaching the
    // length ends the clip.
    world.Step(0.25f);
    EXPECT_FALSE(source->isPlaying()) << "at exactly its length";
    EXPECT_EQ(Kinds(), (std::vector<K>{K::Play, K::End}));
    source->Pause();
    EXPECT_EQ(Kinds().size(), 2u) << "an ended clip cannot be paused";

    source->loop = true;
    source->Play();
    // Two steps of 0.75 make 1.5; less one length of 1.0 that leaves 0.5.
    world.Step(0.75f);
    world.Step(0.75f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.5f) << "a looping clip wraps";
}

TEST_F(AudioTest, PitchScalesPlaybackFromTheFrameItIsSetIn) {
    source->pitch = 2;
    source->Play();
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.5f);
    source->pitch = 1;
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    // The position stays at 0.75; run backwards it would have dropped by 0.75 a step.
    source->pitch = -3;
    world.Step(0.25f);
    world.Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.75f) << "a negative pitch holds the clip";
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsAreRecordedWithTheirScaleAndTimeAndLeaveThePlaybackAlone) {
    auto coin = std::make_shared<AudioClip>("Coin", 0.3f);
    source->Play();
    std::vector<AudioEvent> heard;
    // Set after Play, so heard receives the one-shots alone: three scaled and one muted.
    AudioSource::SetListener([&](const AudioEvent& e) { heard.push_back(e); });
    const float scales[] = {1.0f, 1.0f / 2, 1.0f / 3};
    for (float s : scales) source->PlayOneShot(coin, s);
    source->mute = true;
    source->PlayOneShot(coin);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);

    ASSERT_EQ(heard.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[i].kind, K::OneShot);
        EXPECT_EQ(heard[i].clip, "Coin");
        // Compared exactly, although 1/3 has no exact binary form: the scale must arrive
        // unrounded.
        EXPECT_EQ(heard[i].volumeScale, scales[i]);
        EXPECT_DOUBLE_EQ(heard[i].time, world.Time());
        EXPECT_FALSE(heard[i].muted);
        EXPECT_EQ(heard[i].source, source);
    }
    EXPECT_TRUE(heard[3].muted) << "a muted source still plays, silently";
    EXPECT_EQ(source->oneShotCount(), 4u);

    LogCapture log;
    // An empty clip gives one warning and leaves the count at 4.
    source->PlayOneShot(AudioClipRef());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(source->oneShotCount(), 4u);
}

TEST_F(AudioTest, DisabledSourcesDoNotPlayAndStopWhenDisabled) {
    source->Play();
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Kinds().back(), K::Stop);
    LogCapture log;
    // Both calls are refused with one warning each while the object is inactive.
    source->Play();
    source->PlayOneShot(tune);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_FALSE(source->isPlaying());

    source->gameObject().SetActive(true);
    EXPECT_TRUE(source->isPlaying()) << "plays on enabling (playOnAwake, with a clip)";
    source->playOnAwake = false;
    // Disabling stops the playback, and with playOnAwake off enabling does not bring it back.
    source->SetEnabled(false);
    source->SetEnabled(true);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, TheEventRecordIsBounded) {
    // Scales 0 to 299 number the shots. With 256 kept, the first 44 (0 to 43) are dropped, so 44
    // leads; the counter still reaches 300.
    for (int i = 0; i < 300; ++i) source->PlayOneShot(tune, static_cast<float>(i));
    EXPECT_EQ(source->Events().size(), 256u);
    EXPECT_EQ(source->Events().front().volumeScale, 44.0f) << "the oldest go first";
    EXPECT_EQ(source->oneShotCount(), 300u);
    source->ClearEvents();
    EXPECT_TRUE(source->Events().empty());
}

TEST_F(AudioTest, ClipsComeFromTheirFilesByName) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "audio");
    // The temporary stream closes at the end of the statement, so the file is complete before Find
    // reads it.
    std::ofstream(dir.path() / "audio" / "Coin.json") << R"({"file": "sounds/coin.wav", "length": 0.42})";
    // Two oddities, one error: the negative length becomes 0 quietly, while the unknown key is
    // logged.
    std::ofstream(dir.path() / "audio" / "Odd.json") << R"({"length": -2, "volume": 1})";
    std::ofstream(dir.path() / "audio" / "Broken.json") << R"({"length": )";
    Resources::SetRoot(dir.str());

    LogCapture log;
    std::shared_ptr<AudioClip> coin = AudioClip::Find("Coin");
    EXPECT_EQ(coin->name(), "Coin");
    EXPECT_EQ(coin->file(), "sounds/coin.wav");
    EXPECT_FLOAT_EQ(coin->length(), 0.42f);
    // A repeated lookup gives the same object, which the scene's clip is compared with further
    // down.
    EXPECT_EQ(AudioClip::Find("Coin"), coin);
    EXPECT_EQ(AudioClip::Find("Odd")->length(), 0.0f) << "a negative length counts as none";
    EXPECT_EQ(AudioClip::Find("Broken")->length(), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << "the unknown key and the broken file";
    EXPECT_EQ(AudioClip::Find("Silence")->length(), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << "a clip without a file is not an error";

    // Clip files go through the same field reader as scenes: one line naming the file and field.
    std::ofstream(dir.path() / "audio" / "Wrong.json") << R"({"length": "long"})";
    log.Clear();
    EXPECT_EQ(AudioClip::Find("Wrong")->length(), 0.0f);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("Wrong.json: length"), std::string::npos)
        << log.Texts(LogLevel::Error)[0];

    source->clip = AudioClip::Find("Silence");
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "a clip of no length ends at once";

    // (Loading a scene removes the fixture's speaker.)
    world.LoadSceneFromText(R"({"objects": [{"name": "Music", "components": [{"type": "AudioSource",
        "fields": {"clip": {"name": "Coin"}, "loop": true, "mute": true, "volume": 0.5}}]}]})",
                            "audio scene");
    // From here on source dangles, so the new component is fetched through the world.
    auto* music = world.Find("Music")->GetComponent<AudioSource>();
    EXPECT_EQ(music->clip.get(), coin.get());
    EXPECT_TRUE(music->isPlaying()) << "playOnAwake defaults to true";
    EXPECT_TRUE(music->mute);
    EXPECT_TRUE(music->loop);
}
