#pragma once
// The one random generator of the game: deterministic for a given start value, identical on
// every platform (no standard-library distributions, whose results differ between libraries).
#include <cstdint>

namespace engine::Random {

void InitState(uint64_t state);
// min <= result < max; returns min when max <= min.
int Range(int min, int maxExclusive);
// min <= result <= max (both ends included).
float Range(float min, float max);
// 0 <= result <= 1.
float Value();
// The raw 32-bit draw, for tools that need their own mapping.
uint32_t NextUInt();

}  // namespace engine::Random
