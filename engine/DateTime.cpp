#include "engine/DateTime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "engine/Numbers.h"

namespace engine {

namespace {

constexpr std::int64_t MillisPerSecond = 1000;
constexpr std::int64_t MillisPerMinute = 60 * MillisPerSecond;
constexpr std::int64_t MillisPerHour = 60 * MillisPerMinute;

// The binary form keeps a local instant's negative UTC ticks (a local time just after 0001-01-01 in a
// zone east of UTC) in the top of the 62-bit range.
constexpr std::int64_t TicksCeiling = 0x4000'0000'0000'0000;

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int DaysToUnixEpoch = 719'162;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t diff = 0;
    if (__builtin_sub_overflow(a, b, &diff)) return b < 0 ? INT64_MAX : INT64_MIN;
    return diff;
}

std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

TimeSpan FromMillisScaled(double value, std::int64_t millisPerUnit) {
    if (std::isnan(value)) return TimeSpan::Zero();
    double millis = value * static_cast<double>(millisPerUnit);
    millis += millis >= 0 ? 0.5 : -0.5;
    constexpr double limit = static_cast<double>(INT64_MAX / TimeSpan::TicksPerMillisecond);
    if (millis >= limit) return TimeSpan::MaxValue();
    if (millis <= -limit) return TimeSpan::MinValue();
    return TimeSpan(static_cast<std::int64_t>(millis) * TimeSpan::TicksPerMillisecond);
}

// What the process time zone says about one UTC instant.
struct ZoneReading {
    std::int64_t offsetTicks = 0;
    bool dst = false;
};

// The UTC instant that a local wall time is taken to mean, and whether that reading is daylight time.
struct LocalResolution {
    std::int64_t utcTicks = 0;
    bool dst = false;
    bool ambiguous = false;  // the wall time occurs twice
};

// A UTC instant as local ticks, and whether it is the other reading (not the one a bare wall time is
// given) of a wall time that occurs twice.
struct LocalReading {
    std::int64_t localTicks = 0;
    bool otherReading = false;
};

std::int64_t TruncateToMinutes(std::int64_t ticks) {
    return ticks - ticks % TimeSpan::TicksPerMinute;
}

// The process time zone as the stored values' runtime sees it. That runtime keeps offsets in whole
// minutes: an old offset with seconds (local mean time before standard zones) differs from the
// zone's present standard offset by whole minutes, cut towards zero. Doing the same keeps stored
// values of such dates meaning the same wall time on both sides.
class Zone {
public:
    // Reads TZ afresh, so a change of zone while the process runs is followed.
    static Zone Current() {
        tzset();
        const std::int64_t now = DateTime::UnixEpochTicks +
                                 static_cast<std::int64_t>(std::time(nullptr)) * TimeSpan::TicksPerSecond;
        Zone zone;
        ZoneReading standard = zone.RawRead(now);
        for (std::int64_t halfYear : {-183 * TimeSpan::TicksPerDay, 183 * TimeSpan::TicksPerDay}) {
            if (!standard.dst) break;
            standard = zone.RawRead(now + halfYear);
        }
        zone.baseOffset_ = TruncateToMinutes(standard.offsetTicks);
        return zone;
    }

    ZoneReading Read(std::int64_t utcTicks) const {
        ZoneReading reading = RawRead(utcTicks);
        reading.offsetTicks = baseOffset_ + TruncateToMinutes(reading.offsetTicks - baseOffset_);
        return reading;
    }

    // A wall time that occurs twice is read as standard time, or, when both readings are standard time
    // (a zone that moved its standard offset back), with the offset of before the change; the other
    // reading is taken when `otherReading` is set.
    LocalResolution ResolveLocal(std::int64_t localTicks, bool otherReading) const {
        // The offsets in force a day either side bracket any single change around this wall time; the
        // offsets found at the candidate instants catch a change that lies between.
        const ZoneReading before = Read(localTicks - TimeSpan::TicksPerDay);
        const ZoneReading after = Read(localTicks + TimeSpan::TicksPerDay);
        const std::int64_t tried[4] = {before.offsetTicks, after.offsetTicks,
                                       Read(localTicks - before.offsetTicks).offsetTicks,
                                       Read(localTicks - after.offsetTicks).offsetTicks};

        struct Candidate {
            std::int64_t utc;
            bool dst;
        };
        // The earliest and the latest instant that show this wall time; more than two never occur.
        std::optional<Candidate> first;
        std::optional<Candidate> last;
        for (std::int64_t offset : tried) {
            const std::int64_t utc = localTicks - offset;
            const ZoneReading at = Read(utc);
            if (at.offsetTicks != offset) continue;
            if (!first || utc < first->utc) first = Candidate{utc, at.dst};
            if (!last || utc > last->utc) last = Candidate{utc, at.dst};
        }

        if (first && first->utc == last->utc) return {first->utc, first->dst, false};
        if (first) {
            const bool earlierIsDefault = first->dst == last->dst || !first->dst;
            const Candidate& chosen = (earlierIsDefault != otherReading) ? *first : *last;
            return {chosen.utc, chosen.dst, true};
        }
        // Skipped by a change: the offset of standard time, which for a change into daylight time is
        // the one in force before it; the wall time itself is not daylight time.
        const ZoneReading& chosen = (before.dst && !after.dst) ? after : before;
        return {localTicks - chosen.offsetTicks, chosen.dst, false};
    }

    LocalReading ToLocal(std::int64_t utcTicks) const {
        const ZoneReading at = Read(utcTicks);
        const std::int64_t local = utcTicks + at.offsetTicks;
        const LocalResolution usual = ResolveLocal(local, false);
        return {local, usual.ambiguous && usual.utcTicks != utcTicks};
    }

private:
    static ZoneReading RawRead(std::int64_t utcTicks) {
        const std::time_t seconds =
            static_cast<std::time_t>(FloorDiv(utcTicks - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond));
        std::tm parts{};
        if (localtime_r(&seconds, &parts) == nullptr) return {};
        return {static_cast<std::int64_t>(parts.tm_gmtoff) * TimeSpan::TicksPerSecond, parts.tm_isdst > 0};
    }

    std::int64_t baseOffset_ = 0;
};

void CivilFromTicks(std::int64_t ticks, int& year, int& month, int& day) {
    using namespace std::chrono;
    const auto days = static_cast<int>(ticks / TimeSpan::TicksPerDay);
    const year_month_day ymd{sys_days{std::chrono::days{days - DaysToUnixEpoch}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

}  // namespace

// ---- TimeSpan ----

TimeSpan::TimeSpan(std::int64_t hours, std::int64_t minutes, std::int64_t seconds)
    : ticks_(SaturatingAdd(
          SaturatingAdd(SaturatingMul(hours, TicksPerHour), SaturatingMul(minutes, TicksPerMinute)),
          SaturatingMul(seconds, TicksPerSecond))) {}

TimeSpan TimeSpan::FromHours(double hours) {
    return FromMillisScaled(hours, MillisPerHour);
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return FromMillisScaled(minutes, MillisPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
    return FromMillisScaled(seconds, MillisPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    return FromMillisScaled(milliseconds, 1);
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    return TimeSpan(SaturatingAdd(ticks_, other.ticks_));
}
TimeSpan TimeSpan::operator-(TimeSpan other) const {
    return TimeSpan(SaturatingSub(ticks_, other.ticks_));
}
TimeSpan TimeSpan::operator-() const {
    return TimeSpan(SaturatingSub(0, ticks_));
}

// ---- DateTime ----

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) {
    const auto checked = FromTicks(ticks, kind);
    if (!checked) throw std::out_of_range("DateTime ticks out of range");
    data_ = checked->data_;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind) {
    const auto checked = FromParts(year, month, day, hour, minute, second, millisecond, kind);
    if (!checked) throw std::out_of_range("DateTime parts out of range");
    data_ = checked->data_;
}

std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < MinTicks || ticks > MaxTicks) return std::nullopt;
    std::uint64_t flags = 0;
    switch (kind) {
        case DateTimeKind::Unspecified:
            break;
        case DateTimeKind::Utc:
            flags = KindUtc;
            break;
        case DateTimeKind::Local:
            flags = KindLocal;
            break;
        default:
            return std::nullopt;
    }
    return DateTime(Raw{}, static_cast<std::uint64_t>(ticks) | flags);
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind) {
    using namespace std::chrono;
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(std::clamp(day, 0, 255))}};
    if (day < 1 || !ymd.ok()) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    if (millisecond < 0 || millisecond > 999) return std::nullopt;
    const std::int64_t days = sys_days{ymd}.time_since_epoch().count() + DaysToUnixEpoch;
    const std::int64_t ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                               minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                               millisecond * TimeSpan::TicksPerMillisecond;
    return FromTicks(ticks, kind);
}

DateTime DateTime::LocalFromTicks(std::int64_t ticks, bool otherReading) {
    return DateTime(Raw{},
                    static_cast<std::uint64_t>(ticks) | (otherReading ? KindLocalAmbiguousDst : KindLocal));
}

DateTimeKind DateTime::Kind() const {
    switch (data_ & FlagsMask) {
        case 0:
            return DateTimeKind::Unspecified;
        case KindUtc:
            return DateTimeKind::Utc;
        default:
            return DateTimeKind::Local;
    }
}

int DateTime::Year() const {
    int y = 0, m = 0, d = 0;
    CivilFromTicks(Ticks(), y, m, d);
    return y;
}

int DateTime::Month() const {
    int y = 0, m = 0, d = 0;
    CivilFromTicks(Ticks(), y, m, d);
    return m;
}

int DateTime::Day() const {
    int y = 0, m = 0, d = 0;
    CivilFromTicks(Ticks(), y, m, d);
    return d;
}

int DateTime::Hour() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerHour % 24);
}
int DateTime::Minute() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerMinute % 60);
}
int DateTime::Second() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerSecond % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerMillisecond % 1000);
}
// 0001-01-01 was a Monday.
int DateTime::DayOfWeek() const {
    return static_cast<int>((Ticks() / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const {
    const std::int64_t ticks = Ticks();
    return DateTime(Raw{},
                    static_cast<std::uint64_t>(ticks - ticks % TimeSpan::TicksPerDay) | (data_ & FlagsMask));
}

TimeSpan DateTime::TimeOfDay() const {
    return TimeSpan(Ticks() % TimeSpan::TicksPerDay);
}

DateTime DateTime::operator+(TimeSpan span) const {
    const std::int64_t ticks = std::clamp(SaturatingAdd(Ticks(), span.Ticks()), MinTicks, MaxTicks);
    return DateTime(Raw{}, static_cast<std::uint64_t>(ticks) | (data_ & FlagsMask));
}

DateTime DateTime::operator-(TimeSpan span) const {
    const std::int64_t ticks = std::clamp(SaturatingSub(Ticks(), span.Ticks()), MinTicks, MaxTicks);
    return DateTime(Raw{}, static_cast<std::uint64_t>(ticks) | (data_ & FlagsMask));
}

DateTime DateTime::ToUniversalTime() const {
    if (Kind() == DateTimeKind::Utc) return *this;
    const std::int64_t utc = Zone::Current().ResolveLocal(Ticks(), IsOtherReading()).utcTicks;
    return DateTime(Raw{}, static_cast<std::uint64_t>(std::clamp(utc, MinTicks, MaxTicks)) | KindUtc);
}

DateTime DateTime::ToLocalTime() const {
    if (Kind() == DateTimeKind::Local) return *this;
    const LocalReading local = Zone::Current().ToLocal(Ticks());
    if (local.localTicks > MaxTicks) return LocalFromTicks(MaxTicks, false);
    if (local.localTicks < MinTicks) return LocalFromTicks(MinTicks, false);
    return LocalFromTicks(local.localTicks, local.otherReading);
}

bool DateTime::IsDaylightSavingTime() const {
    if (Kind() == DateTimeKind::Utc) return false;
    return Zone::Current().ResolveLocal(Ticks(), IsOtherReading()).dst;
}

std::int64_t DateTime::ToBinary() const {
    if (Kind() != DateTimeKind::Local) return static_cast<std::int64_t>(data_);
    std::int64_t stored = Zone::Current().ResolveLocal(Ticks(), IsOtherReading()).utcTicks;
    if (stored < 0) stored += TicksCeiling;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(stored) | KindLocal);
}

std::optional<DateTime> DateTime::FromBinary(std::int64_t binary) {
    const auto data = static_cast<std::uint64_t>(binary);
    if ((data & KindLocal) == 0) {
        // Unspecified or Utc: the number is the value itself.
        const auto ticks = static_cast<std::int64_t>(data & TicksMask);
        if (ticks > MaxTicks) return std::nullopt;
        return DateTime(Raw{}, data);
    }
    // Local: the ticks are the instant in UTC, read back in the zone in force now.
    const Zone zone = Zone::Current();
    auto ticks = static_cast<std::int64_t>(data & TicksMask);
    if (ticks > TicksCeiling - TimeSpan::TicksPerDay) ticks -= TicksCeiling;
    bool otherReading = false;
    std::int64_t offset = 0;
    if (ticks < MinTicks) {
        offset = MinTicks - zone.ResolveLocal(MinTicks, false).utcTicks;
    } else if (ticks > MaxTicks) {
        offset = MaxTicks - zone.ResolveLocal(MaxTicks, false).utcTicks;
    } else {
        const LocalReading local = zone.ToLocal(ticks);
        offset = local.localTicks - ticks;
        otherReading = local.otherReading;
    }
    ticks += offset;
    // Small values wrap to the previous day's time of day, as the runtime does when reading them.
    if (ticks < 0) ticks += TimeSpan::TicksPerDay;
    if (ticks < MinTicks || ticks > MaxTicks) return std::nullopt;
    return LocalFromTicks(ticks, otherReading);
}

std::optional<DateTime> DateTime::FromBinaryText(std::string_view text) {
    std::int64_t binary = 0;
    if (!Numbers::ParseInt64(text, INT64_MIN, INT64_MAX, binary).empty()) return std::nullopt;
    return FromBinary(binary);
}

std::string DateTime::ToIsoText() const {
    int y = 0, m = 0, d = 0;
    CivilFromTicks(Ticks(), y, m, d);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", y, m, d, Hour(), Minute(),
                  Second(), static_cast<long long>(Ticks() % TimeSpan::TicksPerSecond));
    return buffer;
}

}  // namespace engine
