/*
 * Turns audio source events into OpenAL voices. Open installs OnEvent as the engine's listener; a
 * play or one-shot event fetches the clip's buffer through BufferFor, which keeps a cache until
 * Close, and attaches it to a voice. Update has to run regularly, because later changes of volume,
 * mute and pitch reach a sounding voice through it, and it frees voices that are over. SetPaused
 * and OnEvent share paused_ and pausedByApp_, so a play arriving during an application pause
 * starts at the resume. Until Open succeeds, device_ is null and these calls do nothing.
 */
#include "platform/AudioOut.h"

#include <al.h>
#include <alc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/EnabledList.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "platform/Sound.h"

namespace platform {

namespace {

// Voices beyond this many one-shots steal the oldest, as a phone's mixer would.
constexpr size_t kMaxOneShots = 24;

ALCdevice* Device(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* Context(void* c) {
    return static_cast<ALCcontext*>(c);
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::string bytes;
    if (!engine::ReadWholeFile(path.string(), bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// state starts at 0, so a query that fails counts as not playing. A paused voice gives false too.
bool Playing(unsigned source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace

AudioOut::AudioOut() = default;

AudioOut::~AudioOut() {
    Close();
}

bool AudioOut::Open(std::string& why) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        why = "no sound device";
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        why = "the sound device cannot be used";
        return false;
    }
    // The members are set once both steps have succeeded, so a failed Open leaves device_ null and
    // the other methods keep returning early.
    device_ = device;
    context_ = context;
    // The listener captures this object's address, so Close has to remove it before the object
    // goes.
    engine::AudioSource::SetListener([this](const engine::AudioEvent& e) { OnEvent(e); });
    return true;
}

void AudioOut::Close() {
    if (!device_) return;
    engine::AudioSource::SetListener(nullptr);
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // holds.
    for (auto& [id, v] : own_) alDeleteSources(1, &v.source);
    for (Voice& v : oneShots_) alDeleteSources(1, &v.source);
    own_.clear();
    oneShots_.clear();
    for (auto& [name, b] : buffers_) alDeleteBuffers(1, &b);
    buffers_.clear();
    // A context must stop being current before it is destroyed, and its device is closed last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
    device_ = context_ = nullptr;
}

// The clip's file is tried first, then its recipe, and failing both a short silence. Whatever
// comes out is cached by clip name, so the work and its warnings come once per name, and two clips
// with the same name share a buffer. A null clip gives 0, on which OnEvent drops the event.
unsigned AudioOut::BufferFor(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip) return 0;
    if (auto it = buffers_.find(clip->name()); it != buffers_.end()) return it->second;
    Pcm pcm;
    bool loaded = false;
    if (!clip->file().empty() && !engine::Resources::Root().empty() &&
        engine::Resources::IsSafeRelativePath(clip->file())) {
        std::vector<uint8_t> bytes;
        std::filesystem::path path = std::filesystem::path(engine::Resources::Root()) / clip->file();
        std::string error;
        if (ReadFile(path, bytes)) {
            loaded = DecodeWav(bytes, pcm, error);
            if (!loaded) engine::Log::Warning("munch: " + path.string() + ": " + error + ".");
        }
    }
    if (!loaded && !clip->recipe().empty()) {
        loaded = Synthesize(clip->recipe(), clip->length(), pcm);
        if (!loaded)
            engine::Log::Warning("munch: the clip \"" + clip->name() +
                                 "\" names the unknown sound recipe \"" + clip->recipe() +
                                 "\"; it is silent.");
    }
    if (!loaded) {
        // Silence rather than a guess: a clip plays what its asset says or nothing.
        if (clip->file().empty() && clip->recipe().empty())
            engine::Log::Warning("munch: the clip \"" + clip->name() +
                                 "\" has no sound file or recipe (audio/" + clip->name() +
                                 ".json); it is silent.");
        // A failed attempt may have left something in pcm, so it is reset before the silent
        // samples go in.
        pcm = Pcm{};
        pcm.samples.assign(64, 0);
    }
    unsigned buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
    buffers_[clip->name()] = buffer;
    return buffer;
}

// Voices are keyed by instance id, so a source has at most one. The returned pointer leads into
// the map: it survives later insertions, but not the erasing of that voice in Update or Close.
AudioOut::Voice* AudioOut::OwnVoice(engine::AudioSource* source, bool create) {
    auto it = own_.find(source->InstanceId());
    if (it != own_.end()) return &it->second;
    if (!create) return nullptr;
    Voice v;
    alGenSources(1, &v.source);
    v.owner = source;
    return &own_.emplace(source->InstanceId(), v).first->second;
}

void AudioOut::Apply(Voice& v) {
    engine::AudioSource* s = v.owner.get();
    // A one-shot whose source is gone keeps its last gain and pitch and plays to its end.
    if (!s) return;
    // The two factors multiply: a volume of 0.5 with a scale of 0.5 gives a gain of 0.25. A
    // negative volume counts as 0, as OpenAL rejects negative gains.
    float gain = s->mute ? 0.0f : std::max(0.0f, s->volume) * v.volumeScale;
    alSourcef(v.source, AL_GAIN, gain);
    // OpenAL needs a pitch above zero, so zero or a negative pitch plays at 0.01.
    alSourcef(v.source, AL_PITCH, std::clamp(s->pitch, 0.01f, 4.0f));
}

void AudioOut::OnEvent(const engine::AudioEvent& e) {
    if (!device_ || !e.source) return;
    switch (e.kind) {
        case engine::AudioEventKind::Play: {
            unsigned buffer = BufferFor(e.clipAsset);
            if (!buffer) return;
            Voice* v = OwnVoice(e.source, true);
            // OpenAL will not change the buffer of a playing or paused voice, so it is stopped
            // first.
            alSourceStop(v->source);
            alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(v->source, AL_LOOPING, e.source->loop ? AL_TRUE : AL_FALSE);
            Apply(*v);
            if (!paused_)
                alSourcePlay(v->source);
            else
                pausedByApp_.push_back(v->source);
            break;
        }
        case engine::AudioEventKind::OneShot: {
            unsigned buffer = BufferFor(e.clipAsset);
            if (!buffer) return;
            // New one-shots go to the back, so the front is the oldest: with 24 held, the next one
            // removes the first.
            if (oneShots_.size() >= kMaxOneShots) {
                alDeleteSources(1, &oneShots_.front().source);
                oneShots_.erase(oneShots_.begin());
            }
            Voice v;
            alGenSources(1, &v.source);
            v.owner = e.source;
            v.volumeScale = e.volumeScale;
            v.oneShot = true;
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
            Apply(v);
            if (!paused_) alSourcePlay(v.source);
            oneShots_.push_back(v);
            break;
        }
        case engine::AudioEventKind::Pause:
            if (Voice* v = OwnVoice(e.source, false)) alSourcePause(v->source);
            break;
        case engine::AudioEventKind::UnPause:
            if (Voice* v = OwnVoice(e.source, false); v && !paused_) alSourcePlay(v->source);
            break;
        case engine::AudioEventKind::Stop:
            if (Voice* v = OwnVoice(e.source, false)) alSourceStop(v->source);
            break;
        case engine::AudioEventKind::End:
            break;
    }
}

void AudioOut::Update(const engine::World& world) {
    if (!device_) return;
    float listener = 1;
    const auto& listeners = engine::EnabledList<engine::AudioListener>::Of(world);
    if (!listeners.empty()) listener = std::max(0.0f, listeners.front()->volume);
    alListenerf(AL_GAIN, listener);
    for (auto it = own_.begin(); it != own_.end();) {
        engine::AudioSource* s = it->second.owner.get();
        // A source that is gone, or switched off, falls silent (as when its object is disabled).
        if (!s || !s->isActiveAndEnabled()) {
            alDeleteSources(1, &it->second.source);
            it = own_.erase(it);
            continue;
        }
        Apply(it->second);
        ++it;
    }
    // std::erase_if asks about each voice exactly once, so no source is deleted twice. During an
    // application pause nothing may count as finished, since a paused voice is not playing either.
    std::erase_if(oneShots_, [this](Voice& v) {
        bool done = !paused_ && !Playing(v.source);
        if (done)
            alDeleteSources(1, &v.source);
        else
            Apply(v);
        return done;
    });
}

void AudioOut::SetPaused(bool paused) {
    if (!device_ || paused == paused_) return;
    paused_ = paused;
    if (paused) {
        pausedByApp_.clear();
        // A voice the game itself had paused is not playing, so it is not noted here and stays
        // paused at the resume.
        auto pause = [this](unsigned s) {
            if (Playing(s)) {
                alSourcePause(s);
                pausedByApp_.push_back(s);
            }
        };
        for (auto& [id, v] : own_) pause(v.source);
        for (Voice& v : oneShots_) pause(v.source);
    } else {
        for (unsigned s : pausedByApp_) alSourcePlay(s);
        pausedByApp_.clear();
    }
}

int AudioOut::PlayingVoices() const {
    if (!device_) return 0;
    int n = 0;
    for (const auto& [id, v] : own_) n += Playing(v.source) ? 1 : 0;
    for (const Voice& v : oneShots_) n += Playing(v.source) ? 1 : 0;
    return n;
}

}  // namespace platform
