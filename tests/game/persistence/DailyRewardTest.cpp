/*
 * Checks when a daily reward falls due, by moving an overridden clock and switching the process's
 * time zone around a due time kept in the preferences. Without a stored entry the wait is worked
 * out afresh from the present moment; ResetNextRewardTime() stores a fixed moment, and from then
 * on the wait counts down. The clock is set in UTC while the expectations are mostly in local wall
 * time, so the zone has to be in force before any local time is converted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "engine/Clock.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "game/persistence/DailyRewardManager.h"
#include "support/TempDir.h"

using namespace engine;
using ZPEngine::Scripts::Managers::DailyRewardManager;

namespace {

// Sets TZ for the test and restores it.
class TimeZone {
public:
    // The old value is copied into a string before TZ is changed, because the pointer from getenv
    // may not survive the setenv call.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        Set(tz);
    }
    ~TimeZone() {
        previous_.empty() ? (void)::unsetenv("TZ") : Set(previous_.c_str());
        tzset();
    }
    // tzset makes the C library take up the new value. Being static, this lets a test change zones
    // midway, while the fixture's object still restores the original at the end.
    static void Set(const char* tz) {
        ::setenv("TZ", tz, 1);
        tzset();
    }

private:
    // Empty when TZ was not set, in which case the destructor removes the variable.
    std::string previous_;
};

DateTime Local(int y, int mo, int d, int h, int mi = 0) {
    return DateTime(y, mo, d, h, mi, 0, DateTimeKind::Local);
}

struct DailyRewardTest : ::testing::Test {
    testsupport::TempDataFolder data;
    // Has to stand before the clock: members are initialised in order, and 10:00 local time
    // becomes 08:00 UTC only with Berlin summer time in force.
    TimeZone tz{"Europe/Berlin"};
    ClockOverride clock{Local(2026, 6, 1, 10).ToUniversalTime()};
    World world;
    DailyRewardManager* rewards = DailyRewardManager::Instance();
};

}  // namespace

TEST_F(DailyRewardTest, DefaultsDrawBothEndsAndWaitSixHours) {
    EXPECT_EQ(rewards->GetDefaultReward(), 30);
    EXPECT_EQ(rewards->Interval(), TimeSpan(6, 0, 0));
    Random::InitState(1);
    std::set<int> seen;
    // 20 to 50 inclusive are 31 values, so 3000 draws give each about 97 chances, and the seed
    // keeps the result the same on every run.
    for (int i = 0; i < 3000; ++i) seen.insert(rewards->GetRandomReward());
    EXPECT_EQ(*seen.begin(), 20);
    EXPECT_EQ(*seen.rbegin(), 50);
    EXPECT_EQ(seen.size(), 31u);
}

TEST_F(DailyRewardTest, WithoutAStoredEntryTheRewardIsAlwaysOneIntervalAway) {
    EXPECT_FALSE(rewards->CanRewardNow());
    EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan(6, 0, 0));
    // Longer than the whole interval, yet the wait stays at six hours, since with nothing stored
    // it is counted from the new present.
    Clock::Advance(TimeSpan(10, 0, 0));
    EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan(6, 0, 0));
    EXPECT_FALSE(Preferences::HasKey(DailyRewardManager::PpkDailyReward)) << "looking does not store";
}

TEST_F(DailyRewardTest, ResetFixesTheDueTimeWhichCountsDownAndSurvivesRestarts) {
    rewards->ResetNextRewardTime();
    std::string stored = Preferences::GetString(DailyRewardManager::PpkDailyReward);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0], '-') << "a local time's binary form is negative";
    Clock::Advance(TimeSpan(5, 59, 59));
    EXPECT_FALSE(rewards->CanRewardNow());
    Preferences::Reload();  // as after a restart: read back from the file
    Clock::Advance(TimeSpan(0, 0, 1));
    // The limit is inclusive: with exactly zero time left the reward can be taken.
    EXPECT_TRUE(rewards->CanRewardNow());
    EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan::Zero());
    Clock::Advance(TimeSpan(1, 0, 0));
    EXPECT_EQ(rewards->TimeUntilReward(), -TimeSpan(1, 0, 0)) << "negative once the due time has passed";
    EXPECT_TRUE(rewards->CanRewardNow());
}

TEST_F(DailyRewardTest, ClockMovedFromTenToSixteenMakesTheRewardDue) {
    rewards->ResetNextRewardTime();
    Clock::SetUtcNow(Local(2026, 6, 1, 16).ToUniversalTime());
    EXPECT_TRUE(rewards->CanRewardNow());
}

TEST_F(DailyRewardTest, ZeroIntervalIsDueAtOnceAfterAReset) {
    rewards->RewardIntervalHours = 0;
    rewards->ResetNextRewardTime();
    EXPECT_TRUE(rewards->CanRewardNow());
}

TEST_F(DailyRewardTest, IntervalPartsAddUpBeyondTheirUsualRange) {
    rewards->RewardIntervalHours = 0;
    rewards->RewardIntervalMinutes = 90;
    rewards->RewardIntervalSeconds = 30;
    // With no entry stored, the time left is the interval itself, which exposes the sum: 90
    // minutes and 30 seconds make 1:30:30.
    EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan(1, 30, 30));
}

TEST_F(DailyRewardTest, DueTimeKeepsItsRealMomentAcrossTimeZoneAndDaylightChanges) {
    // Stored in Berlin summer time, read in New York: the same instant, another wall time.
    rewards->ResetNextRewardTime();  // due 16:00 Berlin = 14:00 UTC = 10:00 New York
    // Only the zone changes; the clock stays at 08:00 UTC, so the six hours left must not change
    // either.
    TimeZone::Set("America/New_York");
    EXPECT_EQ(rewards->NextRewardTime().Hour(), 10);
    EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan(6, 0, 0));
    TimeZone::Set("Europe/Berlin");
    // The interval is added to the local wall time, so on the night the clocks go back a reset at
    // 23:00 falls due at 05:00 wall time, seven real hours later; the stored moment stays that one.
    Clock::SetUtcNow(Local(2026, 10, 24, 23).ToUniversalTime());
    // 23:00 summer time is 21:00 UTC, and 05:00 winter time is 04:00 UTC, hence the seven hours.
    // After 6:59:59 the reward is still one second away.
    rewards->ResetNextRewardTime();
    EXPECT_EQ(rewards->NextRewardTime().Hour(), 5);
    Clock::Advance(TimeSpan(6, 59, 59));
    EXPECT_FALSE(rewards->CanRewardNow());
    Clock::Advance(TimeSpan(0, 0, 1));
    EXPECT_TRUE(rewards->CanRewardNow());
}

TEST_F(DailyRewardTest, AnEntryThatDoesNotParseCountsAsMissing) {
    // No number at all, a number with text after it, one too large for 64 bits, and a sign without
    // digits.
    for (const char* bad : {"tomorrow", "12abc", "99999999999999999999", "-"}) {
        Preferences::SetString(DailyRewardManager::PpkDailyReward, bad);
        EXPECT_EQ(rewards->TimeUntilReward(), TimeSpan(6, 0, 0)) << bad;
        EXPECT_FALSE(rewards->CanRewardNow()) << bad;
    }
}
