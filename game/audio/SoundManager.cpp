/*
 * Plays effects and music and applies the player's switches. Each effect is a routine on this
 * component: it takes a slot in its Sound's count, starts the clip, waits, then gives the slot
 * back. Music is a small state machine that moves on even when no source is set. The switches live
 * in the preference store, not in members; the setters write them and mute the sources, which is
 * why OnFirstFrame has to apply them once at the start.
 */
#include "game/audio/SoundManager.h"

#include "engine/Preferences.h"
#include "engine/Registry.h"

namespace ZPEngine::Scripts::Managers {

void SoundManager::Fields(engine::FieldVisitor& v) {
    PersistentSingleton::Fields(v);
    v("MaxSimultaneousSounds", MaxSimultaneousSounds);
    v("Background", Background);
    v("Button", Button);
    v("Coin", Coin);
    v("GameOver", GameOver);
    v("Tick", Tick);
    v("Rewarded", Rewarded);
    v("Unlock", Unlock);
    v("BgmSource", BgmSource);
    v("SfxSource", SfxSource);
    v("SpecialSfxSource", SpecialSfxSource);
}

void SoundManager::OnFirstFrame() {
    // Applies the stored switches to the sources and writes them back (a stored 5 becomes 1).
    SetMusicOn(!IsMusicOff());
    SetSoundOn(!IsSoundOff());
}

// ---------------------------------------------------------------- effects

void SoundManager::PlaySound(engine::AudioClipRef clip) {
    StartRoutine(CrPlayOwnSound(Sound(std::move(clip))));
}

void SoundManager::PlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale) {
    // The routine runs up to its wait inside this call, so the clip starts at once.
    StartRoutine(CrPlaySound(sound, isSpecialSound, autoScaleVolume, maxVolumeScale));
}

engine::Routine SoundManager::CrPlayOwnSound(Sound sound) {
    // The Sound lives in this routine's frame until the play below has given its slot back.
    co_await CrPlaySound(sound, false, true, 1.0f);
}

engine::Routine SoundManager::CrPlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume,
                                          float maxVolumeScale) {
    // With a cap of 7, an eighth overlapping play is dropped silently; a cap of 0 silences the
    // Sound.
    if (sound.SimultaneousPlayCount >= MaxSimultaneousSounds) co_return;
    const std::weak_ptr<const char> life = sound.Life();
    int before = sound.SimultaneousPlayCount;
    sound.SimultaneousPlayCount = before + 1;

    float volume = maxVolumeScale;
    // The third overlapping play has `before` = 2 and gets a third of the volume. The test for
    // `before >= 0` keeps a count of -1 from dividing by zero.
    if (autoScaleVolume && before >= 0) volume = maxVolumeScale / static_cast<float>(before + 1);
    engine::AudioSource* source =
        isSpecialSound && SpecialSfxSource ? SpecialSfxSource.get() : SfxSource.get();
    if (source) source->PlayOneShot(sound.Clip, volume);

    // A 2 s clip holds its slot for 1.4 s; without a clip the wait is 0 and ends on a later frame.
    const float length = sound.Clip ? sound.Clip->length() : 0.0f;
    // The slot comes back before the clip has finished.
    co_await engine::WaitSeconds(0.7f * length);
    // Subtracts instead of restoring `before`, because other plays may have changed the count
    // during the wait. `sound` may be dangling by now, so `life` is tested first.
    if (!life.expired()) sound.SimultaneousPlayCount -= 1;
}

// ---------------------------------------------------------------- music

void SoundManager::PlayMusic(const Sound& music, bool loop) {
    if (BgmSource) {
        BgmSource->clip = music.Clip;
        BgmSource->loop = loop;
        BgmSource->Play();
    }
    // Nothing here notices a track that ends by itself: an unlooped one still counts as Playing
    // until it is paused or stopped.
    _musicState = PlayingState::Playing;
}

void SoundManager::PauseMusic() {
    if (_musicState != PlayingState::Playing) return;
    if (BgmSource) BgmSource->Pause();
    _musicState = PlayingState::Paused;
}

void SoundManager::ResumeMusic() {
    // Only paused music resumes; after StopMusic it takes a new PlayMusic.
    if (_musicState != PlayingState::Paused) return;
    if (BgmSource) BgmSource->UnPause();
    _musicState = PlayingState::Playing;
}

void SoundManager::StopMusic() {
    if (BgmSource) BgmSource->Stop();
    _musicState = PlayingState::Stopped;
}

// ---------------------------------------------------------------- switches

bool SoundManager::IsMusicOff() const {
    // An unset preference reads as on, and only a stored 0 means off.
    return engine::Preferences::GetInt(PpkMusic, MusicOn) == MusicOff;
}

void SoundManager::SetMusicOn(bool isOn) {
    engine::Preferences::SetInt(PpkMusic, isOn ? MusicOn : MusicOff);
    engine::Preferences::Save();
    if (BgmSource) BgmSource->mute = !isOn;
}

// Switching off pauses as well as mutes, so the track later continues where it was. Music already
// paused by PauseMusic also resumes when the switch comes back on; stopped music stays stopped.
void SoundManager::ToggleMusic() {
    if (IsMusicOff()) {
        SetMusicOn(true);
        if (_musicState == PlayingState::Paused) ResumeMusic();
    } else {
        SetMusicOn(false);
        if (_musicState == PlayingState::Playing) PauseMusic();
    }
}

bool SoundManager::IsSoundOff() const {
    return engine::Preferences::GetInt(PpkSound, SoundOn) == SoundOff;
}

void SoundManager::SetSoundOn(bool isOn) {
    engine::Preferences::SetInt(PpkSound, isOn ? SoundOn : SoundOff);
    engine::Preferences::Save();
    if (SfxSource) SfxSource->mute = !isOn;
    if (SpecialSfxSource) SpecialSfxSource->mute = !isOn;
}

void SoundManager::ToggleSound() {
    // The old "off" is the new "on". Effects played while muted still take slots.
    SetSoundOn(IsSoundOff());
}

MUNCH_REGISTER(SoundManager, ops.Add("PauseMusic", &SoundManager::PauseMusic);
               ops.Add("ResumeMusic", &SoundManager::ResumeMusic);
               ops.Add("StopMusic", &SoundManager::StopMusic);
               ops.Add("ToggleMusic", &SoundManager::ToggleMusic);
               ops.Add("ToggleSound", &SoundManager::ToggleSound));

}  // namespace ZPEngine::Scripts::Managers

const std::vector<std::string>*
engine::EnumNames<ZPEngine::Scripts::Managers::SoundManager::PlayingState>::Get() {
    // In the order of the enum's values, 0 to 2; keep both in step.
    static const std::vector<std::string> names{"Playing", "Paused", "Stopped"};
    return &names;
}
