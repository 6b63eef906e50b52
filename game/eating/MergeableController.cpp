/*
 * Spawns balls, times the tap boost and fills the progress image. A tap raises the pace through
 * the clicking flag until the delay routine clears it, and the fill speeds up with it because its
 * period is derived from the pace.
 */
#include "game/eating/MergeableController.h"

#include "engine/Random.h"
#include "engine/Registry.h"
#include "engine/World.h"

void MergeableController::CreateNewMergeable(int count) {
    // Without a template nothing is spawned; a count of zero or less also adds nothing.
    if (!Mergeable) return;
    engine::Vector3 here = transform().Position();
    for (int i = 0; i < count; ++i) {
        ::Mergeable& ball = world().Instantiate(*Mergeable);
        float x = engine::Random::Range(-SpawnBound, SpawnBound);
        ball.transform().SetPosition({x, here.y, here.z});
        Mergeables.emplace_back(&ball);
    }
}

void MergeableController::Clicking() {
    _clicking = true;
    // Only one end of boost is ever pending, so the last tap decides when the boost ends.
    if (_clickRoutine) StopRoutine(_clickRoutine);
    _clickRoutine = StartRoutine(ClickDelay());
}

engine::Routine MergeableController::ClickDelay() {
    co_await engine::WaitSeconds(ClickBoostSeconds);
    _clicking = false;
}

void MergeableController::ClickingFilledAnimation() {
    // Adds the frame's share of the period: 0.3 s adds 0.1 at pace 1 and 0.2 at pace 2. The sum is
    // not capped here; Player sets it back to 0 at each bite.
    _filledCount += world().DeltaTime() * (1.0f / BehaviorTime());
    if (_filledImage) _filledImage->SetFillAmount(_filledCount);
}

MUNCH_REGISTER(MergeableController, ops.Add("Clicking", &MergeableController::Clicking);
               ops.Add("CalculateFilled", &MergeableController::CalculateFilled);
               ops.Add("SetSpeedMultiplier", &MergeableController::SetSpeedMultiplier);
               ops.Add("CreateNewMergeable", &MergeableController::CreateNewMergeable));
