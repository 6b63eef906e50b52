#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeedingFixture.h"
#include "engine/AtomicFile.h"
#include "game/eating/HeartbeatRig.h"
#include "game/economy/AddMergeable.h"
#include "game/economy/Income.h"
#include "game/economy/SpeedUp.h"

using feeding::FeedingWorld;
using feeding::GameData;
using rig::Comp;
using rig::json;
using rig::Obj;

namespace {

struct Design {
    float price = 100;
    float priceMultiplier = 1.5f;
    float value = 0;
    float valueMultiplier = 1;
    int maxLevel = 10;
};

struct Designs {
    Design income{100, 1.5f, 0.5f, 1, 10};
    Design speed{40, 2, 1, 0.1f, 10};
    Design balls{60, 2, 0, 1, 10};
    bool shadows = true;
};

const char* const kKinds[] = {"Income", "SpeedUp", "AddMergeable"};

// One upgrade button as the panel shows it: a coloured background with a shadow, the value, a buy
// button with the price, and the highlight banner.
json Button(const std::string& kind, bool shadow) {
    json background = {Comp("Image", {{"color", {0.2, 0.4, 0.6, 1}}})};
    if (shadow) background.push_back(Comp("Shadow", {{"effectColor", {0, 0, 0, 0.5}}}));
    json buy = Comp(
        "Button",
        {{"onClick",
          json::array({{{"target", "Upgrades/" + kind}, {"component", kind}, {"operation", "Purchase"}}})}});
    return Obj(kind, background,
               {Obj("Value", {Comp("TextLabel")}), Obj("Buy", {buy}, {Obj("Price", {Comp("TextLabel")})}),
                rig::Off(Obj("Banner"))});
}

// The fixture's feeding scene with the three real upgrades in the ledger's list.
std::string Scene(const Designs& d) {
    json scene = json::parse(feeding::Scene({}));
    json panel = json::array(), upgrades = json::array(), refs = json::array();
    const Design* designs[] = {&d.income, &d.speed, &d.balls};
    for (int i = 0; i < 3; ++i) {
        const std::string kind = kKinds[i];
        const std::string ui = "Panel/" + kind;
        panel.push_back(Button(kind, d.shadows));
        upgrades.push_back(Obj(kind, {Comp(kind, {{"_maxLevel", designs[i]->maxLevel},
                                                  {"Price", designs[i]->price},
                                                  {"_priceMultiplier", designs[i]->priceMultiplier},
                                                  {"Value", designs[i]->value},
                                                  {"_valueMultiplier", designs[i]->valueMultiplier},
                                                  {"_priceText", ui + "/Buy/Price"},
                                                  {"_incomeValueText", ui + "/Value"},
                                                  {"_buyButton", ui + "/Buy"},
                                                  {"_backgroundImage", ui},
                                                  {"_upgradeBanner", ui + "/Banner"}})}));
        refs.push_back("Upgrades/" + kind);
    }
    for (json& o : scene["objects"]) {
        if (o["name"] == "Upgrades") o["children"] = upgrades;
        if (o["name"] == "Ledger") o["components"][0]["fields"]["AllEnhancements"] = refs;
    }
    scene["objects"].push_back(Obj("Panel", {}, panel));
    return scene.dump();
}

struct UpgradeWorld : FeedingWorld {
    Designs designs;
    void Load(Designs d = {}) {
        designs = d;
        Restart();
    }
    void Restart() {
        world.reset();
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        world->LoadSceneFromText(Scene(designs), "upgrade-fixture");
    }
    Enhancement& Upgrade(const std::string& kind) const {
        return *Find("Upgrades/" + kind).GetComponent<Enhancement>();
    }
    bool Affordable(const std::string& kind) const { return Upgrade(kind).IsPurchasable(); }
    // The look of the button: background colour, banner shown, buy button interactable.
    bool LooksAffordable(const std::string& kind) const {
        const std::string ui = "Panel/" + kind;
        return Get<engine::Image>(ui).color == engine::Color{0.2f, 0.4f, 0.6f, 1} && Shown(ui + "/Banner") &&
               Get<engine::Button>(ui + "/Buy").interactable;
    }
    bool LooksGrey(const std::string& kind) const {
        const std::string ui = "Panel/" + kind;
        return Get<engine::Image>(ui).color == Enhancement::GreyedOut &&
               Get<engine::Shadow>(ui).effectColor == Enhancement::GreyedOut && !Shown(ui + "/Banner") &&
               !Get<engine::Button>(ui + "/Buy").interactable;
    }
    bool Press(const std::string& kind) { return Get<engine::Button>("Panel/" + kind + "/Buy").Press(); }
};

GameData Money(float coins) {
    GameData record;
    record.Coins = coins;
    return record;
}

}  // namespace

TEST(Upgrades, NewRecordStartsEveryKindAtLevelOne) {
    UpgradeWorld w;
    w.Load();
    w.Step();
    for (const char* kind : kKinds) {
        EXPECT_EQ(w.Upgrade(kind)._upgradeLevel, 1) << kind;
    }
    EXPECT_EQ(w.Upgrade("Income").Price, 100.0f);
    EXPECT_EQ(w.Upgrade("SpeedUp").Price, 40.0f);
    EXPECT_EQ(w.Upgrade("AddMergeable").Price, 60.0f);
    EXPECT_EQ(w.ledger().Income(), 1.5f) << "V + v";
    EXPECT_EQ(w.pace()._speedMultiplier, 1.1f) << "the base pace grows by v";
    EXPECT_EQ(w.pace().Mergeables.size(), 1u) << "a new record starts with one ball";
    EXPECT_EQ(w.Text("Panel/Income/Value"), "1.5");
    EXPECT_EQ(w.Text("Panel/Income/Buy/Price"), " 100$");
    EXPECT_EQ(w.Text("Panel/SpeedUp/Value"), "1.1");
}

TEST(Upgrades, PricesAreGeometricWithinARunAndLinearInTheLevelAfterARestart) {
    UpgradeWorld w;
    feeding::WriteSave(Money(1000));
    w.Load();
    w.Step();
    std::vector<float> paid;
    for (int i = 0; i < 3; ++i) {
        float before = w.ledger().TotalMoney;
        ASSERT_TRUE(w.Press("Income"));
        paid.push_back(before - w.ledger().TotalMoney);
        w.Step();
    }
    EXPECT_EQ(paid, (std::vector<float>{100, 150, 225}));
    EXPECT_EQ(w.Upgrade("Income")._upgradeLevel, 4);
    EXPECT_EQ(w.Upgrade("Income").Price, 337.5f);
    EXPECT_EQ(w.ledger().Income(), 4.5f) << "V + v x 4";
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.InCome, 4);
    EXPECT_EQ(saved.Coins, 525.0f);

    w.Restart();
    w.Step();
    EXPECT_EQ(w.Upgrade("Income").Price, 400.0f) << "P x L, not P x p^k";
    EXPECT_EQ(w.Upgrade("Income").Value, 4.5f) << "the value is the same either way";
    EXPECT_EQ(w.ledger().Income(), 4.5f);
}

TEST(Upgrades, EachKindStoresItsLevelAndAppliesIt) {
    UpgradeWorld w;
    feeding::WriteSave(Money(1000));
    w.Load();
    w.Step();
    long writes = 0;
    engine::SetFileWrittenHook([&](const std::string&) { ++writes; });
    w.Press("SpeedUp");
    EXPECT_EQ(writes, 2) << "once for the money, once for the level";
    w.Press("AddMergeable");
    engine::SetFileWrittenHook({});
    EXPECT_FLOAT_EQ(w.pace()._speedMultiplier, 1.2f);
    EXPECT_EQ(w.pace().Mergeables.size(), 2u);
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.SpeedUp, 2);
    EXPECT_EQ(saved.AddMergable, 2);
    EXPECT_EQ(saved.Coins, 900.0f);

    w.Restart();
    w.Step();
    EXPECT_FLOAT_EQ(w.pace()._speedMultiplier, 1.2f) << "the bought increments are added again";
    EXPECT_EQ(w.pace().Mergeables.size(), 2u) << "the bought balls are made again";
}

TEST(Upgrades, LabelsUseOneDecimalWithoutALeadingZero) {
    Designs d;
    d.income = {0.5f, 1, -1, 1, 10};  // value V + v = 0: an empty label; price .5
    UpgradeWorld w;
    w.Load(d);
    w.Step();
    EXPECT_EQ(w.Text("Panel/Income/Value"), "");
    EXPECT_EQ(w.Text("Panel/Income/Buy/Price"), " .5$");
}

TEST(Upgrades, AffordableExactlyAtThePriceAndGreyOnceTheMoneyDropsBelow) {
    UpgradeWorld w;
    feeding::WriteSave(Money(100));
    w.Load();
    w.Step();
    EXPECT_TRUE(w.Affordable("Income"));
    EXPECT_TRUE(w.LooksAffordable("Income"));
    EXPECT_TRUE(w.LooksAffordable("SpeedUp"));
    w.ledger().SetMoney(50, true);  // 50 left: Income (100) is out of reach, SpeedUp (40) is not
    EXPECT_TRUE(w.LooksAffordable("Income")) << "the look waits for the ledger's frame check";
    w.Step();
    EXPECT_TRUE(w.LooksGrey("Income"));
    EXPECT_TRUE(w.LooksAffordable("SpeedUp"));
    EXPECT_FALSE(w.Press("Income")) << "a grey button does not react";
    EXPECT_EQ(w.ledger().TotalMoney, 50.0f);
}

TEST(Upgrades, TopLevelShowsMaxAndStaysGreyAndUncountedWhateverTheMoney) {
    Designs d;
    d.balls.maxLevel = 3;
    UpgradeWorld w;
    feeding::WriteSave(Money(100000));
    w.Load(d);
    w.Step();
    ASSERT_TRUE(w.Press("AddMergeable"));
    w.Step();
    ASSERT_TRUE(w.Press("AddMergeable"));  // reaches level 3 = top: after 2 purchases
    EXPECT_EQ(w.Text("Panel/AddMergeable/Buy/Price"), "MAX");
    EXPECT_TRUE(w.LooksGrey("AddMergeable")) << "at once, not at the next check";
    w.ledger().SetMoney(1, false);
    w.Step();
    EXPECT_TRUE(w.LooksGrey("AddMergeable"));
    EXPECT_FALSE(w.Affordable("AddMergeable"));
    EXPECT_EQ(w.Text("Hud/Badge/Count"), "2");
    w.Upgrade("AddMergeable").Purchase();  // even when called directly
    EXPECT_EQ(w.Upgrade("AddMergeable")._upgradeLevel, 3);
    EXPECT_EQ(w.pace().Mergeables.size(), 3u);
}

TEST(Upgrades, WithoutAShadowTheLookIsLeftAsItIs) {
    Designs d;
    d.shadows = false;
    UpgradeWorld w;
    feeding::WriteSave(Money(0));
    w.Load(d);
    w.Step();
    EXPECT_EQ(w.Get<engine::Image>("Panel/Income").color, (engine::Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_FALSE(w.Shown("Panel/Income/Banner"));
    EXPECT_TRUE(w.Get<engine::Button>("Panel/Income/Buy").interactable) << "the designed state stays";
}
