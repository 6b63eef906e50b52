#include "game/eating/CameraManager.h"

#include "engine/Registry.h"
#include "engine/Render.h"
#include "game/eating/Player.h"
#include "game/flow/LevelManager.h"

void CameraManager::OnFirstFrame() {
    // The scene's main camera wins over whatever the field holds; without one the field's camera
    // is kept, so a scene without a tagged camera still frames the character.
    if (engine::Camera* main = engine::Camera::main()) _cameraTransform = &main->transform();
    if (!_cameraTransform) return;
    _startPos = _cameraTransform->Position();
    _startForward = _cameraTransform->Forward();
}

engine::Vector3 CameraManager::TargetPosition(float scaleX) const {
    return _startPos - _startForward * _multiplier * (scaleX - 1.0f);
}

void CameraManager::CameraMovement(float scaleChange) {
    ::Player* player = LevelManager::Instance()->Player.get();
    if (!player || !_cameraTransform) return;
    float x = player->transform().LocalScale().x;
    if (x == _lastPlayerScaleX) return;
    float seconds = 1.0f / scaleChange;
    // Earlier pairs are left running: all last as long, so the pair started last ends last.
    _movementTween = engine::Tweens::Move(*_cameraTransform, TargetPosition(x), seconds);
    if (player->CameraTarget)
        _lookTween = engine::Tweens::LookAt(*_cameraTransform, player->CameraTarget->Position(), seconds);
    _lastPlayerScaleX = player->transform().LocalScale().x;
}

void CameraManager::KillTween() {
    _movementTween.Kill(false);
    _lookTween.Kill(false);
}

MUNCH_REGISTER(CameraManager, ops.Add("KillTween", &CameraManager::KillTween);
               ops.Add("CameraMovement", &CameraManager::CameraMovement));
