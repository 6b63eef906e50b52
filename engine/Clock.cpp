/*
 * Keeps one time for the whole process: a fixed instant if one is set, otherwise the system clock
 * plus an offset. The public functions and ClockOverride share this state under one mutex.
 * ClockOverride saves both fields and writes them back when destroyed, so overlapping overrides
 * must end in reverse order of creation, or the last to end leaves another's setting in force.
 */
#include "engine/Clock.h"

#include <chrono>
#include <mutex>

namespace engine {

namespace {

struct ClockState {
    std::optional<DateTime> stopped;  // kind Utc
    TimeSpan offset;                  // added to the system clock while running
};

// The process's clock, shared by every world (a test stops it for all); locked, since worlds on
// other threads read it.
std::recursive_mutex& ClockMutex() {
    // Recursive because Now() calls UtcNow() while holding the lock.
    static std::recursive_mutex mutex;
    return mutex;
}

ClockState& State() {
    static ClockState state;
    return state;
}

using ClockLock = std::lock_guard<std::recursive_mutex>;

DateTime SystemUtcNow() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto sinceEpoch =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    // Moves the count's start from 1970 to 0001-01-01; one second past the Unix epoch adds
    // 10,000,000 ticks of 100 ns.
    const auto ticks = DateTime::UnixEpochTicks + sinceEpoch.count();
    return DateTime::FromTicks(ticks, DateTimeKind::Utc)
        .value_or(DateTime(DateTime::MaxTicks, DateTimeKind::Utc));
}

}  // namespace

DateTime Clock::UtcNow() {
    ClockLock lock(ClockMutex());
    const ClockState& state = State();
    if (state.stopped) return *state.stopped;
    return SystemUtcNow() + state.offset;
}

DateTime Clock::Now() {
    ClockLock lock(ClockMutex());
    return UtcNow().ToLocalTime();
}

void Clock::SetUtcNow(DateTime instant) {
    ClockLock lock(ClockMutex());
    // The offset stays as it was but has no effect while an instant is set.
    State().stopped = instant.Kind() == DateTimeKind::Local ? instant.ToUniversalTime()
                                                            : instant.WithKind(DateTimeKind::Utc);
}

void Clock::Advance(TimeSpan span) {
    ClockLock lock(ClockMutex());
    ClockState& state = State();
    if (state.stopped) {
        *state.stopped += span;
    } else {
        state.offset += span;
    }
}

void Clock::UseSystemClock() {
    ClockLock lock(ClockMutex());
    State() = ClockState{};
}

bool Clock::IsStopped() {
    ClockLock lock(ClockMutex());
    return State().stopped.has_value();
}

ClockOverride::ClockOverride() {
    ClockLock lock(ClockMutex());
    stopped_ = State().stopped;
    offset_ = State().offset;
}

// The delegated constructor runs first, so the old setting is saved before it is replaced.
ClockOverride::ClockOverride(DateTime utcNow) : ClockOverride() {
    Clock::SetUtcNow(utcNow);
}

ClockOverride::~ClockOverride() {
    ClockLock lock(ClockMutex());
    State().stopped = stopped_;
    State().offset = offset_;
}

}  // namespace engine
