#pragma once
// Keeps the growing character in view: whenever the character's scale changes, the camera glides
// back along its initial viewing direction, in proportion to how far the scale is above 1, and
// turns to look at the character's camera target.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/Tween.h"

class CameraManager : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> _cameraTransform;
    engine::Vector3 _startPos;
    engine::Vector3 _startForward;
    float _multiplier = 0;
    engine::Tween _movementTween;
    engine::Tween _lookTween;
    float _lastPlayerScaleX = 0;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_cameraTransform", _cameraTransform);
        v("_multiplier", _multiplier);
    }

    void OnFirstFrame() override;
    void OnFrame() override { CameraMovement(1.0f); }

    // Retargets the camera when the character's scale x differs from the last one seen; the glide
    // and the turn last 1 / scaleChange seconds.
    void CameraMovement(float scaleChange);
    void KillTween();

    // Where the camera settles for a character of scale x.
    engine::Vector3 TargetPosition(float scaleX) const;
};
