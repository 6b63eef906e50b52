#pragma once
// A small feeding scene for the economy, eating and screen tests: the progress holder and hub, the
// ledger with its labels and badge, the shop with three foods by default (grid, quick shop, click
// button, table), the pace controller with a ball template and the eater with its hand holders.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Registry.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/eating/Player.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/ShopItemUi.h"
#include "game/economy/Table.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "support/SceneLookup.h"
#include "support/TempDir.h"

// An upgrade button that counts how often the ledger asks it to re-evaluate (registered in
// FeedingFixture.cpp).
class ProbeEnhancement : public Enhancement {
public:
    int Level = 1;
    int checks = 0;
    void Fields(engine::FieldVisitor& v) override {
        Enhancement::Fields(v);
        v("Level", Level);
    }
    void OnCreate() override { _upgradeLevel = Level; }
    void CheckStatus() override {
        ++checks;
        Enhancement::CheckStatus();
    }
};

namespace feeding {

using nlohmann::json;
using ZPEngine::Scripts::Managers::DataManager;
using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

struct Food {
    std::string id;
    float price;
    float multiplier;
    int order;
};

struct Upgrade {
    float price;
    int maxLevel = 10;
    int level = 1;
};

struct Options {
    std::vector<Food> foods{{"A", 0, 1, 0}, {"B", 100, 1.5f, 1}, {"C", 250, 2, 2}};
    std::vector<Upgrade> upgrades;
    bool withPlayer = true;
};

// The scene text for these options.
std::string Scene(const Options& o);

inline void WriteSave(const GameData& record) {
    ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));
}

inline GameData ReadSave() {
    auto result = SaveLoadManager::Load("ZP.dat", SaveLoadManager::DefaultFolderName);
    EXPECT_TRUE(result.Ok());
    return result.Data;
}

// A feeding world in a temporary data folder; Restart builds it again from the same scene, as a
// new run of the game would.
struct FeedingWorld {
    testsupport::TempDataFolder data;
    Options options;
    std::unique_ptr<engine::World> world;

    void Load(Options o = {}) {
        options = std::move(o);
        Restart();
    }
    void Restart() {
        world.reset();
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        world->LoadSceneFromText(Scene(options), "feeding-fixture");
    }
    // Whole frames at 60 per second.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
    }
    void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

    engine::GameObject& Find(const std::string& path) const { return testsupport::FindObject(*world, path); }
    template <class T>
    T& Get(const std::string& path) const {
        return testsupport::FindComponent<T>(*world, path);
    }
    std::string Text(const std::string& path) const { return Get<engine::TextLabel>(path).text(); }
    bool Shown(const std::string& path) const { return Find(path).activeInHierarchy(); }

    EnhancementsController& ledger() const { return Get<EnhancementsController>("Ledger"); }
    ShopController& shop() const { return Get<ShopController>("Shop"); }
    MergeableController& pace() const { return Get<MergeableController>("Pace"); }
    Player& player() const { return Get<Player>("Character"); }
    DataManager& progress() const { return Get<DataManager>("Managers"); }

    // The grid entry of a food, by id.
    ShopItemUi& Entry(const std::string& id) const {
        for (auto& view : shop()._shopItemUis)
            if (view && view->ShopItem && view->ShopItem->Id == id) return *view;
        throw std::runtime_error("no entry " + id);
    }
    ItemStatus StatusOf(const std::string& id) const {
        for (const ShopItem& item : shop()._shopItems)
            if (item.Id == id) return item.Status;
        throw std::runtime_error("no food " + id);
    }
    static bool Shown(const engine::Ref<engine::Button>& b) {
        return b && b->gameObject().activeInHierarchy();
    }
    static bool Shown(const engine::Ref<engine::TextLabel>& l) {
        return l && l->gameObject().activeInHierarchy();
    }
};

}  // namespace feeding
