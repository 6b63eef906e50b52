#pragma once
// Lip feedback of a bite: the lips move down and up, and a bulge (a mesh deformer whose factor
// follows the height of its travelling object) runs down the throat. Every duration is divided by
// the eating pace read when the move starts. Raised by events of the hand animations.
#include "engine/Component.h"
#include "engine/MeshDeformer.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/Tween.h"

class LipAnimation : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> _allLipJoints;
    float _speed = 0;
    engine::Ref<engine::MeshDeformer> _bulgeDeformer;
    float _bulgeSpeeed = 0;
    float _factorSpeed = 0;
    engine::Tween _tween;
    engine::Tween _bulgeTween;

    // Local heights of the lips (down, rest) and of the bulge object (start, end of its travel).
    static constexpr float LipDownY = -0.02f;
    static constexpr float LipRestY = 0.0f;
    static constexpr float BulgeStartY = 0.9f;
    static constexpr float BulgeEndY = 0.5f;
    // Delay from a trigger to the bulge, in seconds at pace 1.
    static constexpr float BulgeDelaySeconds = 0.5f;
    // The factor is 1.2 minus the bulge object's local height, while it is below 1.
    static constexpr float FactorBase = 1.2f;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_allLipJoints", _allLipJoints);
        v("_speed", _speed);
        v("_bulgeDeformer", _bulgeDeformer);
        v("_bulgeSpeeed", _bulgeSpeeed);
        v("_factorSpeed", _factorSpeed);
    }

    void DownLipAnim();
    void UpLipAnim();
    void SetBulge();
    engine::Routine BulgeDelay();

    void OnFrame() override;
};
