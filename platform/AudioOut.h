#pragma once
// Sound through OpenAL. It listens to every audio source's events: a play starts the source's own
// voice (looping when the source loops), a one-shot takes a voice of its own so one-shots overlap,
// pause, resume and stop act on the source's voice. Each frame it follows the sources' volume, mute
// and pitch, so the sound manager's switches are heard at once. Clips are read from their WAV files or
// synthesised from the recipe their asset names (see Sound.h). Without a sound device it stays silent.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/Object.h"

namespace engine {
class World;
}

namespace platform {

class AudioOut {
public:
    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the default device and installs the engine listener; false (with a reason) when there is
    // no device, and the game goes on silently.
    bool Open(std::string& why);
    bool IsOpen() const { return device_ != nullptr; }

    // Follows volumes, mutes, pitch and the listener's volume; frees finished one-shot voices and the
    // voices of sources that are gone.
    void Update(const engine::World& world);
    // Application pause: everything audible pauses, and resumes where it was.
    void SetPaused(bool paused);

    // How many voices are sounding now (own voices and one-shots).
    int PlayingVoices() const;
    // Every clip buffer made so far, by clip name (tests).
    size_t BufferCount() const { return buffers_.size(); }

private:
    struct Voice {
        unsigned source = 0;
        engine::Ref<engine::AudioSource> owner;
        float volumeScale = 1;
        bool oneShot = false;
    };
    void OnEvent(const engine::AudioEvent& e);
    unsigned BufferFor(const std::shared_ptr<engine::AudioClip>& clip);
    Voice* OwnVoice(engine::AudioSource* source, bool create);
    void Apply(Voice& v);
    void Close();

    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    std::unordered_map<std::string, unsigned> buffers_;
    std::unordered_map<uint64_t, Voice> own_;  // by source instance
    std::vector<Voice> oneShots_;
    std::vector<unsigned> pausedByApp_;
    bool paused_ = false;
};

}  // namespace platform
