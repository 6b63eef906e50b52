#pragma once
// Tells when the next timed reward is due and draws its amount. The due time is kept in the
// preference store, so it survives restarts and keeps its real moment across time-zone changes.
#include "engine/DateTime.h"
#include "game/flow/PersistentSingleton.h"

namespace ZPEngine::Scripts::Managers {

class DailyRewardManager : public Tools::PersistentSingleton<DailyRewardManager> {
public:
    static constexpr const char* PpkDailyReward = "DAILY_REWARD";

    bool Disable = false;
    int RewardIntervalHours = 6;
    int RewardIntervalMinutes = 0;
    int RewardIntervalSeconds = 0;
    int DefaultRewardValue = 30;
    int MinRewardValue = 20;
    int MaxRewardValue = 50;

    void Fields(engine::FieldVisitor& v) override {
        v("Disable", Disable);
        v("RewardIntervalHours", RewardIntervalHours);
        v("RewardIntervalMinutes", RewardIntervalMinutes);
        v("RewardIntervalSeconds", RewardIntervalSeconds);
        v("DefaultRewardValue", DefaultRewardValue);
        v("MinRewardValue", MinRewardValue);
        v("MaxRewardValue", MaxRewardValue);
    }

    engine::DateTime NextRewardTime() const { return GetNextRewardTime(); }
    // Negative once the due time has passed.
    engine::TimeSpan TimeUntilReward() const;
    bool CanRewardNow() const;
    int GetRandomReward() const;
    int GetDefaultReward() const { return DefaultRewardValue; }
    void ResetNextRewardTime();

    engine::TimeSpan Interval() const;

private:
    void StoreNextRewardTime(engine::DateTime time);
    engine::DateTime GetNextRewardTime() const;
};

}  // namespace ZPEngine::Scripts::Managers
