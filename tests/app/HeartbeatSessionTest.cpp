// The feeding game played headless from start to end: an hour of game time with a script of taps,
// sales, every upgrade bought when affordable and the foods bought in turn, with the ledger kept
// alongside by watching what happens each frame; and the scene's own wiring of the pop-ups, the
// lips and the panel buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "engine/Animator.h"
#include "engine/MeshDeformer.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/World.h"
#include "game/eating/CameraManager.h"
#include "game/eating/Player.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/economy/ShopController.h"
#include "game/persistence/DataManager.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "support/ProcessState.h"

using nlohmann::json;
using ZPEngine::Scripts::Managers::DataManager;
using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

namespace {

constexpr double kFrame = 1.0 / 60.0;
const char* const kKinds[] = {"Income", "SpeedUp", "AddMergeable"};

// A data folder for the run, in memory when the system has a memory file system: an hour of play
// writes the save file tens of thousands of times.
class RunFolder {
public:
    RunFolder() : previous_(engine::PersistentDataPath()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::random_device rd;
        path_ = base / ("munch-heartbeat-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        engine::SetPersistentDataPath(path_.string());
        engine::Preferences::Reload();
    }
    ~RunFolder() {
        engine::SetPersistentDataPath(previous_);
        engine::Preferences::Reload();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    testsupport::AssetsRoot root_;  // the run points it at the game's assets
    std::string previous_;
    std::filesystem::path path_;
};

// The designed values of an upgrade, as the scene file gives them (the components' own fields are
// rebuilt from the level at start).
struct Design {
    float price, priceMultiplier, value, valueMultiplier;
    int maxLevel;
};

std::map<std::string, Design> Designs() {
    json scene = json::parse(std::ifstream(app::DefaultAssetsDir() + "/scenes/Feeding.json"));
    std::map<std::string, Design> out;
    std::function<void(const json&)> walk = [&](const json& o) {
        for (auto& c : o.value("components", json::array()))
            for (const char* kind : kKinds)
                if (c["type"] == kind) {
                    const json& f = c["fields"];
                    out[kind] = {f["Price"].get<float>(), f["_priceMultiplier"].get<float>(),
                                 f["Value"].get<float>(), f["_valueMultiplier"].get<float>(),
                                 f["_maxLevel"].get<int>()};
                }
        for (auto& child : o.value("children", json::array())) walk(child);
    };
    for (auto& o : scene["objects"]) walk(o);
    return out;
}

// One action a frame at most: taps on the whole and half second, the three upgrades and the quick
// shop tried every second, a sale every 20 seconds.
std::string HourScript() {
    std::ostringstream s;
    s << "0.2 start\n";
    for (int second = 1; second < 3600; ++second) {
        s << second << " tap\n";
        s << second + 0.1 << " buy Income\n";
        s << second + 0.2 << " buy SpeedUp\n";
        s << second + 0.3 << " buy AddMergeable\n";
        s << second + 0.4 << " buyfood\n";
        s << second + 0.5 << " tap\n";
        if (second % 20 == 7) s << second + 0.7 << " sell\n";
    }
    return s.str();
}

// The money and weight as the ledger should have them, from what was seen each frame, in the
// ledger's own single-precision operations and order.
struct Books {
    float money = 0, weight = 0;
    double credits = 0, sales = 0, prices = 0;  // the totals, for the sum as a player would write it
    int creditCount = 0, saleCount = 0, biteCount = 0, foodsBought = 0;
    std::map<std::string, int> bought;
};

}  // namespace

TEST(HeartbeatSession, AnHourOfPlayKeepsTheLedgerAndTheSaveFileAgrees) {
    RunFolder folder;
    GameData loaded;
    loaded.Coins = 40;
    loaded.Weight = 2.5f;
    ASSERT_TRUE(SaveLoadManager::Save(loaded, "ZP.dat", SaveLoadManager::DefaultFolderName));
    { std::ofstream(folder.File("hour.txt")) << HourScript(); }
    const std::map<std::string, Design> designs = Designs();
    ASSERT_EQ(designs.size(), 3u);

    app::RunOptions options;
    options.scriptPath = folder.File("hour.txt");
    options.randomStart = 5;
    app::HeadlessSession session;
    std::ostringstream err;
    ASSERT_EQ(session.Load(options, err), 0) << err.str();
    engine::World& world = session.world();
    auto& ledger = *world.FindObjectOfType<EnhancementsController>(true);
    auto& shop = *world.FindObjectOfType<ShopController>(true);
    auto& data = *world.FindObjectOfType<DataManager>(true);
    auto& animator = *world.Find("Game/Character")->GetComponent<engine::Animator>();
    engine::Transform& zone = world.Find("Game/MoneyZone")->transform();
    std::map<std::string, Enhancement*> upgrades;
    for (const char* kind : kKinds)
        upgrades[kind] = world.Find(std::string("Game/Upgrades/") + kind)->GetComponent<Enhancement>();

    // The first frame sets up the run (levels from 0 to 1, the first food unlocked); nothing is paid.
    session.Run(kFrame);
    Books books;
    books.money = ledger.TotalMoney;
    books.weight = ledger.PlayerWeight;
    ASSERT_EQ(books.money, 40.0f);
    ASSERT_EQ(books.weight, 2.5f);
    std::set<uint64_t> popupsSeen;
    const auto frames = static_cast<long>(3600 * 60);
    for (long frame = 1; frame < frames; ++frame) {
        // What a purchase or a sale in this frame would take or give, as things stand before it.
        std::map<std::string, int> levelBefore;
        std::map<std::string, float> priceBefore;
        for (auto& [kind, u] : upgrades) {
            levelBefore[kind] = u->_upgradeLevel;
            priceBefore[kind] = u->Price;
        }
        const ShopItem* nextFood = shop.NextPurchasableItem();
        const float foodPrice = nextFood ? nextFood->Price : 0.0f;
        const size_t unlockedBefore = data.UnlockedShopItems.size();
        const bool sellOpen = ledger._sellDelay;

        session.Run(kFrame);

        int events = 0;
        for (auto& [kind, u] : upgrades)
            if (u->_upgradeLevel != levelBefore[kind]) {
                ASSERT_EQ(u->_upgradeLevel, levelBefore[kind] + 1) << kind;
                books.money = books.money - priceBefore[kind];
                books.prices += priceBefore[kind];
                ++books.bought[kind];
                ++events;
            }
        if (data.UnlockedShopItems.size() != unlockedBefore) {
            books.money = books.money - foodPrice;
            books.prices += foodPrice;
            ++books.foodsBought;
            ++events;
        }
        if (sellOpen && !ledger._sellDelay) {
            books.money = books.money + books.weight;
            books.sales += books.weight;
            books.weight = 0;
            ++books.saleCount;
            ++events;
        }
        ASSERT_LE(events, 1) << "one action a frame";
        // Bites and credits come during the frame, after its action.
        const float multiplier = shop.LastActivatedWeightMultiplier();
        for (size_t i = 0; i < animator.TriggersSetThisFrame().size(); ++i) {
            books.weight = books.weight + ledger.Income() * multiplier;
            ++books.biteCount;
        }
        for (engine::Transform* child : zone.Children()) {
            auto* popup = child->gameObject().GetComponent<MoneyParticle>();
            if (!popup || !popupsSeen.insert(popup->InstanceId()).second) continue;
            const float credit = (ledger._moneyMultiplier * 1.0f) * ledger.Income();  // every ball is tier 1
            books.money = books.money + credit;
            books.credits += credit;
            ++books.creditCount;
        }
        ASSERT_EQ(ledger.PlayerWeight, books.weight) << "at frame " << frame;
        ASSERT_EQ(ledger.TotalMoney, books.money) << "at frame " << frame;
    }
    session.Close();

    // A real session: money came in and went out in every way the game has.
    EXPECT_GT(books.creditCount, 5000);
    EXPECT_GT(books.saleCount, 150);
    EXPECT_GT(books.biteCount, 1000);
    EXPECT_GE(books.foodsBought, 4);
    for (const char* kind : kKinds) EXPECT_GE(books.bought[kind], 3) << kind;

    // The ledger's check as a player would write it: loaded + credits + sales - prices.
    const double sum = 40.0 + books.credits + books.sales - books.prices;
    EXPECT_NEAR(ledger.TotalMoney, sum, std::abs(sum) * 1e-4);

    // The save file agrees with the ledger and the upgrades.
    auto saved = SaveLoadManager::Load("ZP.dat", SaveLoadManager::DefaultFolderName);
    ASSERT_TRUE(saved.Ok());
    EXPECT_EQ(saved.Data.Coins, ledger.TotalMoney);
    EXPECT_EQ(saved.Data.Weight, ledger.PlayerWeight) << "every save carries the weight";
    EXPECT_EQ(saved.Data.InCome, upgrades["Income"]->_upgradeLevel);
    EXPECT_EQ(saved.Data.SpeedUp, upgrades["SpeedUp"]->_upgradeLevel);
    EXPECT_EQ(saved.Data.AddMergable, upgrades["AddMergeable"]->_upgradeLevel);
    ASSERT_TRUE(saved.Data.UnlockedShopItems.has_value());
    EXPECT_EQ(static_cast<int>(saved.Data.UnlockedShopItems->size()), 1 + books.foodsBought);

    // Levels, prices and values in the summary follow the formulas: geometric within the run.
    json summary = session.Summary();
    EXPECT_EQ(summary["money"].get<float>(), ledger.TotalMoney);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const Design& d = designs.at(kind);
        const int k = books.bought[kind];
        EXPECT_EQ(summary["upgrades"][kind]["level"], 1 + k);
        float price = d.price * 1.0f, value = d.value + d.valueMultiplier * 1.0f;
        for (int i = 0; i < k; ++i) {
            price = price * d.priceMultiplier;
            value = value + d.valueMultiplier;
        }
        EXPECT_EQ(summary["upgrades"][kind]["price"].get<float>(), price);
        EXPECT_EQ(summary["upgrades"][kind]["value"].get<float>(), value);
    }
    EXPECT_EQ(summary["balls"], 1 + books.bought["AddMergeable"]);

    EXPECT_EQ(summary["saveErrors"], 0);

    // A new run from that save changes nothing: the money, the weight and every price are as they
    // were; the value follows V + v x L.
    app::HeadlessSession next;
    ASSERT_EQ(next.Load(app::RunOptions{}, err), 0) << err.str();
    next.Run(kFrame);
    json again = next.Summary();
    EXPECT_EQ(again["money"].get<float>(), ledger.TotalMoney);
    EXPECT_EQ(again["weight"].get<float>(), ledger.PlayerWeight);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        const Design& d = designs.at(kind);
        const int level = again["upgrades"][kind]["level"].get<int>();
        EXPECT_EQ(level, 1 + books.bought[kind]);
        EXPECT_EQ(again["upgrades"][kind]["price"], summary["upgrades"][kind]["price"]);
        EXPECT_EQ(again["upgrades"][kind]["value"].get<float>(),
                  d.value + d.valueMultiplier * static_cast<float>(level));
    }
}

namespace {

// The real feeding scene, fresh, with a script.
struct Scene {
    RunFolder folder;
    app::HeadlessSession session;
    void Load(const std::string& script = "") {
        app::RunOptions options;
        if (!script.empty()) {
            std::ofstream(folder.File("script.txt")) << script;
            options.scriptPath = folder.File("script.txt");
        }
        std::ostringstream err;
        ASSERT_EQ(session.Load(options, err), 0) << err.str();
    }
    engine::World& world() { return session.world(); }
    engine::GameObject& Find(const std::string& path) { return *world().Find(path); }
};

}  // namespace

TEST(HeartbeatScene, HandClipsMoveTheLipsAndRunTwoGulpsPerBite) {
    Scene s;
    s.Load();
    engine::Transform& lips = s.Find("Game/Character/Face/Lips").transform();
    engine::GameObject& bulge = s.Find("Game/Character/Throat/Bulge");
    auto& animator = *s.Find("Game/Character").GetComponent<engine::Animator>();
    auto* deformer = bulge.GetComponent<engine::MeshDeformer>();
    int bites = 0, lipsDown = 0, gulps = 0;
    bool wasDown = false, wasShown = false;
    float lowestFactor = 1, highestFactor = 0;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        s.session.Run(kFrame);
        bites += static_cast<int>(animator.TriggersSetThisFrame().size());
        const bool down = lips.LocalPosition().y < 0;
        lipsDown += down && !wasDown;
        wasDown = down;
        gulps += bulge.activeSelf() && !wasShown;
        wasShown = bulge.activeSelf();
        if (bulge.activeSelf()) {
            lowestFactor = std::min(lowestFactor, deformer->Factor);
            highestFactor = std::max(highestFactor, deformer->Factor);
        }
    }
    ASSERT_GE(bites, 5);
    // The last bite's clip may not have reached its events yet.
    EXPECT_GE(lipsDown, bites - 1);
    EXPECT_LE(lipsDown, bites);
    EXPECT_GE(gulps, 2 * (bites - 1));
    EXPECT_LE(gulps, 2 * bites);
    EXPECT_GE(lowestFactor, 0.3f - 1e-5f);
    EXPECT_LE(highestFactor, 0.7f + 1e-5f);
    EXPECT_GT(highestFactor, lowestFactor) << "the factor follows the travelling bulge";
}

TEST(HeartbeatScene, BitesShowTheirWeightAndTheCameraBacksAwayAsTheCharacterGrows) {
    Scene s;
    s.Load();
    engine::Transform& camera = s.Find("Main Camera").transform();
    engine::Transform& character = s.Find("Game/Character").transform();
    engine::Transform& bites = s.Find("Game/BitePopups").transform();
    s.session.Run(kFrame);
    const engine::Vector3 start = camera.Position();
    const engine::Vector3 back = -camera.Forward();
    int shown = 0;
    std::set<uint64_t> seen;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        s.session.Run(kFrame);
        for (engine::Transform* child : bites.Children())
            if (auto* p = child->gameObject().GetComponent<MoneyParticle>();
                p && seen.insert(p->InstanceId()).second) {
                ++shown;
                EXPECT_EQ(p->_moneyText->text(), "+1") << "income 1 x the apple's 1";
            }
    }
    EXPECT_GE(shown, 9);
    EXPECT_GT(character.LocalScale().x, 1.0f);
    s.session.Run(1.0);  // the last glide is over
    const float backed = engine::Vector3::Dot(camera.Position() - start, back);
    EXPECT_GT(backed, 0.0f);
    auto* rig = s.Find("Game/CameraRig").GetComponent<CameraManager>();
    EXPECT_NEAR(backed, rig->_multiplier * (character.LocalScale().x - 1.0f), 1e-3f);
}

TEST(HeartbeatScene, PanelButtonsOpenAndCloseTheUpgradesAndTheBag) {
    Scene s;
    s.Load(
        "0.1 start\n0.2 open bag\n0.5 close upgrades\n1 close bag\n1.5 buy Income\n2 open bag\n"
        "2.5 open upgrades\n3 open upgrades\n");
    auto panels = [&] {
        json p = s.session.Summary()["panels"];
        p.erase("bagScroll");
        return p;
    };
    s.session.Run(0.3);
    EXPECT_EQ(panels(), (json{{"upgrades", true}, {"bag", true}}));
    s.session.Run(0.5);
    EXPECT_EQ(panels(), (json{{"upgrades", false}, {"bag", true}}));
    s.session.Run(0.5);
    EXPECT_EQ(panels(), (json{{"upgrades", false}, {"bag", false}}));
    s.session.Run(1.0);
    EXPECT_EQ(panels(), (json{{"upgrades", false}, {"bag", true}}));
    s.session.Run(1.0);
    EXPECT_EQ(panels(), (json{{"upgrades", true}, {"bag", true}}));
    json summary = s.session.Summary();
    ASSERT_EQ(summary["actions"]["ignored"].size(), 1u);
    EXPECT_EQ(summary["actions"]["ignored"][0]["verb"], "buy")
        << "the upgrade buttons are hidden with their panel";
    EXPECT_EQ(summary["actions"]["performed"], 7) << "opening an open panel is a press that changes nothing";
}

TEST(HeartbeatScript, PanelVerbsNameAPanel) {
    app::ParsedScript ok = app::ParseScript("1 open upgrades\n2 close bag\n", "s");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.actions[0].verb, app::Verb::Open);
    EXPECT_EQ(ok.actions[1].argument, "bag");
    for (const char* bad : {"1 open\n", "1 close shop\n", "1 open bag now\n"}) {
        app::ParsedScript refused = app::ParseScript(bad, "s");
        EXPECT_FALSE(refused.ok()) << bad;
        EXPECT_NE(refused.error.find("s:1:"), std::string::npos) << refused.error;
    }
}
