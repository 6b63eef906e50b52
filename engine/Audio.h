#pragma once
// Audio data: clips (named assets with a length) and sources. Headless, a source keeps its playback
// state against game time and records every play it was asked for; the platform listens to the same
// events to make the sound.
//
// Scene files name clips: "clip": { "name": "Coin" }. A clip's file audio/<name>.json gives its sound
// and length in seconds: a sound file, { "file": "sounds/coin.wav", "length": 0.42 }, or a recipe the
// platform synthesises, { "recipe": "coin", "length": 0.45 }. A clip without either is silent and
// has length 0 unless its file gives one.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Resources.h"

namespace engine {

class AudioClip {
public:
    explicit AudioClip(std::string name = "", float length = 0, std::string file = "");

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    float length() const { return length_; }
    void SetLength(float seconds) { length_ = seconds > 0 ? seconds : 0.0f; }
    // The sound file, relative to the assets root.
    const std::string& file() const { return file_; }
    void SetFile(std::string file) { file_ = std::move(file); }
    // The name of the platform's recipe that makes the sound when there is no file.
    const std::string& recipe() const { return recipe_; }
    void SetRecipe(std::string recipe) { recipe_ = std::move(recipe); }

    static std::shared_ptr<AudioClip> Find(std::string_view name);

    // The designer fields of a clip file, audio/<name>.json: "file", "recipe", "length" (seconds).
    void Fields(FieldVisitor& v) {
        v("file", file_);
        v("recipe", recipe_);
        v("length", length_);
    }

private:
    std::string name_;
    float length_;
    std::string file_;
    std::string recipe_;
};

using AudioClipRef = AssetRef<AudioClip>;

class AudioSource;

enum class AudioEventKind { Play, OneShot, Pause, UnPause, Stop, End };

// One thing a source was asked to do (or, for End, did by itself: a clip that ran out).
struct AudioEvent {
    AudioEventKind kind;
    std::string clip;       // the clip's name ("" without a clip)
    float volumeScale = 1;  // one-shots: the scale given; otherwise 1
    double time = 0;        // game time of the event
    bool muted = false;     // the source was muted at the time
    AudioSource* source = nullptr;
    std::shared_ptr<AudioClip> clipAsset;
};

class AudioSource : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<AudioSource>

public:
    // A change of clip takes effect with the next Play; the playback state stays as it is.
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;  // playback speed from the frame it is set in; negative counts as 0
    bool loop = false;
    bool mute = false;  // muted sources play on, silently
    bool playOnAwake = true;

    // Plays the clip from its start (also when paused or playing).
    void Play();
    // Pauses a playing clip, keeping its position; nothing otherwise.
    void Pause();
    // Resumes a paused clip from where it was paused; nothing otherwise.
    void UnPause();
    // Stops and rewinds; also ends a pause.
    void Stop();
    // Plays `oneShot` once over whatever this source plays, at volume x volumeScale; does not change the
    // source's own playback.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);

    // The clip is playing and not paused, and (without looping) has not reached its end in game time.
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // The playback position in seconds (within the clip when looping).
    float time() const;
    void SetTime(float seconds);

    // The latest events of this source, oldest first (the last 256 are kept).
    const std::deque<AudioEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // How many one-shots were asked for in total (also those no longer in Events).
    size_t oneShotCount() const { return oneShotCount_; }

    // The platform's listener for every event of every source; none headless.
    static void SetListener(std::function<void(const AudioEvent&)> listener);

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;  // reports the end of a clip that ran out

    void Fields(FieldVisitor& v) override {
        v("clip", clip);
        v("volume", volume);
        v("pitch", pitch);
        v("loop", loop);
        v("mute", mute);
        v("playOnAwake", playOnAwake);
    }

private:
    enum class State { Stopped, Playing, Paused };
    double Now() const;
    double Position() const;  // unwrapped seconds since the start of the clip
    bool RanOut() const;
    void Emit(AudioEventKind kind, const std::shared_ptr<AudioClip>& asset, float volumeScale);

    State state_ = State::Stopped;
    double position_ = 0;   // position when last resumed or paused
    double resumedAt_ = 0;  // game time since which the position advances at `pitch`
    std::deque<AudioEvent> events_;
    size_t oneShotCount_ = 0;
};

// Where the sound is heard from (usually on the camera).
class AudioListener : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<AudioListener>

public:
    float volume = 1;
    void Fields(FieldVisitor& v) override { v("volume", volume); }
};

}  // namespace engine
