/*
 * Holds the scene's shared references and hands out object pools by name. GetOrAddPool reduces a
 * name to a key, looks for it among the existing pools and makes a pool from the template if none
 * matches. The game's start and stop both end in FreePools, which empties the pools' use but keeps
 * the table, so a pool is made once per key. Saved data is loaded on creation and written in
 * NextLevel.
 */
#include "game/flow/LevelManager.h"

#include "engine/Log.h"
#include "engine/Registry.h"
#include "game/eating/CameraManager.h"
#include "game/eating/MergeableController.h"
#include "game/eating/Player.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/economy/ShopController.h"
#include "game/economy/WeightIncomePartical.h"
#include "game/kit/runner/PoolableObject.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void LevelManager::Fields(engine::FieldVisitor& v) {
    v("InitialObjectCount", InitialObjectCount);
    v("Levels", Levels);
    v("EnhancementsController", EnhancementsController);
    v("MergeableController", MergeableController);
    v("ShopController", ShopController);
    v("Player", Player);
    v("CameraManager", CameraManager);
    v("MoneyPartical", MoneyPartical);
    v("WeightIncomePartical", WeightIncomePartical);
}

void LevelManager::OnCreate() {
    // The base step comes first so that an instance is already registered if anything reached by
    // the load asks for one.
    PersistentSingleton<LevelManager>::OnCreate();
    DataManager::Instance()->LoadData();
}

std::string LevelManager::NormalisePoolName(std::string name) {
    auto removeAll = [&](const std::string& what) {
        // The search resumes at the cut, so repeats go too: "Coin(Clone)(Clone)" becomes "Coin".
        for (size_t at = name.find(what); at != std::string::npos; at = name.find(what, at))
            name.erase(at, what.size());
    };
    removeAll("(Clone)");
    removeAll(" ");
    // Spaces are already gone here, so "Coin (1)" has become "Coin(1)" and ends as "Coin". Other
    // numbers stay: "Coin (2)" gives "Coin(2)" and thus a pool of its own.
    removeAll("(1)");
    return name;
}

LevelManager::ObjectPool* LevelManager::GetOrAddPool(engine::GameObject* objectToPool,
                                                     const std::string& poolName) {
    std::string raw = poolName;
    // An explicit name wins, then the template's PoolName, then the template object's own name.
    if (raw.empty() && objectToPool) {
        auto* poolable = objectToPool->GetComponent<ZPEngine::Scripts::Pooling::PoolableObject>();
        raw = poolable && !poolable->PoolName.empty() ? poolable->PoolName : objectToPool->name();
    }
    std::string key = NormalisePoolName(raw);
    for (auto& [name, pool] : _pools)
        if (name == key) return pool.get();
    if (!objectToPool) {
        engine::Log::Error("No pool named " + key + " and no template to make one.");
        return nullptr;
    }
    // The pool sits behind a unique_ptr, so pointers handed out earlier stay valid when the vector
    // grows.
    _pools.emplace_back(key, std::make_unique<ObjectPool>(*objectToPool, InitialObjectCount));
    return _pools.back().second.get();
}

void LevelManager::FreePools() {
    // Going by index and reading the size each time keeps the loop valid even if freeing a pool
    // adds another.
    for (size_t i = 0; i < _pools.size(); ++i) _pools[i].second->FreeAll();
}

void LevelManager::Reset() {
    FreePools();
}

// Only writes the save; the caller changes the screen afterwards.
void LevelManager::NextLevel() {
    DataManager::Instance()->SaveData();
}

MUNCH_REGISTER(LevelManager, ops.Add("FreePools", &LevelManager::FreePools);
               ops.Add("Reset", &LevelManager::Reset); ops.Add("NextLevel", &LevelManager::NextLevel));
