#pragma once
// The scene hub: the references through which the game's controllers find each other, and the table
// of object pools keyed by a normalised name.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/flow/PersistentSingleton.h"
#include "game/kit/runner/ObjectPool.h"

class EnhancementsController;
class MergeableController;
class ShopController;
class Player;
class CameraManager;
class MoneyParticle;
class WeightIncomePartical;

struct LevelData {
    int Level = 0;
    void Fields(engine::FieldVisitor& v) { v("Level", Level); }
};

class LevelManager : public ZPEngine::Scripts::Tools::PersistentSingleton<LevelManager> {
public:
    using ObjectPool = ZPEngine::Scripts::Pooling::ObjectPool;

    int InitialObjectCount = 1;
    std::vector<LevelData> Levels;
    // Insertion order is the enumeration order of FreePools.
    std::vector<std::pair<std::string, std::unique_ptr<ObjectPool>>> _pools;
    // The controllers find each other through these.
    engine::Ref<::EnhancementsController> EnhancementsController;
    engine::Ref<::MergeableController> MergeableController;
    engine::Ref<::ShopController> ShopController;
    engine::Ref<::Player> Player;
    engine::Ref<::CameraManager> CameraManager;
    // The pop-up template that every credit and bite copies.
    engine::Ref<MoneyParticle> MoneyPartical;
    engine::Ref<::WeightIncomePartical> WeightIncomePartical;

    void Fields(engine::FieldVisitor& v) override;

    void OnCreate() override;
    // The pool for the normalised name (or the template's pool name or name), made on first use.
    // Returns nullptr, with one error line, when the pool is new and there is no template.
    ObjectPool* GetOrAddPool(engine::GameObject* objectToPool, const std::string& poolName = "");
    void FreePools();
    void Reset();
    void NextLevel();

    // "Coin(Clone)", "Coin (1)" and "Coin" all give "Coin".
    static std::string NormalisePoolName(std::string name);
};
