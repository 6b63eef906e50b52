/*
 * Plays the feedback of a bite. DownLipAnim lowers the lips, chains into UpLipAnim when that move
 * completes, and starts the bulge routine, which SetBulge can also start alone. The routine moves
 * the bulge object down and switches it off at the end, while OnFrame turns its height into the
 * deformer's factor.
 */
#include "game/eating/LipAnimation.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "game/eating/MergeableController.h"
#include "game/flow/LevelManager.h"

namespace {

float Pace() {
    MergeableController* pace = LevelManager::Instance()->MergeableController.get();
    return pace ? pace->SpeedMultiplier() : 1.0f;
}

}  // namespace

void LipAnimation::DownLipAnim() {
    // Started before the joint check, so the bulge still runs when no lip joints are set.
    StartRoutine(BulgeDelay());
    // Only the previous up move is killed: a down move still under way completes and raises its
    // own up move.
    _tween.Kill(false);
    if (!_allLipJoints) return;
    engine::Tweens::MoveLocalY(*_allLipJoints, LipDownY, _speed / Pace()).OnComplete(*this, [this] {
        UpLipAnim();
    });
}

void LipAnimation::UpLipAnim() {
    if (!_allLipJoints) return;
    _tween = engine::Tweens::MoveLocalY(*_allLipJoints, LipRestY, _speed / Pace());
}

void LipAnimation::SetBulge() {
    StartRoutine(BulgeDelay());
}

engine::Routine LipAnimation::BulgeDelay() {
    // The pace is read here and again when the travel starts, so a tap during the delay speeds up
    // only the travel.
    co_await engine::WaitSeconds(BulgeDelaySeconds / Pace());
    if (!_bulgeDeformer) co_return;
    engine::GameObject& bulge = _bulgeDeformer->gameObject();
    bulge.SetActive(true);
    engine::Transform& t = bulge.transform();
    engine::Vector3 p = t.LocalPosition();
    t.SetLocalPosition({p.x, BulgeStartY, p.z});
    // Two travels at once would both write the height, and the older one's completion would switch
    // the object off under the newer.
    _bulgeTween.Kill(false);
    engine::Ref<engine::GameObject> travelling = &bulge;
    _bulgeTween = engine::Tweens::MoveLocalY(t, BulgeEndY, _bulgeSpeeed / Pace()).OnComplete([travelling] {
        if (travelling) travelling->SetActive(false);
    });
}

void LipAnimation::OnFrame() {
    // With the travel constants the factor rises from 1.2 - 0.9 = 0.3 to 1.2 - 0.5 = 0.7. A height
    // of 0.2 or less would bring it to 1, and this update would then stop.
    if (!_bulgeDeformer) return;
    // A factor of 1 or more is a designer's fixed setting and is left alone.
    if (_bulgeDeformer->Factor < 1.0f)
        _bulgeDeformer->Factor = FactorBase - _bulgeDeformer->transform().LocalPosition().y;
}

MUNCH_REGISTER(LipAnimation, ops.Add("DownLipAnim", &LipAnimation::DownLipAnim);
               ops.Add("UpLipAnim", &LipAnimation::UpLipAnim); ops.Add("SetBulge", &LipAnimation::SetBulge));
