#pragma once
// Sound data: WAV files read and written (PCM, 8 or 16 bits, mono or stereo), and the game's sounds
// synthesised when a clip has no file yet: coins, pops, bites, purchases, clicks, a background tune,
// chosen by words in the clip's name. The project makes all of its sounds this way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Pcm {
    int rate = 22050;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
    float Seconds() const {
        return rate > 0 && channels > 0
                   ? static_cast<float>(samples.size()) / static_cast<float>(rate * channels)
                   : 0;
    }
};

std::vector<uint8_t> EncodeWav(const Pcm& pcm);
// False with a reason for anything but an uncompressed PCM WAV (or one cut short).
bool DecodeWav(const std::vector<uint8_t>& bytes, Pcm& out, std::string& error);

enum class SoundKind { Coin, Pop, Bite, Purchase, Click, Music, Win, Lose, Whoosh, Tone };
SoundKind KindOfSound(std::string_view clipName);
// `seconds` <= 0 takes the kind's own length (the tune: 16 s, made to loop without a seam).
Pcm Synthesize(std::string_view clipName, float seconds, int rate = 22050);

}  // namespace platform
