#include "engine/Random.h"

#include "engine/World.h"

namespace engine::Random {

void Generator::Restart(uint64_t value) {
    state_ = 0;
    inc_ = (value << 1u) | 1u;
    NextUInt();
    state_ += value ^ 0x9e3779b97f4a7c15ULL;
    NextUInt();
}

uint32_t Generator::NextUInt() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Generator::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // Lemire's unbiased bounded draw.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32u));
}

float Generator::Value() {
    // 24 bits over [0, 2^24 - 1] so that both 0 and 1 can come out.
    return static_cast<float>(NextUInt() >> 8u) / 16777215.0f;
}

float Generator::Range(float min, float max) {
    float t = Value();
    float r = min + (max - min) * t;
    // Guard the ends against rounding past them.
    if (min <= max) return r < min ? min : (r > max ? max : r);
    return r > min ? min : (r < max ? max : r);
}

namespace {

// One generator per world, so worlds on other threads neither race on it nor shift its sequence.
Generator& Gen() {
    return CurrentState<Generator>();
}

}  // namespace

void InitState(uint64_t value) {
    Gen().Restart(value);
}

uint32_t NextUInt() {
    return Gen().NextUInt();
}

int Range(int min, int maxExclusive) {
    return Gen().Range(min, maxExclusive);
}

float Value() {
    return Gen().Value();
}

float Range(float min, float max) {
    return Gen().Range(min, max);
}

}  // namespace engine::Random
