/*
 * Runs the character's eating cycle. Behaviour waits one period, calls Eating and then starts
 * itself again, so the stored handle refers to the pass now waiting. Eating triggers the hand
 * animation, starts FoodDelay for the visible food, grows the body and updates the weight and
 * pop-up. ResetPlayerWeight restarts the cycle and raises a flag that makes OnFrame shrink the
 * body and blend shape until the scale is back at 1.
 */
#include "game/eating/Player.h"

#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/WeightIncomePartical.h"
#include "game/flow/LevelManager.h"

void Player::Fields(engine::FieldVisitor& v) {
    engine::Behaviour::Fields(v);
    v("_playerAnimatorController", _playerAnimatorController);
    v("_skinnedMeshRenderer", _skinnedMeshRenderer);
    v("_startRepeatTime", _startRepeatTime);
    v("_animationSpeed", _animationSpeed);
    v("_blendShapeMultiplier", _blendShapeMultiplier);
    v("_rightHandFoods", _rightHandFoods);
    v("_leftHandFoods", _leftHandFoods);
    v("_foodActivateTime", _foodActivateTime);
    v("_foodInvisibleTime", _foodInvisibleTime);
    v("_partical", _partical);
    v("CameraTarget", CameraTarget);
    v("_scaleMultiplier", _scaleMultiplier);
}

float Player::Pace() {
    MergeableController* pace = LevelManager::Instance()->MergeableController.get();
    return pace ? pace->SpeedMultiplier() : 1.0f;
}

void Player::WriteBlendShape() {
    if (_skinnedMeshRenderer) _skinnedMeshRenderer->SetBlendShapeWeight(GrowthShape, _blendShapeValue);
}

void Player::OnFirstFrame() {
    _isRightHand = true;
    _repeatTime = BasePeriod / Pace();
    _blendShapeValue = 1;
    StartBehaviour();
}

// Replaces the stored handle, so a cycle already running must be stopped first; otherwise two
// would bite side by side and only the newer could be stopped.
void Player::StartBehaviour() {
    _eatingBehaviour = StartRoutine(Behaviour());
}

// Stops further bites only: a FoodDelay already started still shows and hides its food. The next
// cycle begins with the right hand.
void Player::KillBehaviour() {
    _isRightHand = true;
    if (_eatingBehaviour) StopRoutine(_eatingBehaviour);
}

// The argument is not used. Restarting the cycle puts a full period between the reset and the next
// bite, while OnFrame does the shrinking.
void Player::ResetPlayerWeight(float) {
    _isRightHand = true;
    if (_eatingBehaviour) StopRoutine(_eatingBehaviour);
    isReset = true;
    StartBehaviour();
}

// Hides the foods of both hands at once; the newly chosen one appears when a FoodDelay next
// reaches its show step.
void Player::SetActivatedFoodIndex(int index) {
    _activatedFoodIndex = index;
    for (const engine::Ref<engine::Transform>& holder : {_rightHandFoods, _leftHandFoods})
        if (holder)
            for (engine::Transform* food : holder->Children()) food->gameObject().SetActive(false);
}

engine::Routine Player::Behaviour() {
    // The pace is read once per period: a tap never shortens a wait already under way.
    _repeatTime = BasePeriod / Pace();
    if (_playerAnimatorController) _playerAnimatorController->SetSpeed(Pace());
    co_await engine::WaitSeconds(_repeatTime);
    MergeableController* pace = LevelManager::Instance()->MergeableController.get();
    if (pace) pace->_filledCount = 0;
    // Read back from the animator, so the food delays match the speed the animation plays at even
    // if a tap changed the pace during the wait.
    Eating(_playerAnimatorController ? _playerAnimatorController->Speed() : Pace());
    _eatingBehaviour = StartRoutine(Behaviour());
}

void Player::Eating(float speed) {
    LevelManager* hub = LevelManager::Instance();
    if (_playerAnimatorController)
        _playerAnimatorController->SetTrigger(_isRightHand ? "RightHand" : "LeftHand");
    // The hand is passed as an argument because the member flips on the next line, long before the
    // food is shown.
    StartRoutine(FoodDelay(_isRightHand, speed));
    _isRightHand = !_isRightHand;

    float multiplier = hub->ShopController ? hub->ShopController->LastActivatedWeightMultiplier() : 1.0f;
    // Growth adds to the current x scale and is applied to all three axes: scale 1.2 with a step
    // of 0.01 and a food multiplier of 3 gives 1.23.
    float size = transform().LocalScale().x + _scaleMultiplier * multiplier;
    engine::Tweens::Scale(transform(), {size, size, size}, GrowSeconds);

    if (hub->EnhancementsController) {
        hub->EnhancementsController->SetPlayerWeight();
        // The pop-up shows what the bite added: income x food multiplier.
        if (hub->WeightIncomePartical)
            hub->WeightIncomePartical->ActivatePartical(hub->EnhancementsController->Income() * multiplier);
    }

    // This return skips everything after it, so steps that every bite needs belong above it.
    if (_blendShapeValue > BlendShapeTop) return;
    _blendShapeValue += _blendShapeMultiplier;
    WriteBlendShape();
}

// With a missing holder or an index out of range no food is shown, but both waits and the effect
// still run.
engine::Routine Player::FoodDelay(bool rightHand, float speed) {
    co_await engine::WaitSeconds(_foodActivateTime / speed);
    engine::Ref<engine::Transform> holder = rightHand ? _rightHandFoods : _leftHandFoods;
    if (holder && _activatedFoodIndex >= 0 && _activatedFoodIndex < holder->ChildCount())
        holder->GetChild(_activatedFoodIndex)->gameObject().SetActive(true);
    co_await engine::WaitSeconds(_foodInvisibleTime / speed);
    if (_partical) _partical->SetActive(false);
    // The index is read again after the wait. If it changed meanwhile, SetActivatedFoodIndex has
    // already hidden the food shown earlier.
    if (holder && _activatedFoodIndex >= 0 && _activatedFoodIndex < holder->ChildCount())
        holder->GetChild(_activatedFoodIndex)->gameObject().SetActive(false);
    // Switching the effect off and on restarts it each time a food disappears.
    if (_partical) _partical->SetActive(true);
}

void Player::OnFrame() {
    if (!isReset) return;
    float dt = world().DeltaTime();
    float x = transform().LocalScale().x;
    float size;
    if (x > 1) {
        // Scale and blend shape lose the same share per frame: with a 0.02 s frame that is 10
        // percent, so scale 2 becomes 1.8.
        size = x - ShrinkRate * dt * x;
        if (_blendShapeValue > 0) _blendShapeValue = _blendShapeValue - ShrinkRate * dt * _blendShapeValue;
    } else {
        // Reached once the scale is 1 or less: both values snap to their rest state, which also
        // removes any overshoot below 1, and the shrinking ends.
        _blendShapeValue = 0;
        isReset = false;
        size = 1;
    }
    transform().SetLocalScale({size, size, size});
    WriteBlendShape();
}

MUNCH_REGISTER(Player, ops.Add("StartBehaviour", &Player::StartBehaviour);
               ops.Add("KillBehaviour", &Player::KillBehaviour);
               ops.Add("ResetPlayerWeight", &Player::ResetPlayerWeight);
               ops.Add("SetActivatedFoodIndex", &Player::SetActivatedFoodIndex));
