#pragma once
// Sound data: WAV files read and written (PCM, 8 or 16 bits, mono or stereo), and the game's sounds
// synthesised from named recipes (coins, pops, bites, purchases, clicks, a background tune...). A
// clip's asset names its recipe; the project makes all of its sounds this way.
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

// Every recipe there is, by name.
const std::vector<std::string>& SoundRecipes();
// The recipe's own length in seconds; 0 for an unknown recipe.
float RecipeSeconds(std::string_view recipe);
// Makes the recipe's sound; `seconds` <= 0 takes its own length (the tune: 16 s, made to loop without
// a seam). False for an unknown recipe.
bool Synthesize(std::string_view recipe, float seconds, Pcm& out, int rate = 22050);
// Starts making the recipes' sounds at their own length on a worker thread, so the first play of
// each need not make it (a play that comes first waits for it). Unknown names are skipped.
void PrepareSounds(const std::vector<std::string>& recipes, int rate = 22050);

}  // namespace platform
