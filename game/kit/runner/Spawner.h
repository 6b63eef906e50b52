#pragma once
// Takes objects from a pool and places them on a timer or each time it has moved far enough along
// z, with random scale and rotation.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "game/kit/runner/PoolSettings.h"
#include "game/kit/runner/PoolingMethod.h"
#include "game/kit/runner/SpawnerType.h"

namespace ZPEngine::Scripts::Spawner {

class Spawner : public engine::Behaviour {
public:
    SpawnerType Type = SpawnerType::Timed;
    bool OnlySpawnWhileGameInProgress = true;
    float InitialDelay = 0;
    // Spawning works with exactly one entry; choosing between several is not implemented.
    std::vector<Pooling::PoolSettings> Pools;
    Pooling::PoolingMethod PoolingMethod = Pooling::PoolingMethod::RandomPoolSizeBased;
    bool CanPoolSameObjectTwice = true;
    engine::Vector3 MinimumSize{1, 1, 1};
    engine::Vector3 MaximumSize{1, 1, 1};
    bool PreserveRatio = true;
    engine::Vector3 MinimumRotation;
    engine::Vector3 MaximumRotation;
    float MinSpawnTime = 0.5f;
    float MaxSpawnTime = 2;
    engine::Vector3 MinimumGap{1, 1, 1};
    engine::Vector3 MaximumGap{1, 1, 1};
    bool CalculateObjectSize = false;

    void Fields(engine::FieldVisitor& v) override;

    engine::GameObject* Spawn();
    engine::GameObject* Spawn(engine::Vector3 spawnPosition);
    void ResetSpawner() { _lastSpawnedTransform = nullptr; }

    // Run-time state, for tests and inspectors.
    float TimeUntilNextSpawn() const { return _timeUntilNextSpawn; }
    float TimeSinceLastSpawn() const { return _timeSinceLastSpawn; }
    float NextSpawnDistance() const { return _nextSpawnDistance; }
    engine::Transform* LastSpawned() const { return _lastSpawnedTransform.get(); }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    virtual void CheckDistanceSpawn();
    virtual void DistanceSpawn(engine::Vector3 spawnPosition);
    virtual void TimeSpawn();

private:
    bool _poolCountBiggerThan1() const { return Pools.size() > 1; }
    engine::GameObject* PickObject();
    static engine::Vector3 GetSize(const engine::GameObject& obj);

    float _timeUntilNextSpawn = 0;
    float _timeSinceLastSpawn = 0;
    engine::Ref<engine::Transform> _lastSpawnedTransform;
    engine::Vector3 _lastSpawnedSize;
    float _nextSpawnDistance = 0;
    double _startTime = 0;
};

}  // namespace ZPEngine::Scripts::Spawner
