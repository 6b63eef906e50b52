/*
 * Checks TimeSpan, DateTime and Clock, first against fixed values and then against answers from a
 * mono program. Conversions between local time and UTC read the process time zone, so a test that
 * depends on one holds a ScopedTimeZone while it converts. Clock is shared process state too, and
 * the tests that set it hold a ClockOverride that puts it back. The peer tests turn instants into
 * text questions, run one mono process per zone and compare the answers by position, so questions
 * and expected values must stay in the same order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/DateTime.h"

using engine::Clock;
using engine::ClockOverride;
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

// A tick is 100 nanoseconds, so a millisecond has 10,000 of them.
constexpr std::int64_t Hour = TimeSpan::TicksPerHour;
constexpr std::int64_t Minute = TimeSpan::TicksPerMinute;
// With just the top bit set, OR with a tick count leaves the low 62 bits as they are and makes the
// number negative.
constexpr std::int64_t LocalBit = INT64_MIN;  // kind bits 10

// Switches the process time zone for one test and puts the previous one back.
class ScopedTimeZone {
public:
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // survive the change. The tzset call makes the C library take up the new zone, which
    // localtime_r alone is not required to do.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Nested scopes unwind in reverse order, so an inner zone gives way to the outer one and then
    // to the zone of the process.
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, at a moment when another scope may be in force.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Holds nothing when TZ was not set, which the C library treats differently from TZ set to an
    // empty text.
    std::optional<std::string> previous_;
};

// Parts outside the calendar make the constructor throw, so a mistyped date fails the test instead
// of turning into another day.
DateTime Utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc);
}
// The parts are wall time. Which instant they mean depends on the zone in force, so the caller
// sets the zone before converting.
DateTime Local(int y, int mo, int d, int h, int mi, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, DateTimeKind::Local);
}

// ---- TimeSpan ----

TEST(TimeSpan, PartsMayExceedTheirRangeAndConvertToTotals) {
    EXPECT_EQ(TimeSpan(0, 90, 0), TimeSpan::FromHours(1.5));
    EXPECT_EQ(TimeSpan(6, 0, 0).Ticks(), 6 * Hour);
    // One hour less 30 minutes plus 15 seconds: 3600 - 1800 + 15 = 1815.
    EXPECT_EQ(TimeSpan(1, -30, 15).TotalSeconds(), 1815.0);
    EXPECT_EQ(TimeSpan(0, 0, 0), TimeSpan::Zero());
    EXPECT_DOUBLE_EQ(TimeSpan::FromMilliseconds(2500).TotalSeconds(), 2.5);
    EXPECT_EQ(TimeSpan::FromMinutes(-2).Ticks(), -2 * Minute);
}

TEST(TimeSpan, FractionsRoundToTheMillisecondHalvesAwayFromZero) {
    EXPECT_EQ(TimeSpan::FromMilliseconds(1.5).Ticks(), 2 * TimeSpan::TicksPerMillisecond);
    EXPECT_EQ(TimeSpan::FromMilliseconds(-1.5).Ticks(), -2 * TimeSpan::TicksPerMillisecond);
    // 0.0004 seconds is 0.4 milliseconds, which rounds to none. Not-a-number has no nearest
    // millisecond and counts as zero.
    EXPECT_EQ(TimeSpan::FromSeconds(0.0004).Ticks(), 0);
    EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")).Ticks(), 0);
}

TEST(TimeSpan, ArithmeticAndComparison) {
    const TimeSpan a = TimeSpan::FromSeconds(10);
    const TimeSpan b = TimeSpan::FromSeconds(4);
    EXPECT_EQ((a - b).TotalSeconds(), 6.0);
    EXPECT_EQ((b - a).TotalSeconds(), -6.0);
    EXPECT_EQ((-a).TotalSeconds(), -10.0);
    EXPECT_LT(b, a);
    // Spans compare with their sign: 10 seconds is more than -6.
    EXPECT_GT(a, b - a);
}

TEST(TimeSpan, OverflowSaturatesInsteadOfWrapping) {
    EXPECT_EQ(TimeSpan::MaxValue() + TimeSpan(1), TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::MinValue() - TimeSpan(1), TimeSpan::MinValue());
    // The smallest int64 has no positive counterpart, since its negation is one past the largest
    // value, so the result clamps to the maximum.
    EXPECT_EQ(-TimeSpan::MinValue(), TimeSpan::MaxValue());
    // Here the product of hours and ticks per hour overflows before any parts are added up, so the
    // clamp has to cover the multiplication as well.
    EXPECT_EQ(TimeSpan(INT64_MAX, 0, 0), TimeSpan::MaxValue());
    // A double this large does not fit an int64, and converting it directly would be undefined
    // behaviour in C++.
    EXPECT_EQ(TimeSpan::FromHours(1e300), TimeSpan::MaxValue());
    EXPECT_EQ(TimeSpan::FromHours(-1e300), TimeSpan::MinValue());
}

// ---- Calendar ----

struct CalendarCase {
    // Days of the week count from Sunday as 0, so Saturday would be 6.
    int year, month, day, hour, minute, second, millisecond;
    std::int64_t ticks;
    int dayOfWeek;
};

TEST(DateTimeCalendar, PartsAndTicksAgree) {
    // The first row is tick 0. The last row stops at 999 milliseconds, and the remaining 9,999
    // ticks of that millisecond separate it from MaxTicks.
    const CalendarCase cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0, 1},                             // Monday
        {1970, 1, 1, 0, 0, 0, 0, DateTime::UnixEpochTicks, 4},   // Thursday
        {2000, 2, 29, 12, 0, 0, 0, 630'874'224'000'000'000, 2},  // leap day of a century leap year
        {2024, 3, 31, 0, 30, 0, 0, 638'474'418'000'000'000, 0},  // Sunday
        {9999, 12, 31, 23, 59, 59, 999, DateTime::MaxTicks - 9'999, 5},
    };
    // Goes both ways: parts to ticks, then a fresh value from the ticks back to parts, so an error
    // in one direction is not hidden by the same error in the other.
    for (const CalendarCase& c : cases) {
        SCOPED_TRACE(c.ticks);
        const DateTime t(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(t.Ticks(), c.ticks);
        EXPECT_EQ(t.Kind(), DateTimeKind::Unspecified);
        const DateTime back(c.ticks);
        EXPECT_EQ(back.Year(), c.year);
        EXPECT_EQ(back.Month(), c.month);
        EXPECT_EQ(back.Day(), c.day);
        EXPECT_EQ(back.Hour(), c.hour);
        EXPECT_EQ(back.Minute(), c.minute);
        EXPECT_EQ(back.Second(), c.second);
        EXPECT_EQ(back.Millisecond(), c.millisecond);
        EXPECT_EQ(back.DayOfWeek(), c.dayOfWeek);
    }
    // The text has seven decimals, one digit for each power of ten down to a single tick.
    EXPECT_EQ(DateTime(DateTime::MaxTicks).ToIsoText(), "9999-12-31 23:59:59.9999999");
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, 10).Date().ToIsoText(), "2024-05-06 00:00:00.0000000");
}

TEST(DateTimeCalendar, ImpossiblePartsGiveNoValue) {
    // Year 0 and year 10000 lie just outside the range. 1900 divides by 100 but not by 400, so it
    // has no 29 February, unlike 2000 in the table above. Hour 24 and minute 60 are refused and
    // not carried over, in contrast to TimeSpan.
    const int bad[][6] = {{0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
                          {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
                          {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
                          {2024, 1, 1, 0, 0, -1}};
    for (const auto& p : bad) {
        EXPECT_FALSE(DateTime::FromParts(p[0], p[1], p[2], p[3], p[4], p[5]))
            << p[0] << "-" << p[1] << "-" << p[2];
    }
    EXPECT_FALSE(DateTime::FromParts(2024, 1, 1, 0, 0, 0, 1000));
    // The same bad input is reported in two ways: the From functions return an empty optional, and
    // the constructors throw.
    EXPECT_THROW(DateTime(2023, 2, 29, 0, 0, 0), std::out_of_range);
    EXPECT_FALSE(DateTime::FromTicks(-1));
    EXPECT_FALSE(DateTime::FromTicks(DateTime::MaxTicks + 1));
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
}

TEST(DateTimeArithmetic, AddDifferenceAndCompareIgnoreTheKind) {
    // No zone is set here because none is needed: adding moves the wall time, so 22:00 plus six
    // hours reads 04:00 in any zone.
    const DateTime start = Local(2024, 12, 31, 22, 0);
    const DateTime later = start + TimeSpan(6, 0, 0);
    EXPECT_EQ(later.ToIsoText(), "2025-01-01 04:00:00.0000000");
    EXPECT_EQ(later.Kind(), DateTimeKind::Local);
    EXPECT_EQ((later - start).TotalSeconds(), 6 * 3600.0);
    EXPECT_EQ((start - later).TotalSeconds(), -6 * 3600.0);
    EXPECT_EQ(later - TimeSpan(6, 0, 0), start);
    // Same ticks, different kinds: equal, as the runtime the stored form comes from compares them.
    EXPECT_EQ(Utc(2024, 1, 1, 0, 0), DateTime(2024, 1, 1, 0, 0, 0));
    EXPECT_LT(start, later);
}

TEST(DateTimeArithmetic, ResultsPastEitherEndClampToTheEnd) {
    EXPECT_EQ((DateTime::MaxValue() + TimeSpan(1)).Ticks(), DateTime::MaxTicks);
    EXPECT_EQ((DateTime::MinValue() - TimeSpan(1)).Ticks(), 0);
    // The clamped result must still carry its kind, so clamping cannot simply hand back MaxValue.
    EXPECT_EQ((Local(9999, 12, 31, 0, 0) + TimeSpan::MaxValue()).Kind(), DateTimeKind::Local);
    // Both operands are at their lowest. The sum must stay at tick 0 and not wrap round to a large
    // positive count.
    EXPECT_EQ((DateTime::MinValue() + TimeSpan::MinValue()).Ticks(), 0);
}

// ---- Time zones ----

TEST(DateTimeZone, ConversionsFollowTheCurrentZone) {
    const DateTime summerNoon = Utc(2024, 7, 1, 12, 0);
    const DateTime winterNoon = Utc(2024, 1, 15, 12, 0);
    // The first text of a pair is the summer reading, the second the winter one. Lord Howe moves
    // its clocks by half an hour: noon UTC is 22:30 at +10:30 in July and 23:00 at +11 in January.
    // Kolkata stays at +5:30 all year.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"UTC", {"2024-07-01 12:00", "2024-01-15 12:00"}},
        {"Europe/Berlin", {"2024-07-01 14:00", "2024-01-15 13:00"}},
        {"America/New_York", {"2024-07-01 08:00", "2024-01-15 07:00"}},
        {"Asia/Kolkata", {"2024-07-01 17:30", "2024-01-15 17:30"}},
        {"Australia/Lord_Howe", {"2024-07-01 22:30", "2024-01-15 23:00"}},
    };
    for (const auto& [zone, local] : expected) {
        SCOPED_TRACE(zone);
        // Declared inside the loop, so the previous zone is back before the next one is set.
        ScopedTimeZone tz(zone.c_str());
        const DateTime summer = summerNoon.ToLocalTime();
        const DateTime winter = winterNoon.ToLocalTime();
        EXPECT_EQ(summer.Kind(), DateTimeKind::Local);
        // The first 16 characters reach to the minute, as the table does.
        EXPECT_EQ(summer.ToIsoText().substr(0, 16), local.first);
        EXPECT_EQ(winter.ToIsoText().substr(0, 16), local.second);
        EXPECT_EQ(summer.ToUniversalTime(), summerNoon);
        EXPECT_EQ(winter.ToUniversalTime().Kind(), DateTimeKind::Utc);
        EXPECT_EQ(winter.ToUniversalTime(), winterNoon);
    }
}

TEST(DateTimeZone, UnspecifiedCountsAsLocalToUtcAndAsUtcToLocal) {
    ScopedTimeZone tz("Asia/Kolkata");
    const DateTime plain(2024, 1, 1, 12, 0, 0);
    // Noon less 5:30 is 06:30, and noon plus 5:30 is 17:30 on the next line. The same value shifts
    // in opposite directions because its kind leaves the source open.
    EXPECT_EQ(plain.ToUniversalTime().ToIsoText(), "2024-01-01 06:30:00.0000000");
    EXPECT_EQ(plain.ToLocalTime().ToIsoText(), "2024-01-01 17:30:00.0000000");
    EXPECT_EQ(Utc(2024, 1, 1, 12, 0).ToUniversalTime().ToIsoText(), "2024-01-01 12:00:00.0000000");
}

TEST(DateTimeZone, DaylightChangeInBerlin) {
    ScopedTimeZone tz("Europe/Berlin");
    // Skipped hour (02:00-03:00 on 31 March 2024): read with the standard offset of before the change.
    EXPECT_EQ(Local(2024, 3, 31, 2, 30).ToUniversalTime(), Utc(2024, 3, 31, 1, 30));
    EXPECT_FALSE(Local(2024, 3, 31, 2, 30).IsDaylightSavingTime());
    EXPECT_TRUE(Local(2024, 3, 31, 3, 0).IsDaylightSavingTime());
    // 03:00 is the first reading at +2, so it is 01:00 UTC. The skipped 02:30 above, read at +1,
    // is 01:30 UTC, which a clock shows as 03:30: a skipped time lands after the change, not
    // before it.
    EXPECT_EQ(Local(2024, 3, 31, 3, 0).ToUniversalTime(), Utc(2024, 3, 31, 1, 0));

    // Repeated hour (02:00-03:00 on 27 October 2024): a wall time alone is standard time...
    EXPECT_EQ(Local(2024, 10, 27, 2, 30).ToUniversalTime(), Utc(2024, 10, 27, 1, 30));
    // Read at +1, 02:30 is 01:30 UTC, the later of its two instants.
    EXPECT_FALSE(Local(2024, 10, 27, 2, 30).IsDaylightSavingTime());
    // ...but both instants that show 02:30 keep their identity through local time and the binary form.
    for (const DateTime instant : {Utc(2024, 10, 27, 0, 30), Utc(2024, 10, 27, 1, 30)}) {
        SCOPED_TRACE(instant.ToIsoText());
        const DateTime local = instant.ToLocalTime();
        EXPECT_EQ(local.ToIsoText(), "2024-10-27 02:30:00.0000000");
        EXPECT_EQ(local.ToUniversalTime(), instant);
        // The stored number holds the UTC instant, so two values with the same wall time get
        // different numbers.
        EXPECT_EQ(local.ToBinary(), LocalBit | instant.Ticks());
        const auto read = DateTime::FromBinary(local.ToBinary());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ToUniversalTime(), instant);
        // Hour 0 picks out the earlier instant, 00:30 UTC, which falls under daylight time at +2.
        // At 01:30 UTC the offset is already +1.
        EXPECT_EQ(read->IsDaylightSavingTime(), instant.Hour() == 0);
    }
    // Adding to a local value moves its wall time; within the repeated hour it keeps its reading.
    const DateTime early = Utc(2024, 10, 27, 0, 30).ToLocalTime();
    const DateTime late = Utc(2024, 10, 27, 1, 30).ToLocalTime();
    // The wall time becomes 02:40 for both values, and the kept reading decides the instant: 00:40
    // UTC at +2 for the early one, 01:40 UTC at +1 for the late one.
    EXPECT_EQ((early + TimeSpan(0, 10, 0)).ToUniversalTime(), Utc(2024, 10, 27, 0, 40));
    EXPECT_EQ((late + TimeSpan(0, 10, 0)).ToUniversalTime(), Utc(2024, 10, 27, 1, 40));
    // The sum reads 03:30, outside the repeated hour, so the daylight reading no longer applies.
    // At +1 that is 02:30 UTC, two real hours after the start although one was added.
    EXPECT_EQ((early + TimeSpan(1, 0, 0)).ToUniversalTime(), Utc(2024, 10, 27, 2, 30));
}

TEST(DateTimeZone, RepeatedWallTimesOfOtherKindsKeepTheirInstants) {
    struct Case {
        const char* zone;
        DateTime earlier, later;  // two UTC instants that show the same wall time
        DateTime usual;           // the one a bare wall time is taken to mean
    };
    // Moscow shows 01:30 at 21:30 UTC (+4) and again at 22:30 UTC (+3). Dublin shows 01:30 at
    // 00:30 UTC (+1) and at 01:30 UTC (+0). In both, the bare wall time means the earlier instant,
    // whereas Berlin takes the later, so a rule that picks by position alone would fail one of the
    // tests.
    const Case cases[] = {
        // Moscow 2014: +4 to +3, both standard time; the offset of before the change.
        {"Europe/Moscow", Utc(2014, 10, 25, 21, 30), Utc(2014, 10, 25, 22, 30), Utc(2014, 10, 25, 21, 30)},
        // Dublin keeps winter time as its daylight saving (negative); the summer reading is standard.
        {"Europe/Dublin", Utc(2024, 10, 27, 0, 30), Utc(2024, 10, 27, 1, 30), Utc(2024, 10, 27, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone tz(c.zone);
        const DateTime wall = c.earlier.ToLocalTime();
        EXPECT_EQ(wall.ToIsoText(), c.later.ToLocalTime().ToIsoText());
        // Building the value from its ticks drops the reading that ToLocalTime kept, which leaves
        // the usual one for the zone.
        EXPECT_EQ(DateTime(wall.Ticks(), DateTimeKind::Local).ToUniversalTime(), c.usual);
        for (const DateTime instant : {c.earlier, c.later}) {
            const auto read = DateTime::FromBinary(instant.ToLocalTime().ToBinary());
            ASSERT_TRUE(read);
            EXPECT_EQ(read->ToUniversalTime(), instant);
            // Writing the value again must give the same number, so repeated saving and loading
            // cannot drift by an hour.
            EXPECT_EQ(read->ToBinary(), LocalBit | instant.Ticks());
        }
    }
}

// ---- Binary form ----

TEST(DateTimeBinary, UtcAndUnspecifiedKeepTheirTicksAndKindBits) {
    const DateTime utc = Utc(2024, 7, 1, 12, 0);
    // The two top bits are 01 for UTC and 00 for unspecified, so an unspecified value is stored as
    // its plain tick count.
    EXPECT_EQ(utc.ToBinary(), utc.Ticks() | (std::int64_t{1} << 62));
    const DateTime plain(2024, 7, 1, 12, 0, 0);
    EXPECT_EQ(plain.ToBinary(), plain.Ticks());
    // MaxValue and MinValue are included to show that the largest tick count does not spill into
    // the kind bits and that zero survives.
    for (const DateTime t : {utc, plain, DateTime::MaxValue(), DateTime::MinValue()}) {
        const auto back = DateTime::FromBinary(t.ToBinary());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Ticks(), t.Ticks());
        EXPECT_EQ(back->Kind(), t.Kind());
    }
}

TEST(DateTimeBinary, LocalValuesStoreTheUtcInstantWithKindBits10) {
    ScopedTimeZone tz("Europe/Berlin");
    const DateTime due = Local(2024, 7, 1, 16, 0);
    const std::int64_t binary = due.ToBinary();
    EXPECT_LT(binary, 0);
    // 16:00 in Berlin in July is at +2, so the number carries 14:00 UTC and not the wall time.
    EXPECT_EQ(binary, LocalBit | Utc(2024, 7, 1, 14, 0).Ticks());
    EXPECT_EQ(due.ToBinaryText(), std::to_string(binary));
    const auto back = DateTime::FromBinary(binary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Kind(), DateTimeKind::Local);
    EXPECT_EQ(back->ToIsoText(), due.ToIsoText());
}

TEST(DateTimeBinary, DueTimeKeepsItsInstantAcrossAZoneChange) {
    // Declared outside the block so that the text outlives the Berlin zone, as a saved value
    // would.
    std::string stored;
    {
        ScopedTimeZone berlin("Europe/Berlin");
        // 10:00 plus six hours is 16:00 in Berlin, which is 14:00 UTC. New York in July is at -4
        // and shows that instant as 10:00.
        stored = (Local(2024, 7, 1, 10, 0) + TimeSpan(6, 0, 0)).ToBinaryText();
    }
    ScopedTimeZone newYork("America/New_York");
    const auto due = DateTime::FromBinaryText(stored);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->Kind(), DateTimeKind::Local);
    EXPECT_EQ(due->ToIsoText(), "2024-07-01 10:00:00.0000000");
    EXPECT_EQ(due->ToUniversalTime(), Utc(2024, 7, 1, 14, 0));
}

TEST(DateTimeBinary, DueTimeKeepsItsInstantAcrossADaylightChange) {
    ScopedTimeZone berlin("Europe/Berlin");
    // Stored on the evening before clocks go back, due six real hours later.
    const DateTime now = Local(2024, 10, 26, 23, 0);
    // The six hours are added in UTC because adding to a local value moves the wall time. 23:00 at
    // +2 is 21:00 UTC; six hours later it is 03:00 UTC, shown as 04:00 at +1. Added to the wall
    // time it would read 05:00, seven real hours later.
    const std::string stored = (now.ToUniversalTime() + TimeSpan(6, 0, 0)).ToLocalTime().ToBinaryText();
    const auto due = DateTime::FromBinaryText(stored);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->ToIsoText(), "2024-10-27 04:00:00.0000000");
    EXPECT_EQ(due->ToUniversalTime() - now.ToUniversalTime(), TimeSpan(6, 0, 0));
}

TEST(DateTimeBinary, LocalInstantsNearTheStartOfTheRange) {
    ScopedTimeZone kolkata("Asia/Kolkata");
    // A local time just after 0001-01-01 00:00 east of UTC has a negative UTC instant; it is stored
    // in the top of the tick range and read back as the same local time.
    const DateTime early(1, 1, 1, 2, 0, 0, DateTimeKind::Local);
    const std::int64_t binary = early.ToBinary();
    EXPECT_LT(binary, 0);
    // The mask removes the two kind bits. What is left must lie within one day of the top of the
    // 62-bit field, which is where an instant slightly below zero ends up.
    EXPECT_GT(binary & 0x3FFF'FFFF'FFFF'FFFF, 0x3FFF'FFFF'FFFF'FFFF - TimeSpan::TicksPerDay);
    const auto back = DateTime::FromBinary(binary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToIsoText(), early.ToIsoText());

    // West of UTC, the first hours of the range read as a time of day of the first day.
    ScopedTimeZone newYork("America/New_York");
    // Tick 0 in UTC is the evening before the range begins in New York. The day cannot go below
    // the first, so the time of day is kept and the date stays put, which gives an hour past noon
    // on day 1.
    const auto wrapped = DateTime::FromBinary(LocalBit | 0);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->Year(), 1);
    EXPECT_EQ(wrapped->Day(), 1);
    EXPECT_GT(wrapped->Hour(), 12);
}

struct TextCase {
    const char* text;
    bool valid;
};

TEST(DateTimeBinary, TextReadingIsStrict) {
    ScopedTimeZone tz("Europe/Berlin");
    // These texts need names because the table stores bare pointers from c_str; a temporary string
    // would be gone before the loop reads it.
    const std::string maxText = std::to_string(DateTime::MaxTicks);
    const std::string pastMax = std::to_string(DateTime::MaxTicks + 1);
    // Far below the int64 limit as a number, but its ticks are out of range once the UTC bit is
    // taken off. The limit applies to the ticks and not to the number as a whole.
    const std::string utcPastMax = std::to_string((std::int64_t{1} << 62) | (DateTime::MaxTicks + 1));
    // A local instant at the very end of the range moves past it in a zone east of UTC.
    const std::string localPastMax = std::to_string(LocalBit | DateTime::MaxTicks);
    // The long negative entry near the top is LocalBit plus 638554248000000000, a local value
    // whose instant is 10:00 UTC on 1 July 2024. The last two entries bracket the rule for
    // instants before the range: one tick before is accepted, two days before is not.
    const TextCase cases[] = {
        {"0", true},
        {"-0", true},
        {"638554320000000000", true},
        {"-8584817788854775808", true},
        {maxText.c_str(), true},
        {"", false},
        {"-", false},
        {"+638554320000000000", false},
        {" 638554320000000000", false},
        {"638554320000000000 ", false},
        {"638554320000000000x", false},
        {"6385543200000000.5", false},
        {"0x1F", false},
        {"twelve", false},
        {"9223372036854775808", false},   // one past the int64 range
        {"-9223372036854775809", false},  // one below it
        {"99999999999999999999999", false},
        {pastMax.c_str(), false},
        {utcPastMax.c_str(), false},
        {localPastMax.c_str(), false},
        {"-4611686018427387905", true},   // kind bits 10, ticks all ones: one tick before the range in UTC
        {"-4611687746427387904", false},  // kind bits 10, ticks two days short of all ones: far past the end
    };
    for (const TextCase& c : cases) {
        // The text is printed in quotes so that a leading or trailing space shows in the failure
        // message.
        EXPECT_EQ(DateTime::FromBinaryText(c.text).has_value(), c.valid) << '"' << c.text << '"';
    }
    const auto value = DateTime::FromBinaryText("638554320000000000");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(value->ToIsoText(), "2024-07-01 12:00:00.0000000");
}

// ---- Clock ----

TEST(Clock, StoppedClockAdvancesOnlyWhenTold) {
    ScopedTimeZone tz("Europe/Berlin");
    // The override stops the clock at this instant and restores the earlier setting when the test
    // ends, even after a failed check.
    ClockOverride restore(Utc(2024, 7, 1, 8, 0));
    EXPECT_TRUE(Clock::IsStopped());
    EXPECT_EQ(Clock::UtcNow(), Utc(2024, 7, 1, 8, 0));
    EXPECT_EQ(Clock::UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(Clock::Now().Kind(), DateTimeKind::Local);
    // 08:00 UTC is 10:00 in Berlin in July; the six hours added next bring it to 16:00.
    EXPECT_EQ(Clock::Now().ToIsoText(), "2024-07-01 10:00:00.0000000");
    Clock::Advance(TimeSpan(6, 0, 0));
    EXPECT_EQ(Clock::Now().ToIsoText(), "2024-07-01 16:00:00.0000000");
    // A local value is converted before it is stored: 18:00 in Berlin in December is at +1, so the
    // clock holds 17:00 UTC.
    Clock::SetUtcNow(Local(2024, 12, 24, 18, 0));
    EXPECT_EQ(Clock::UtcNow(), Utc(2024, 12, 24, 17, 0));
}

TEST(Clock, RunningClockFollowsTheSystemClockPlusAnOffset) {
    // Made without a time, this guard serves to put the clock back after the calls below have
    // changed it.
    ClockOverride restore;
    Clock::UseSystemClock();
    EXPECT_FALSE(Clock::IsStopped());
    // An independent reading of the system clock in ticks: whole microseconds times 10, counted
    // from the same epoch.
    const auto systemTicks = [] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return DateTime::UnixEpochTicks +
               std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
    };
    const std::int64_t before = systemTicks();
    const std::int64_t read = Clock::UtcNow().Ticks();
    const std::int64_t after = systemTicks();
    // The clock is read between two system readings and must lie between them. The slack of 10
    // ticks is one microsecond, enough for rounding down to whole microseconds.
    EXPECT_GE(read, before - 10);
    EXPECT_LE(read, after + 10);

    Clock::Advance(TimeSpan(2, 0, 0));
    const std::int64_t ahead = Clock::UtcNow().Ticks() - systemTicks();
    // The two clocks are not read at the same moment, so the lower bound leaves a minute for a
    // stalled machine.
    EXPECT_GT(ahead, 2 * Hour - Minute);
    EXPECT_LE(ahead, 2 * Hour + 10);
    // Choosing the system clock again also drops the offset. If it stayed, the difference would
    // still be about two hours and not under a minute.
    Clock::UseSystemClock();
    EXPECT_LT(Clock::UtcNow().Ticks() - systemTicks(), Minute);
}

TEST(Clock, OverrideRestoresThePreviousSetting) {
    ClockOverride outer(Utc(2030, 1, 1, 0, 0));
    {
        ClockOverride inner(Utc(2040, 1, 1, 0, 0));
        // The inner clock is moved as well as set, so leaving the block has to undo both.
        Clock::Advance(TimeSpan(1, 0, 0));
        EXPECT_EQ(Clock::UtcNow(), Utc(2040, 1, 1, 1, 0));
    }
    EXPECT_EQ(Clock::UtcNow(), Utc(2030, 1, 1, 0, 0));
}

// ---- The reference runtime as a peer ----

// Compiles the peer program once and answers batches of questions in one process per time zone.
class RuntimePeer : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. If a step fails it returns with compiled_
    // still false, and SetUp decides what that means.
    static void SetUpTestSuite() {
        if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0) return;
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place with the name it created.
        char pattern[] = "/tmp/munch-datepeer-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        // Recorded before compiling, so the directory is removed at the end even when the compiler
        // fails.
        dir_ = pattern;
        const std::string source = std::string(MUNCH_TEST_FIXTURES) + "/engine/mono/DatePeer.cs";
        const std::string command =
            "mcs -nologo -out:'" + dir_ + "/peer.exe' '" + source + "' >'" + dir_ + "/mcs.log' 2>&1";
        compiled_ = std::system(command.c_str()) == 0;
    }
    // The statics are cleared along with the directory, so a repeated run of the suite builds the
    // peer again and does not look for a deleted program.
    static void TearDownTestSuite() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        dir_.clear();
        compiled_ = false;
    }

    void SetUp() override {
        if (!compiled_) {
            // A build server must have the tools, so there their absence is a failure; elsewhere
            // the tests are skipped. Either way the test body does not run.
            if (std::getenv("CI") != nullptr)
                FAIL() << "mcs/mono are needed for the peer tests (scripts/deps.sh test)";
            GTEST_SKIP() << "mcs/mono not available";
        }
    }

    // Sends one question per line and returns the output lines in order. If the pipe cannot be
    // opened the result is empty, and a peer that stops early gives a short one, so callers
    // compare the sizes before they index.
    static std::vector<std::string> Ask(const std::string& zone, const std::vector<std::string>& questions) {
        const std::string in = dir_ + "/questions.txt";
        {
            // The inner block closes the stream, which flushes the questions to disk before the
            // peer starts reading them.
            std::ofstream out(in);
            for (const std::string& q : questions) out << q << '\n';
        }
        // The peer is a separate process and gets its zone through its own environment; it must be
        // the zone the caller has set for this process, or the answers cannot match. LC_ALL=C
        // keeps its output independent of the user's locale.
        const std::string command = "TZ='" + zone + "' LC_ALL=C mono '" + dir_ + "/peer.exe' <'" + in + "'";
        std::vector<std::string> answers;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return answers;
        // An answer has to fit in this buffer. A longer line would arrive as two entries and fail
        // the size check of the caller.
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            answers.push_back(text);
        }
        pclose(pipe);
        return answers;
    }

    static std::string dir_;
    static bool compiled_;
};

std::string RuntimePeer::dir_;
bool RuntimePeer::compiled_ = false;

// UTC instants every 15 minutes from 3 hours before to 3 hours after each change of offset in the years
// given, plus random instants over a wide span (whole milliseconds, as the peer's parts carry them): the
// places where the conversions can go wrong.
std::vector<std::int64_t> InstantsToCheck(const std::vector<int>& changeYears) {
    std::vector<std::int64_t> instants;
    for (int year : changeYears) {
        const std::int64_t start = DateTime(year, 1, 1, 0, 0, 0).Ticks();
        const std::int64_t end = DateTime(year + 1, 1, 1, 0, 0, 0).Ticks();
        std::tm prev{};
        // Marks that there is no earlier reading yet, so the first sample of a year is not taken
        // for a change. The offsets come from localtime_r in the current zone, so the caller must
        // set that zone first.
        std::int64_t prevOffset = INT64_MIN;
        for (std::int64_t t = start; t < end; t += 15 * Minute) {
            const std::time_t s = (t - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
            localtime_r(&s, &prev);
            if (prevOffset != INT64_MIN && prev.tm_gmtoff != prevOffset) {
                // Both ends are included: six hours in steps of a quarter hour give 25 instants
                // per change. A zone without changes adds none here and relies on the random ones.
                for (std::int64_t u = t - 3 * Hour; u <= t + 3 * Hour; u += 15 * Minute)
                    instants.push_back(u);
            }
            prevOffset = prev.tm_gmtoff;
        }
    }
    // The fixed seed gives the same instants from run to run, so a mismatch can be reproduced.
    std::mt19937_64 random(20240701);
    std::uniform_int_distribution<std::int64_t> anyTime(DateTime(1800, 1, 1, 0, 0, 0).Ticks(),
                                                        DateTime(2300, 1, 1, 0, 0, 0).Ticks());
    // The integer division cuts off the ticks below a millisecond, and the multiplication turns
    // the result back into ticks.
    for (int i = 0; i < 500; ++i)
        instants.push_back(anyTime(random) / TimeSpan::TicksPerMillisecond * 10'000);
    return instants;
}

TEST_F(RuntimePeer, BinaryFormAgreesInBothDirectionsInSeveralZones) {
    // Amsterdam had an offset with seconds until 1937, which the random instants reach. Zones where the
    // peer's own round trip loses the instant (Dublin's negative daylight saving, Moscow's 2014 change of
    // standard offset) are covered by the unit tests above instead.
    const char* zones[] = {"UTC",
                           "Europe/Berlin",
                           "America/New_York",
                           "Asia/Kolkata",
                           "Australia/Lord_Howe",
                           "Pacific/Chatham",
                           "Europe/Amsterdam"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        // Set before the instants are chosen, because both that search and ToLocalTime below use
        // the process zone.
        ScopedTimeZone tz(zone);
        const std::vector<std::int64_t> instants = InstantsToCheck({1990, 2024, 2025, 2045});

        // For each instant: its local wall time as parts (both ways), its UTC conversion to local,
        // and the reading of its binary form.
        std::vector<std::string> questions;
        // Runs parallel to instants, while questions grows by three per instant. The answers for
        // instant i are therefore at 3i, 3i + 1 and 3i + 2.
        std::vector<DateTime> walls;
        for (std::int64_t u : instants) {
            const DateTime wall = DateTime(u, DateTimeKind::Utc).ToLocalTime();
            walls.push_back(wall);
            std::ostringstream l;
            l << "L " << wall.Year() << ' ' << wall.Month() << ' ' << wall.Day() << ' ' << wall.Hour() << ' '
              << wall.Minute() << ' ' << wall.Second() << ' ' << wall.Millisecond();
            questions.push_back(l.str());
            questions.push_back("U " + std::to_string(u));
            questions.push_back("B " + std::to_string(LocalBit | u));
        }
        const std::vector<std::string> answers = Ask(zone, questions);
        ASSERT_EQ(answers.size(), questions.size());

        // Counts per zone and ends the loop at ten, so one wrong rule does not flood the output
        // with hundreds of failures.
        int mismatches = 0;
        for (size_t i = 0; i < instants.size() && mismatches < 10; ++i) {
            const std::int64_t u = instants[i];
            const DateTime& wall = walls[i];
            // Rebuilt from its parts to match the L question, which carries no more than that. In
            // a repeated hour this loses the reading that wall still has, so the two can stand for
            // different instants.
            const DateTime parts(wall.Year(), wall.Month(), wall.Day(), wall.Hour(), wall.Minute(),
                                 wall.Second(), wall.Millisecond(), DateTimeKind::Local);
            std::ostringstream ours;
            // The text must match the peer's character for character: binary form and UTC ticks,
            // then wall ticks and binary form, then kind, ticks and binary form of the value read,
            // with bars between the three groups.
            ours << parts.ToBinary() << ' ' << parts.ToUniversalTime().Ticks();
            ours << '|' << wall.Ticks() << ' ' << wall.ToBinary();
            const auto read = DateTime::FromBinary(LocalBit | u);
            ours << '|';
            if (read) {
                ours << static_cast<int>(read->Kind()) << ' ' << read->Ticks() << ' ' << read->ToBinary();
            } else {
                ours << "ERR";
            }
            const std::string theirs = answers[3 * i] + '|' + answers[3 * i + 1] + '|' + answers[3 * i + 2];
            if (ours.str() != theirs) {
                ++mismatches;
                ADD_FAILURE() << "instant " << DateTime(u).ToIsoText() << " UTC, local " << wall.ToIsoText()
                              << "\n ours:   " << ours.str() << "\n theirs: " << theirs;
            }
        }
    }
}

TEST_F(RuntimePeer, NumbersFromThePeerReadAsTheSameWallTime) {
    // Local wall times as parts, encoded by the peer, decoded by us, and the ends of the tick range.
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Chatham",
                           "Europe/Moscow"};
    // A row holds year, month, day, hour, minute, second and millisecond. The 2024 dates around
    // the changes hit a skipped or repeated time in one zone: 10 March 02:30 does not exist in New
    // York, and 7 April 02:45 occurs twice in Chatham. They are ordinary times in the other zones,
    // and all rows are asked in all zones.
    const std::vector<std::string> walls = {
        "2014 10 26 1 30 0 0",  // Moscow moved its standard offset back from +4 to +3
        "2024 3 31 2 30 0 0",  "2024 10 27 2 30 0 0",    "2024 3 10 2 30 0 0", "2024 11 3 1 30 0 0",
        "2024 4 7 2 45 0 0",   "2024 9 29 2 45 0 0",     "2024 7 1 10 0 0 0",  "2038 7 1 10 0 0 123",
        "2060 1 1 0 0 0 0",    "2000 2 29 23 59 59 999",
    };
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        std::vector<std::string> questions;
        for (const std::string& w : walls) questions.push_back("L " + w);
        const std::vector<std::string> encoded = Ask(zone, questions);
        ASSERT_EQ(encoded.size(), walls.size());
        for (size_t i = 0; i < walls.size(); ++i) {
            std::istringstream fields(walls[i]);
            int p[7];
            for (int& v : p) fields >> v;
            const DateTime wall(p[0], p[1], p[2], p[3], p[4], p[5], p[6], DateTimeKind::Local);
            // The answer to an L question is the binary form, a space and the UTC ticks; the part
            // before the space is enough here.
            const std::string number = encoded[i].substr(0, encoded[i].find(' '));
            EXPECT_EQ(wall.ToBinaryText(), number) << walls[i];
            // Berlin's skipped 02:30 on 31 March is encoded as 01:30 UTC, so reading it back gives
            // 03:30 and not the time that went in.
            const auto read = DateTime::FromBinaryText(number);
            ASSERT_TRUE(read) << number;
            // A skipped wall time comes back as the instant it was taken to mean, any other as itself.
            EXPECT_EQ(read->ToIsoText(), wall.ToUniversalTime().ToLocalTime().ToIsoText()) << walls[i];
        }
    }
}

TEST_F(RuntimePeer, NumbersAtTheEndsOfTheRangeDecodeAlike) {
    // Serves two purposes: as a bit it marks UTC, and as a number it is the first value too large
    // for the 62 tick bits, so subtracting from it gives instants before the range.
    constexpr std::int64_t ceiling = std::int64_t{1} << 62;
    // The numbers sit on both sides of each limit, with the kind bits varied. MaxTicks less 20
    // hours stays in range in all five zones, while MaxTicks itself moves past the end in zones
    // east of UTC. One entry sets both kind bits, and -1 sets every bit.
    const std::int64_t numbers[] = {
        LocalBit | 0,
        LocalBit | Hour,
        LocalBit | (ceiling - Hour),  // a negative UTC instant
        LocalBit | (ceiling - 2 * TimeSpan::TicksPerDay),
        LocalBit | DateTime::MaxTicks,
        LocalBit | (DateTime::MaxTicks - 20 * Hour),
        LocalBit | (DateTime::MaxTicks + Hour),
        static_cast<std::int64_t>(0xC000'0000'0000'0000ull) | Utc(2024, 10, 27, 0, 30).Ticks(),
        (ceiling | DateTime::MaxTicks),
        (ceiling | (DateTime::MaxTicks + 1)),
        DateTime::MaxTicks + 1,
        -1,
    };
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata", "Pacific/Chatham", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        std::vector<std::string> questions;
        for (std::int64_t n : numbers) questions.push_back("B " + std::to_string(n));
        const std::vector<std::string> answers = Ask(zone, questions);
        ASSERT_EQ(answers.size(), questions.size());
        for (size_t i = 0; i < questions.size(); ++i) {
            const auto read = DateTime::FromBinary(numbers[i]);
            // A refused number has to be refused by both sides, shown as ERR. The kind is compared
            // as an integer, so the numbering of DateTimeKind must stay the same as the peer's.
            const std::string ours = read ? std::to_string(static_cast<int>(read->Kind())) + ' ' +
                                                std::to_string(read->Ticks()) + ' ' +
                                                std::to_string(read->ToBinary())
                                          : "ERR";
            EXPECT_EQ(ours, answers[i]) << numbers[i];
        }
    }
}

}  // namespace
