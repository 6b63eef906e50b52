#pragma once
// A small feeding scene for the economy, eating and screen tests: the progress holder and hub, the
// ledger with its labels and badge, the shop with three foods by default (grid, quick shop, click
// button, table), the pace controller with a ball template and the eater with its hand holders.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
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

inline json Obj(const std::string& name, json components = json::array(), json children = json::array(),
                bool active = true) {
    json o = {{"name", name}};
    if (!active) o["active"] = false;
    if (!components.empty()) o["components"] = std::move(components);
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}
inline json Comp(const std::string& type, json fields = json::object()) {
    json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}
inline json Label() {
    return Comp("TextLabel");
}
inline json Click(const std::string& target, const std::string& component, const std::string& op,
                  const json& boolArg = nullptr) {
    json b = {{"target", target}, {"component", component}, {"operation", op}};
    if (!boolArg.is_null()) {
        b["argument"] = "Bool";
        b["bool"] = boolArg;
    }
    return Comp("Button", {{"onClick", json::array({b})}});
}

// A view of one food: name, price, picture, buy and activate buttons (hidden at first).
inline json View(const std::string& name, const std::string& path, bool quick) {
    json fields = {{"_nameText", path + "/Name"},
                   {"_priceText", path + "/Price"},
                   {"_itemImage", path + "/Picture"},
                   {"_buyButton", path + "/Buy"},
                   {"_activateButton", path + "/Activate"}};
    return Obj(name, {Comp("RectTransform"), Comp("ShopItemUi", fields)},
               {Obj("Name", {Label()}), Obj("Price", {Label()}), Obj("Picture", {Comp("Image")}),
                Obj("Buy", {Click(path, "ShopItemUi", "Purchase", quick)}, {}, false),
                Obj("Activate", {Click(path, "ShopItemUi", "Activate")}, {}, false)});
}

inline std::string Scene(const Options& o) {
    json foods = json::array(), tableFoods = json::array(), tableRefs = json::array(), right = json::array(),
         left = json::array();
    for (const Food& f : o.foods) {
        foods.push_back({{"Id", f.id},
                         {"Name", "Food " + f.id},
                         {"Price", f.price},
                         {"MultiplyValue", f.multiplier},
                         {"Sprite", {{"name", "Sprite" + f.id}}},
                         {"Order", f.order}});
        tableFoods.push_back(Obj(f.id, {}, {}, false));
        tableRefs.push_back("Table/" + f.id);
        right.push_back(Obj(f.id, {}, {}, false));
        left.push_back(Obj(f.id, {}, {}, false));
    }
    json probes = json::array(), probeRefs = json::array();
    for (size_t i = 0; i < o.upgrades.size(); ++i) {
        std::string name = "P" + std::to_string(i);
        probes.push_back(Obj(name, {Comp("ProbeEnhancement", {{"Price", o.upgrades[i].price},
                                                              {"_maxLevel", o.upgrades[i].maxLevel},
                                                              {"Level", o.upgrades[i].level},
                                                              {"_priceMultiplier", 2}})}));
        probeRefs.push_back("Upgrades/" + name);
    }
    json hub = {
        {"EnhancementsController", "Ledger"}, {"MergeableController", "Pace"}, {"ShopController", "Shop"}};
    if (o.withPlayer) hub["Player"] = "Character";

    json objects = json::array();
    objects.push_back(Obj("Managers", {Comp("DataManager"), Comp("LevelManager", hub)}));
    objects.push_back(
        Obj("Hud", {},
            {Obj("Money", {Label()}), Obj("Weight", {Label()}),
             Obj("Badge", {Comp("Image")}, {Obj("Count", {Label()})}, false), Obj("Bar", {Comp("Image")}),
             Obj("Shop", {Comp("RectTransform", {{"sizeDelta", {900, 100}}}), Comp("Image")},
                 {Obj("Grid", {Comp("RectTransform")})}),
             View("Quick", "Hud/Quick", true), View("Click", "Hud/Click", false),
             Obj("Tap", {Click("Pace", "MergeableController", "Clicking")}),
             Obj("Sell", {Click("Ledger", "EnhancementsController", "Sell")})}));
    objects.push_back(Obj("Upgrades", {}, probes));
    objects.push_back(
        Obj("Ledger", {Comp("EnhancementsController", {{"_moneyText", "Hud/Money"},
                                                       {"_weightText", "Hud/Weight"},
                                                       {"AllEnhancements", probeRefs},
                                                       {"_notificationImage", "Hud/Badge"},
                                                       {"_notificationText", "Hud/Badge/Count"}})}));
    objects.push_back(Obj("Table", {Comp("Table", {{"_foods", tableRefs}})}, tableFoods));
    objects.push_back(Obj("Shop", {Comp("ShopController", {{"_groupLayout", "Hud/Shop/Grid"},
                                                           {"_shopItemTemplate", "$Entry"},
                                                           {"_shopItems", foods},
                                                           {"_panel", "Hud/Shop"},
                                                           {"_quickShop", "Hud/Quick"},
                                                           {"_clickButton", "Hud/Click"},
                                                           {"_table", "Table"},
                                                           {"LockedSprite", {{"name", "Locked"}}}})}));
    objects.push_back(
        Obj("Pace", {Comp("MergeableController", {{"Mergeable", "$Ball"}, {"_filledImage", "Hud/Bar"}})}));
    if (o.withPlayer)
        objects.push_back(Obj("Character",
                              {Comp("Player", {{"_playerAnimatorController", "Character"},
                                               {"_skinnedMeshRenderer", "Character"},
                                               {"_rightHandFoods", "Character/Right"},
                                               {"_leftHandFoods", "Character/Left"},
                                               {"_blendShapeMultiplier", 7},
                                               {"_scaleMultiplier", 0.1},
                                               {"_foodActivateTime", 0.5},
                                               {"_foodInvisibleTime", 1}}),
                               Comp("Animator"), Comp("SkinnedMeshRenderer", {{"BlendShapeCount", 2}})},
                              {Obj("Right", {}, right), Obj("Left", {}, left)}));
    json templates =
        json::array({Obj("Ball", {Comp("MeshRenderer"), Comp("Ball", {{"_speed", 1}, {"_distance", 1}})}),
                     View("Entry", "$Entry", false)});
    templates[0]["layer"] = "Mergeable";
    return json{{"objects", objects}, {"templates", templates}}.dump();
}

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

    engine::GameObject& Find(const std::string& path) const {
        engine::GameObject* o = world->Find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& Get(const std::string& path) const {
        T* c = Find(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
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
