#pragma once
// Spins its object at a fixed or random speed per axis and/or makes it orbit a centre object, with
// an optional periodic re-draw of the random values.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Plane.h"
#include "engine/Transform.h"
#include "game/kit/motion/Space.h"

namespace ZPEngine::Scripts::Helpers {

class AutoRotater : public engine::Behaviour {
public:
    // Numbered differently from Follower::Modes: the physics step is 2 here.
    enum class UpdateModes { EveryFrame = 0, LateFrame = 1, PhysicsStep = 2 };

    UpdateModes UpdateMode = UpdateModes::EveryFrame;
    // Rotation
    bool Rotating = true;
    Space RotationSpace = Space::Self;
    bool RandomRotation = false;
    engine::Vector3 MinRotationSpeed{50, 0, 0};
    engine::Vector3 MaxRotationSpeed{100, 0, 0};
    engine::Vector3 RotationSpeed{100, 0, 0};
    // Orbit
    bool Orbiting = false;
    bool AdditiveOrbitRotation = false;
    engine::Ref<engine::Transform> OrbitCenterTransform;
    engine::Vector3 MinOrbitCenterOffset;
    engine::Vector3 MaxOrbitCenterOffset;
    engine::Vector3 OrbitRotationAxis{0, 1, 0};
    float OrbitRotationSpeed = 10;
    float OrbitCorrectionSpeed = 10;
    bool RandomOrbitRadius = true;
    float MinOrbitRadius = 0.1f;
    float MaxOrbitRadius = 1;
    float OrbitRadius = 3;
    // Randomness
    bool ResetRandom = false;
    float ResetRandomInterval = 5;

    // Run-time state of the last step.
    engine::Vector3 OrbitCenter;
    engine::Vector3 WorldRotationAxis;
    engine::Plane RotationPlane = ZeroPlane();
    engine::Vector3 SnappedPosition;
    engine::Vector3 Radius;

    // Which settings an inspector shows; nothing else reads them.
    bool _checkRandomRotation() const { return Rotating && RandomRotation; }
    bool _checkNotRandomRotation() const { return Rotating && !RandomRotation; }
    bool _checkRandomOrbit() const { return Orbiting && RandomOrbitRadius; }
    bool _checkNotRandomOrbit() const { return Orbiting && !RandomOrbitRadius; }
    bool _checkRandom() const { return _checkRandomOrbit() || _checkRandomRotation(); }
    bool _checkRandomInterval() const { return ResetRandom && _checkRandom(); }

    void Fields(engine::FieldVisitor& v) override;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnLateFrame() override;
    virtual void Rotate();
    void ResetRandomOrbit();
    void ResetRandomRotation();
    engine::Routine ResetRandoms();

    engine::Vector3 RandomOrbitCenterOffset() const { return _randomOrbitCenterOffset; }

protected:
    engine::Vector3 _randomOrbitCenterOffset;
    engine::Quaternion _newRotation{0, 0, 0, 0};
    engine::Vector3 _desiredOrbitPosition;

private:
    static engine::Plane ZeroPlane() {
        engine::Plane p;
        p.normal = engine::Vector3::Zero();
        p.distance = 0;
        return p;
    }
    void DrawOrbitCenterOffset();
};

}  // namespace ZPEngine::Scripts::Helpers

template <>
struct engine::EnumNames<ZPEngine::Scripts::Helpers::AutoRotater::UpdateModes> {
    static const std::vector<std::string>* Get();
};
