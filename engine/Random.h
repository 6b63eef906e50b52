#pragma once
// The random generator of the game: deterministic for a given start value, identical on every
// platform (no standard-library distributions, whose results differ between libraries). Each world
// has one, reached through the free functions; tools that need draws of their own, apart from the
// world's, keep a Generator value.
#include <cstdint>

namespace engine::Random {

// PCG32 (O'Neill): small state, good statistics, fully specified output.
class Generator {
public:
    Generator() = default;
    explicit Generator(uint64_t start) { Restart(start); }
    void Restart(uint64_t start);
    // The raw 32-bit draw.
    uint32_t NextUInt();
    // min <= result < max; returns min when max <= min.
    int Range(int min, int maxExclusive);
    // min <= result <= max (both ends included).
    float Range(float min, float max);
    // 0 <= result <= 1.
    float Value();

private:
    uint64_t state_ = 0x853c49e6748fea9bULL;
    uint64_t inc_ = 0xda3e39cb94b95bdbULL;
};

// The current world's generator.
void InitState(uint64_t state);
int Range(int min, int maxExclusive);
float Range(float min, float max);
float Value();
uint32_t NextUInt();

}  // namespace engine::Random
