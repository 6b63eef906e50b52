/*
 * Places pooled objects along a run, by distance or by timer depending on Type. Both paths end in
 * Spawn, which takes an object from the pool and gives it scale, position and rotation. The
 * distance path then moves the object into line behind the previous one and keeps its transform,
 * its size and a fresh random gap, which decide when the next one is due.
 */
#include "game/kit/runner/Spawner.h"

#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Registry.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "game/flow/GameManager.h"
#include "game/kit/runner/PoolableObject.h"

using engine::Vector3;
using engine::Random::Range;

namespace ZPEngine::Scripts::Spawner {

void Spawner::Fields(engine::FieldVisitor& v) {
    v("Type", Type);
    v("OnlySpawnWhileGameInProgress", OnlySpawnWhileGameInProgress);
    v("InitialDelay", InitialDelay);
    v("Pools", Pools);
    v("PoolingMethod", PoolingMethod);
    v("CanPoolSameObjectTwice", CanPoolSameObjectTwice);
    v("MinimumSize", MinimumSize);
    v("MaximumSize", MaximumSize);
    v("PreserveRatio", PreserveRatio);
    v("MinimumRotation", MinimumRotation);
    v("MaximumRotation", MaximumRotation);
    v("MinSpawnTime", MinSpawnTime);
    v("MaxSpawnTime", MaxSpawnTime);
    v("MinimumGap", MinimumGap);
    v("MaximumGap", MaximumGap);
    v("CalculateObjectSize", CalculateObjectSize);
}

void Spawner::OnCreate() {
    for (auto& pool : Pools) pool.Init();
    // InitialDelay counts from creation, not from the moment the game gets in progress.
    _startTime = world().Time();
}

void Spawner::OnFirstFrame() {
    // Without this draw the first wait would be 0 and the first object would come almost at once.
    if (Type == SpawnerType::Timed) _timeUntilNextSpawn = Range(MinSpawnTime, MaxSpawnTime);
}

void Spawner::OnFrame() {
    if (OnlySpawnWhileGameInProgress && !Managers::GameManager::Instance()->IsGameInProgress()) return;
    if (Type == SpawnerType::Custom || !enabled()) return;
    if (InitialDelay > 0 && world().Time() - _startTime < InitialDelay) return;
    if (Type == SpawnerType::Distance) {
        CheckDistanceSpawn();
        return;
    }
    // The counter stands still while one of the returns above applies, so the random wait begins
    // only after the initial delay.
    if (_timeSinceLastSpawn > _timeUntilNextSpawn) TimeSpawn();
    _timeSinceLastSpawn += world().DeltaTime();
}

void Spawner::TimeSpawn() {
    Spawn();
    // Redrawn even when nothing could be spawned.
    _timeUntilNextSpawn = Range(MinSpawnTime, MaxSpawnTime);
    _timeSinceLastSpawn = 0;
}

void Spawner::CheckDistanceSpawn() {
    engine::Transform* last = _lastSpawnedTransform.get();
    // With no active last object there is nothing to keep a distance from, so the spawn is tried
    // at once.
    if (!last || !last->gameObject().activeInHierarchy()) {
        DistanceSpawn(transform().Position());
        return;
    }
    float a = transform().Position().z;
    float b = last->Position().z;
    float c = CalculateObjectSize ? _lastSpawnedSize.z * 0.5f : 0.0f;
    // With the last object at z 10, a half depth of 2 and a gap of 3, the spawner must get beyond
    // z 15. Only movement towards larger z counts.
    if (a > b + c + _nextSpawnDistance) DistanceSpawn(transform().Position());
}

void Spawner::DistanceSpawn(Vector3 spawnPosition) {
    engine::GameObject* obj = Spawn(spawnPosition);
    if (!obj) {
        // The next attempt waits for a longer stretch.
        _nextSpawnDistance += Range(MinimumGap.z, MaximumGap.z);
        return;
    }
    // A last object that has gone back to its pool still marks where the row ended.
    if (engine::Transform* last = _lastSpawnedTransform.get()) {
        // Adding half of each depth makes the gap run between facing edges instead of centres, for
        // objects centred on their position. A last object at z 10 with half depth 2, a new one
        // with half depth 1 and a gap of 3 give z 16, which leaves 12 to 15 free.
        float e = CalculateObjectSize ? _lastSpawnedSize.z * 0.5f + GetSize(*obj).z * 0.5f : 0.0f;
        obj->transform().SetPosition(
            {spawnPosition.x, spawnPosition.y, last->Position().z + _nextSpawnDistance + e});
    }
    _lastSpawnedSize = GetSize(*obj);
    // Drawn only now, because the position above still needed the old gap, including any stretch
    // added by failed attempts.
    _nextSpawnDistance = Range(MinimumGap.z, MaximumGap.z);
    _lastSpawnedTransform = &obj->transform();
}

engine::GameObject* Spawner::Spawn() {
    return Spawn(transform().Position());
}

engine::GameObject* Spawner::Spawn(Vector3 spawnPosition) {
    engine::GameObject* obj = PickObject();
    if (!obj) return nullptr;
    Vector3 scale;
    if (PreserveRatio) {
        // One draw from the x limits scales all three axes; the y and z limits are not used in
        // this mode.
        float f = Range(MinimumSize.x, MaximumSize.x);
        scale = {f, f, f};
    } else {
        scale.x = Range(MinimumSize.x, MaximumSize.x);
        scale.y = Range(MinimumSize.y, MaximumSize.y);
        scale.z = Range(MinimumSize.z, MaximumSize.z);
    }
    Vector3 angles;
    obj->transform().SetLocalScale(scale);
    obj->transform().SetPosition(spawnPosition);
    angles.x = Range(MinimumRotation.x, MaximumRotation.x);
    angles.y = Range(MinimumRotation.y, MaximumRotation.y);
    angles.z = Range(MinimumRotation.z, MaximumRotation.z);
    obj->transform().SetEulerAngles(angles);
    obj->SetActive(true);
    return obj;
}

engine::GameObject* Spawner::PickObject() {
    // An empty list gives nothing too, and callers take nullptr as a spawn that did not happen.
    if (Pools.size() != 1) return nullptr;
    return Pools[0].GetFromPool();
}

Vector3 Spawner::GetSize(const engine::GameObject& obj) {
    // The first component found decides. A poolable object answers with the size stored at its
    // last activation, the others with their present bounds; an object with none of them counts as
    // having no depth.
    if (auto* poolable = obj.GetComponent<Pooling::PoolableObject>()) return poolable->Size;
    if (auto* collider = obj.GetComponent<engine::Collider>()) return collider->bounds().size();
    if (auto* renderer = obj.GetComponent<engine::Renderer>()) return renderer->bounds().size();
    return Vector3::Zero();
}

MUNCH_REGISTER(Spawner, ops.Add("ResetSpawner", &Spawner::ResetSpawner);
               ops.Add("Spawn", static_cast<engine::GameObject* (Spawner::*)()>(&Spawner::Spawn)));

}  // namespace ZPEngine::Scripts::Spawner
