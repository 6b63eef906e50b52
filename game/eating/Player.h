#pragma once
// The eating character: a routine fires one bite every period (3 seconds divided by the pace),
// alternating right and left hand; each bite shows the active food in that hand for a moment, adds
// weight to the ledger and makes the character bigger. After a sale it shrinks back frame by frame.
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/SkinnedMesh.h"
#include "engine/Transform.h"

class Player : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> _playerAnimatorController;
    engine::Ref<engine::SkinnedMeshRenderer> _skinnedMeshRenderer;
    float _repeatTime = 0;
    float _startRepeatTime = 0;
    float _animationSpeed = 0;
    float _blendShapeValue = 0;
    float _blendShapeMultiplier = 0;
    bool _isRightHand = false;
    engine::Ref<engine::Transform> _rightHandFoods;
    engine::Ref<engine::Transform> _leftHandFoods;
    float _foodActivateTime = 0;
    float _foodInvisibleTime = 0;
    engine::Ref<engine::GameObject> _partical;
    engine::Ref<engine::Transform> CameraTarget;
    float _scaleMultiplier = 0;
    int _activatedFoodIndex = 0;
    engine::RoutineHandle _eatingBehaviour;
    bool isReset = false;

    // The eating period at pace 1, the growth tween's length, the shrink rate per second and the
    // blend shape that grows.
    static constexpr float BasePeriod = 3.0f;
    static constexpr float GrowSeconds = 0.05f;
    static constexpr float ShrinkRate = 5.0f;
    static constexpr int GrowthShape = 1;
    static constexpr float BlendShapeTop = 100.0f;

    void Fields(engine::FieldVisitor& v) override;

    void OnFirstFrame() override;
    void OnFrame() override;

    void StartBehaviour();
    void KillBehaviour();
    void ResetPlayerWeight(float value);
    void SetActivatedFoodIndex(int index);
    void Eating(float speed);
    engine::Routine Behaviour();
    engine::Routine FoodDelay(bool rightHand, float speed);

private:
    static float Pace();
    void WriteBlendShape();
};
