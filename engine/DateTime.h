#pragma once
// Durations and calendar instants in ticks of 100 ns, with the conventions of the managed runtime the
// game's data came from: the same tick origin (0001-01-01 00:00, proleptic Gregorian), the same three
// kinds and the same 64-bit binary form, so stored values keep meaning the same instant.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A signed duration in ticks. Arithmetic that would leave the int64 range saturates at the ends.
class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
    // Parts may exceed their usual range (90 minutes is an hour and a half) and may be negative.
    TimeSpan(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);

    static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }
    // Rounded to the nearest millisecond (halves away from zero); NaN gives zero.
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

    constexpr std::int64_t Ticks() const { return ticks_; }
    double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan operator-() const;
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }

    constexpr friend bool operator==(TimeSpan, TimeSpan) = default;
    constexpr friend auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    std::int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// An instant as ticks since 0001-01-01 00:00 plus its kind. Comparison and difference look at the
// ticks only, never at the kind (as in the runtime the binary form comes from). A local value made
// from a UTC instant also remembers whether it is the second reading of a wall time that occurs twice
// (the daylight one, when one of them is), so that converting it back finds the same instant.
class DateTime {
public:
    static constexpr std::int64_t MinTicks = 0;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    // Throws std::out_of_range for ticks outside [MinTicks, MaxTicks]: for constants in code.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws std::out_of_range for an impossible date or time of day: for constants in code.
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
        : DateTime(year, month, day, hour, minute, second, 0, kind) {}

    // The checked forms for data: no value instead of an exception.
    static std::optional<DateTime> FromTicks(std::int64_t ticks,
                                             DateTimeKind kind = DateTimeKind::Unspecified);
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour, int minute, int second,
                                             int millisecond = 0,
                                             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }

    std::int64_t Ticks() const { return static_cast<std::int64_t>(data_ & TicksMask); }
    DateTimeKind Kind() const;
    DateTime WithKind(DateTimeKind kind) const { return DateTime(Ticks(), kind); }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfWeek() const;  // 0 = Sunday
    DateTime Date() const;  // midnight of the same day, same kind
    TimeSpan TimeOfDay() const;

    // Results outside [MinValue, MaxValue] are clamped to the nearer end.
    DateTime operator+(TimeSpan span) const;
    DateTime operator-(TimeSpan span) const;
    DateTime& operator+=(TimeSpan span) { return *this = *this + span; }
    DateTime& operator-=(TimeSpan span) { return *this = *this - span; }
    TimeSpan operator-(const DateTime& other) const { return TimeSpan(Ticks() - other.Ticks()); }

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.Ticks() == b.Ticks(); }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
        return a.Ticks() <=> b.Ticks();
    }

    // Conversions through the process time zone (TZ honoured). Utc values are returned unchanged by
    // ToUniversalTime, Local values by ToLocalTime; Unspecified counts as local for the former and as
    // UTC for the latter. A wall time that occurs twice is read as standard time (with the earlier
    // offset when both readings are standard time) unless the value came from the other instant; a
    // wall time skipped by a change is read with the standard offset, for a change into daylight time
    // the one in force before it. Results are clamped to the valid range.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    // True for a local value whose wall time lies in daylight-saving time of the process zone.
    bool IsDaylightSavingTime() const;

    // The 64-bit binary form: bits 62-63 the kind, bits 0-61 the ticks. Local values store the
    // instant in UTC with kind bits 10, so they survive changes of time zone.
    std::int64_t ToBinary() const;
    // No value for a number that denotes no valid instant (ticks out of range before or after the
    // conversion of a local value to the current zone).
    static std::optional<DateTime> FromBinary(std::int64_t binary);
    // The binary form written in decimal, and its strict reading: optional '-', decimal digits only,
    // in the int64 range; anything else gives no value.
    std::string ToBinaryText() const { return std::to_string(ToBinary()); }
    static std::optional<DateTime> FromBinaryText(std::string_view text);

    // For tests and logs: "yyyy-MM-dd HH:mm:ss.fffffff".
    std::string ToIsoText() const;

private:
    static constexpr std::uint64_t TicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
    static constexpr std::uint64_t FlagsMask = 0xC000'0000'0000'0000ull;
    static constexpr std::uint64_t KindUtc = 0x4000'0000'0000'0000ull;
    static constexpr std::uint64_t KindLocal = 0x8000'0000'0000'0000ull;
    static constexpr std::uint64_t KindLocalAmbiguousDst = 0xC000'0000'0000'0000ull;

    struct Raw {};
    constexpr DateTime(Raw, std::uint64_t data) : data_(data) {}
    static DateTime LocalFromTicks(std::int64_t ticks, bool otherReading);
    bool IsOtherReading() const { return (data_ & FlagsMask) == KindLocalAmbiguousDst; }

    std::uint64_t data_ = 0;
};

}  // namespace engine
