#include "engine/Clock.h"

#include <chrono>

namespace engine {

namespace {

struct ClockState {
    std::optional<DateTime> stopped;  // kind Utc
    TimeSpan offset;                  // added to the system clock while running
};

ClockState& State() {
    static ClockState state;
    return state;
}

DateTime SystemUtcNow() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto sinceEpoch =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    const auto ticks = DateTime::UnixEpochTicks + sinceEpoch.count();
    return DateTime::FromTicks(ticks, DateTimeKind::Utc)
        .value_or(DateTime(DateTime::MaxTicks, DateTimeKind::Utc));
}

}  // namespace

DateTime Clock::UtcNow() {
    const ClockState& state = State();
    if (state.stopped) return *state.stopped;
    return SystemUtcNow() + state.offset;
}

DateTime Clock::Now() {
    return UtcNow().ToLocalTime();
}

void Clock::SetUtcNow(DateTime instant) {
    State().stopped = instant.Kind() == DateTimeKind::Local ? instant.ToUniversalTime()
                                                            : instant.WithKind(DateTimeKind::Utc);
}

void Clock::Advance(TimeSpan span) {
    ClockState& state = State();
    if (state.stopped) {
        *state.stopped += span;
    } else {
        state.offset += span;
    }
}

void Clock::UseSystemClock() {
    State() = ClockState{};
}

bool Clock::IsStopped() {
    return State().stopped.has_value();
}

ClockOverride::ClockOverride() : stopped_(State().stopped), offset_(State().offset) {}

ClockOverride::ClockOverride(DateTime utcNow) : ClockOverride() {
    Clock::SetUtcNow(utcNow);
}

ClockOverride::~ClockOverride() {
    State().stopped = stopped_;
    State().offset = offset_;
}

}  // namespace engine
