#pragma once
// The eating pace and the balls. The pace is a base that the speed upgrade raises for good, times a
// tap factor while the tap boost is on (until one second after the last tap). Every eating-related
// duration is divided by it.
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Ui.h"
#include "game/eating/Mergeable.h"

class MergeableController : public engine::Behaviour {
public:
    engine::Ref<::Mergeable> Mergeable;  // the template of every new ball
    float _speedMultiplier = 1;
    float _speedMultiplierOnClick = 2;
    bool _clicking = false;
    std::vector<engine::Ref<::Mergeable>> Mergeables;
    engine::RoutineHandle _clickRoutine;
    engine::Ref<engine::Image> _filledImage;
    float _filledCount = 0;
    float _filledSpeed = 1.0f / 3.0f;
    bool CanCalculateFilled = false;

    // How long the boost outlives the last tap, in seconds of game time.
    static constexpr float ClickBoostSeconds = 1.0f;
    // The eating period at pace 1, in seconds.
    static constexpr float BasePeriod = 3.0f;
    // Balls are placed at random in world x within these bounds.
    static constexpr float SpawnBound = 1.5f;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Mergeable", Mergeable);
        v("_speedMultiplier", _speedMultiplier);
        v("_speedMultiplierOnClick", _speedMultiplierOnClick);
        v("Mergeables", Mergeables);
        v("_filledImage", _filledImage);
        v("CanCalculateFilled", CanCalculateFilled);
    }

    // The pace, computed afresh at every use.
    float SpeedMultiplier() const { return _speedMultiplier * (_clicking ? _speedMultiplierOnClick : 1.0f); }
    // The eating period in seconds.
    float BehaviorTime() const { return BasePeriod / SpeedMultiplier(); }

    // Adds to the base pace (it never replaces it).
    void SetSpeedMultiplier(float value) { _speedMultiplier += value; }
    void CreateNewMergeable(int count);
    void Clicking();
    void CalculateFilled() { _filledCount = 0; }
    void ClickingFilledAnimation();
    engine::Routine ClickDelay();

    void OnFrame() override { ClickingFilledAnimation(); }
};
