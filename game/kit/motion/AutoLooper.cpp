/*
 * Sets up a single endless tween on the first frame and does no work of its own afterwards.
 */
#include "game/kit/motion/AutoLooper.h"

#include "engine/Registry.h"

void AutoLooper::OnFirstFrame() {
    engine::Tween loop = engine::Tweens::MoveLocalX(transform(), ToMoveX, Duration);
    if (Ease != engine::Ease::Unset) loop.SetEase(Ease);
    loop.SetLoops(-1, engine::LoopType::Yoyo);
}

MUNCH_REGISTER(AutoLooper);
