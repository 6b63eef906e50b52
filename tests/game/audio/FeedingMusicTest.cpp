#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::SoundManager;

// The feeding game has its own background tune, looping from the start, and the music switch
// of the sound manager silences it.
TEST(FeedingMusic, TunePlaysInALoopAndTheMusicSwitchMutesIt) {
    testsupport::TempDataFolder data;
    LogCapture quiet;
    const std::string assets = MUNCH_ASSETS_DIR;
    testsupport::AssetsRoot root(assets);
    {
        World world;
        world.MakeCurrent();
        world.LoadScene(assets + "/scenes/Feeding.json");
        for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
        SoundManager* sound = SoundManager::Instance();
        ASSERT_TRUE(sound->BgmSource);
        AudioSource& music = *sound->BgmSource;
        ASSERT_TRUE(music.clip);
        EXPECT_TRUE(music.loop);
        EXPECT_TRUE(music.isPlaying());
        EXPECT_FALSE(music.mute);
        sound->ToggleMusic();
        EXPECT_TRUE(music.mute);
        sound->ToggleMusic();
        EXPECT_FALSE(music.mute);
    }
}
