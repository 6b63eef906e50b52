#pragma once
// The wall clock the game reads. It follows the system clock unless a test or tool fixes it to an
// instant or moves it ahead; the game runs on one thread, so this is plain process-wide state.
#include <optional>

#include "engine/DateTime.h"

namespace engine {

class Clock {
public:
    // The current instant, kind Utc.
    static DateTime UtcNow();
    // The current local wall time in the process time zone, kind Local.
    static DateTime Now();

    // Stops the clock at `instant`: a Local value is converted, an Unspecified one taken as UTC.
    static void SetUtcNow(DateTime instant);
    // Moves the clock: a stopped clock by exactly `span`, the running one by adding `span` to the
    // offset it keeps from the system clock.
    static void Advance(TimeSpan span);
    // Back to the system clock with no offset.
    static void UseSystemClock();
    static bool IsStopped();
};

// Restores the clock's previous setting when it goes out of scope (for tests).
class ClockOverride {
public:
    ClockOverride();
    explicit ClockOverride(DateTime utcNow);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    std::optional<DateTime> stopped_;
    TimeSpan offset_;
};

}  // namespace engine
