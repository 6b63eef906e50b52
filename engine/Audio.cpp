/*
 * Keeps audio playback as arithmetic on game time and reports each change as an event. A source
 * stores a position and the time it was taken; the current position, the end of the clip and the
 * playing state are all worked out from these two. Playback calls change the state first and then
 * emit, so a listener that queries the source sees the new state. The frame step notices clips
 * that ran out and moves the stored pair forward. Clips are looked up by name in a table kept per
 * world.
 */
#include "engine/Audio.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr size_t kEventLimit = 256;

// One listener shared by the sources of all worlds, built on first use.
std::function<void(const AudioEvent&)>& Listener() {
    static std::function<void(const AudioEvent&)> listener;
    return listener;
}

}  // namespace

// ---------------------------------------------------------------- clips

AudioClip::AudioClip(std::string name, float length, std::string file)
    : name_(std::move(name)), length_(length > 0 ? length : 0.0f), file_(std::move(file)) {}

std::shared_ptr<AudioClip> AudioClip::Find(std::string_view name) {
    // Each world its own table, cleared with its loaded assets.
    struct Clips {
        std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> table;
        bool hooked = false;
    };
    // The unload hook below holds a reference to this table, so the state must stay in place for
    // as long as the hook can run.
    Clips& clips = CurrentState<Clips>();
    auto& table = clips.table;
    if (!clips.hooked) {
        Resources::AddUnloadHook([&table] { table.clear(); });
        clips.hooked = true;
    }
    if (auto it = table.find(name); it != table.end()) return it->second;
    // A clip is made and stored even when its file is absent or broken, so later lookups of the
    // name share one object and don't read the file again.
    auto clip = std::make_shared<AudioClip>(std::string(name));
    std::string text, file;
    if (Resources::ReadNamedAssetFile("audio", name, text, file)) {
        json doc;
        std::string why;
        if (!Json::Parse(text, doc, why)) {
            Log::Error(file + ": " + why + "; the clip has no sound.");
        } else if (!doc.is_object()) {
            Log::Error(file + ": not a JSON object; the clip has no sound.");
        } else {
            // The same field reader as scenes and the other named assets.
            try {
                detail::ReadJsonFields(
                    doc, [&clip](FieldVisitor& v) { clip->Fields(v); }, "");
            } catch (const std::exception& e) {
                Log::Error(file + ": " + e.what() + "; using the defaults for the rest.");
            }
            // The field reader writes the length directly; passing it through SetLength turns a
            // negative one, say -0.5, into 0.
            clip->SetLength(clip->length());
        }
    }
    table.emplace(std::string(name), clip);
    return clip;
}

// ---------------------------------------------------------------- sources

double AudioSource::Now() const {
    return world().Time();
}

double AudioSource::Position() const {
    if (state_ != State::Playing) return position_;
    // With position_ 1.0, resumed at 10.0, time now 10.5 and pitch 2, the result is 2.0.
    return position_ + (Now() - resumedAt_) * static_cast<double>(pitch > 0 ? pitch : 0.0f);
}

bool AudioSource::RanOut() const {
    if (loop) return false;
    const AudioClip* c = clip.get();
    // A source without a clip counts as run out, and a clip of length 0 runs out at once.
    return !c || Position() >= static_cast<double>(c->length());
}

bool AudioSource::isPlaying() const {
    return state_ == State::Playing && !RanOut();
}

float AudioSource::time() const {
    double p = Position();
    const AudioClip* c = clip.get();
    if (!c || c->length() <= 0) return 0.0f;
    // The position keeps growing over the loops: 5 seconds into a looping clip of length 2 gives
    // 1.
    if (loop) p = std::fmod(p, static_cast<double>(c->length()));
    return static_cast<float>(std::min(p, static_cast<double>(c->length())));
}

void AudioSource::SetTime(float seconds) {
    position_ = seconds > 0 ? seconds : 0.0;
    // Restarts the count, or the time played before the jump would be added to the new position.
    resumedAt_ = Now();
}

void AudioSource::Emit(AudioEventKind kind, const std::shared_ptr<AudioClip>& asset, float volumeScale) {
    AudioEvent e{kind, asset ? asset->name() : std::string(), volumeScale, Now(), mute, this, asset};
    if (events_.size() >= kEventLimit) events_.pop_front();
    events_.push_back(e);
    if (Listener()) Listener()(events_.back());
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("Cannot play the disabled audio source of '" + gameObject().Path() + "'.");
        return;
    }
    // Without a clip the call does nothing, and the earlier playback state stays.
    if (!clip) return;
    state_ = State::Playing;
    position_ = 0;
    resumedAt_ = Now();
    Emit(AudioEventKind::Play, clip.shared(), 1.0f);
}

void AudioSource::Pause() {
    // A clip that has run out but is not yet reported can't be paused, so OnFrame still emits its
    // End.
    if (!isPlaying()) return;
    // Must come before the state change: Position() adds the elapsed time only while the state is
    // Playing.
    position_ = Position();
    state_ = State::Paused;
    Emit(AudioEventKind::Pause, clip.shared(), 1.0f);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    resumedAt_ = Now();
    Emit(AudioEventKind::UnPause, clip.shared(), 1.0f);
}

void AudioSource::Stop() {
    // Stopping twice emits one event, which lets OnDisabled call this whatever the state.
    if (state_ == State::Stopped) return;
    state_ = State::Stopped;
    position_ = 0;
    Emit(AudioEventKind::Stop, clip.shared(), 1.0f);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("PlayOneShot on '" + gameObject().Path() + "' without a clip.");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("Cannot play the disabled audio source of '" + gameObject().Path() + "'.");
        return;
    }
    ++oneShotCount_;
    Emit(AudioEventKind::OneShot, oneShot.shared(), volumeScale);
}

void AudioSource::OnEnabled() {
    if (playOnAwake && clip) Play();
}

// Stopping rewinds, so a source disabled while paused loses its place.
void AudioSource::OnDisabled() {
    Stop();
}

void AudioSource::OnFrame() {
    if (state_ != State::Playing) return;
    // A clip that ends by itself emits End and not Stop; both leave the source stopped and
    // rewound.
    if (RanOut()) {
        state_ = State::Stopped;
        position_ = 0;
        Emit(AudioEventKind::End, clip.shared(), 1.0f);
        return;
    }
    // Fold the frame in: a change of pitch then counts from the frame in which it is made.
    position_ = Position();
    // Set after the position is taken, since Position() still needs the old time.
    resumedAt_ = Now();
}

// Replaces the earlier listener; an empty function turns reporting off, while sources still record
// their events.
void AudioSource::SetListener(std::function<void(const AudioEvent&)> listener) {
    Listener() = std::move(listener);
}

// These names are what callers by name use, such as the Operation of an animation event.
MUNCH_REGISTER(AudioSource, ops.Add("Play", &AudioSource::Play); ops.Add("Pause", &AudioSource::Pause);
               ops.Add("UnPause", &AudioSource::UnPause); ops.Add("Stop", &AudioSource::Stop));
MUNCH_REGISTER(AudioListener);

void AudioSource::RegisterWithSystems(bool enabled) {
    EnabledList<AudioSource>::Track(*this, enabled);
}

void AudioListener::RegisterWithSystems(bool enabled) {
    EnabledList<AudioListener>::Track(*this, enabled);
}

}  // namespace engine
