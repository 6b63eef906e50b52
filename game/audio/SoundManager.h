#pragma once
// Music and sound effects through three audio sources, and the player's two switches (music and
// sound on/off) in the preference store. Effects are one-shots whose overlapping plays of one Sound
// are capped, each further copy quieter than the one before.
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Routine.h"
#include "game/audio/Sound.h"
#include "game/flow/PersistentSingleton.h"

namespace ZPEngine::Scripts::Managers {

class SoundManager : public Tools::PersistentSingleton<SoundManager> {
public:
    enum class PlayingState { Playing = 0, Paused = 1, Stopped = 2 };

    static constexpr const char* PpkMusic = "MusicPreference";
    static constexpr int MusicOff = 0;
    static constexpr int MusicOn = 1;
    static constexpr const char* PpkSound = "SoundPreference";
    static constexpr int SoundOff = 0;
    static constexpr int SoundOn = 1;

    int MaxSimultaneousSounds = 7;
    // Named slots for the scene's sounds; only Coin is played by code (the pick-ups).
    Sound Background;
    Sound Button;
    Sound Coin;
    Sound GameOver;
    Sound Tick;
    Sound Rewarded;
    Sound Unlock;
    engine::Ref<engine::AudioSource> BgmSource;
    engine::Ref<engine::AudioSource> SfxSource;
    // May be absent: special effects then use SfxSource.
    engine::Ref<engine::AudioSource> SpecialSfxSource;

    // A new Sound for the clip each time, so the cap never applies and the volume is always 1.
    void PlaySound(engine::AudioClipRef clip);
    // The Sound must outlive the call; a play whose Sound is gone before its slot is given back
    // just ends.
    void PlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale);

    void PlayMusic(const Sound& music, bool loop);
    void PauseMusic();
    void ResumeMusic();
    void StopMusic();
    PlayingState MusicState() const { return _musicState; }

    bool IsMusicOff() const;
    void SetMusicOn(bool isOn);
    void ToggleMusic();
    bool IsSoundOff() const;
    void SetSoundOn(bool isOn);
    void ToggleSound();

    void OnFirstFrame() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    engine::Routine CrPlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume,
                                float maxVolumeScale);
    engine::Routine CrPlayOwnSound(Sound sound);

    PlayingState _musicState = PlayingState::Stopped;
};

}  // namespace ZPEngine::Scripts::Managers

template <>
struct engine::EnumNames<ZPEngine::Scripts::Managers::SoundManager::PlayingState> {
    static const std::vector<std::string>* Get();
};
