#pragma once
// Makes its object follow a target: position (offset, held axes, smoothing, minimum and maximum lag)
// and rotation (copied or smoothed), in the hook the scene chooses.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Transform.h"

class Follower : public engine::Behaviour {
public:
    // There is no value 0; anything but World follows in local mode.
    enum class FollowType { World = 1, Local = 2 };
    enum class Modes { EveryFrame = 0, PhysicsStep = 1, LateFrame = 2 };

    // Activity
    bool FollowPosition = true;
    bool FollowRotation = true;
    // Target
    engine::Ref<engine::Transform> Target;
    FollowType Type = static_cast<FollowType>(0);
    engine::Vector3 Offset;
    bool AddInitialDistanceXToXOffset = false;
    bool AddInitialDistanceYToYOffset = false;
    bool AddInitialDistanceZToZOffset = false;
    // Interpolation
    bool InterpolatePosition = true;
    bool InterpolateRotation = true;
    float FollowPositionSpeed = 10;
    float FollowRotationSpeed = 10;
    // Mode
    Modes UpdateMode = Modes::EveryFrame;
    // Axis
    bool FollowPositionX = true;
    bool FollowPositionY = true;
    bool FollowPositionZ = true;
    // Distances
    bool UseMinimumDistanceBeforeFollow = false;
    float MinimumDistanceBeforeFollow = 1;
    bool UseMaximumDistance = false;
    float MaximumDistance = 1;

    // Run-time state, visible to derived followers.
    engine::Vector3 _newTargetPosition;
    engine::Vector3 _initialPosition;
    engine::Vector3 _initialLocalPosition;
    engine::Vector3 _lastTargetPosition;
    engine::Vector3 _direction;
    engine::Quaternion _newTargetRotation{0, 0, 0, 0};
    engine::Quaternion _initialRotation{0, 0, 0, 0};

    void Fields(engine::FieldVisitor& v) override;

    void OnFirstFrame() override { Initialization(); }
    virtual void Initialization();
    virtual void StopFollowing();
    virtual void StartFollowing();
    virtual void SetInitialPosition();
    virtual void SetOffset();
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;
    virtual void FollowLocalTargetPosition();
    virtual void FollowTargetPosition();
    virtual void FollowTargetRotation();

private:
    void FollowStep();
    // Steps B and C share everything but the frame the distances are measured in.
    float StepLength(float distance) const;
};

template <>
struct engine::EnumNames<Follower::FollowType> {
    static const std::vector<std::string>* Get();
};
template <>
struct engine::EnumNames<Follower::Modes> {
    static const std::vector<std::string>* Get();
};
