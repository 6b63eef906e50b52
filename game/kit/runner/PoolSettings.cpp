/*
 * Fetches the pool from the level manager once and serves later requests from the kept pointer.
 */
#include "game/kit/runner/PoolSettings.h"

#include "game/flow/LevelManager.h"
#include "game/kit/runner/ObjectPool.h"

namespace ZPEngine::Scripts::Pooling {

void PoolSettings::Init() {
    if (ObjectToPool && !_pool) _pool = LevelManager::Instance()->GetOrAddPool(ObjectToPool.get());
}

engine::GameObject* PoolSettings::GetFromPool() {
    if (!_pool) Init();
    if (!_pool) return nullptr;
    // With PoolCanExpand set, Get makes a new copy when none is free.
    if (_pool->HasFreeInstance() || PoolCanExpand) return _pool->Get();
    return nullptr;
}

}  // namespace ZPEngine::Scripts::Pooling
