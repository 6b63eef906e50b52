/*
 * Keeps one due moment in the preferences: ResetNextRewardTime stores now plus the interval, and
 * TimeUntilReward and CanRewardNow measure the stored moment against the clock.
 */
#include "game/persistence/DailyRewardManager.h"

#include "engine/Clock.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "engine/Registry.h"

namespace ZPEngine::Scripts::Managers {

engine::TimeSpan DailyRewardManager::Interval() const {
    return engine::TimeSpan(RewardIntervalHours, RewardIntervalMinutes, RewardIntervalSeconds);
}

engine::TimeSpan DailyRewardManager::TimeUntilReward() const {
    return GetNextRewardTime() - engine::Clock::Now();
}

bool DailyRewardManager::CanRewardNow() const {
    // The reward is due at the exact stored moment too, because a remaining time of zero passes.
    return TimeUntilReward() <= engine::TimeSpan::Zero();
}

int DailyRewardManager::GetRandomReward() const {
    return engine::Random::Range(MinRewardValue, MaxRewardValue + 1);
}

void DailyRewardManager::ResetNextRewardTime() {
    StoreNextRewardTime(engine::Clock::Now() + Interval());
}

void DailyRewardManager::StoreNextRewardTime(engine::DateTime time) {
    engine::Preferences::SetString(PpkDailyReward, time.ToBinaryText());
    engine::Preferences::Save();
}

engine::DateTime DailyRewardManager::GetNextRewardTime() const {
    std::string stored = engine::Preferences::GetString(PpkDailyReward, "");
    if (!stored.empty()) {
        // An entry that does not denote a valid instant counts as missing.
        if (auto due = engine::DateTime::FromBinaryText(stored)) return due->ToLocalTime();
    }
    // Without a usable entry the due moment is one interval from now and moves along with the
    // clock at each call; it stands still once ResetNextRewardTime has stored one.
    return engine::Clock::Now() + Interval();
}

MUNCH_REGISTER(DailyRewardManager, ops.Add("ResetNextRewardTime", &DailyRewardManager::ResetNextRewardTime));

}  // namespace ZPEngine::Scripts::Managers
