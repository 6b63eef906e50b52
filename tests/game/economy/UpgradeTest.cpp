/*
 * Buys income, speed and ball upgrades in the feeding scene and checks price, value, look, save
 * file and what comes back after a restart. Scene takes the fixture's JSON and puts in real
 * upgrades described by Designs; UpgradeWorld loads it and presses the buttons. A save is written
 * before Load, because levels and money are read from it at the start, and a Step follows so that
 * the money check has run. A restart builds a new world from the same designs, so what the player
 * gained can return only through the save. The last test damages saved values and checks their
 * repair.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "FeedingFixture.h"
#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/eating/HeartbeatRig.h"
#include "game/economy/AddMergeable.h"
#include "game/economy/Income.h"
#include "game/economy/SpeedUp.h"
#include "game/persistence/Nrbf.h"

namespace fs = std::filesystem;
using feeding::FeedingWorld;
using feeding::GameData;
using rig::Comp;
using rig::json;
using rig::Obj;

namespace {

// At level L the price is price x priceMultiplier^(L-1) and the value is value + valueMultiplier x
// L. Play begins at level 1, so the first price is the plain one while the value already contains
// one increment.
struct Design {
    float price = 100;
    float priceMultiplier = 1.5f;
    float value = 0;
    float valueMultiplier = 1;
    int maxLevel = 10;
};

// At level 1 these give an income of 0.5 + 1 = 1.5, a speed of 1 + 0.1 = 1.1 and 0 + 1 = 1 ball.
struct Designs {
    Design income{100, 1.5f, 0.5f, 1, 10};
    Design speed{40, 2, 1, 0.1f, 10};
    Design balls{60, 2, 0, 1, 10};
    bool shadows = true;
};

// Each name serves as component type, object name and panel path at once, so a change here reaches
// all three. The order has to match the designs array in Scene.
const char* const kKinds[] = {"Income", "SpeedUp", "AddMergeable"};

// One upgrade button as the panel shows it: a coloured background with a shadow, the value, a buy
// button with the price, and the highlight banner.
json Button(const std::string& kind, bool shadow) {
    // LooksAffordable compares with this same colour, so the two must be changed together.
    json background = json::array({Comp("Image", {{"color", {0.2, 0.4, 0.6, 1}}})});
    if (shadow) background.push_back(Comp("Shadow", {{"effectColor", {0, 0, 0, 0.5}}}));
    json buy = Comp(
        "Button",
        {{"onClick",
          json::array({{{"target", "Upgrades/" + kind}, {"component", kind}, {"operation", "Purchase"}}})}});
    // The banner starts hidden, so finding it shown means that the upgrade switched it on.
    return Obj(kind, background,
               {Obj("Value", {Comp("TextLabel")}), Obj("Buy", {buy}, {Obj("Price", {Comp("TextLabel")})}),
                rig::Off(Obj("Banner"))});
}

// The fixture's feeding scene with the three real upgrades in the ledger's list.
std::string Scene(const Designs& d) {
    json scene = json::parse(feeding::Scene({}));
    json panel = json::array(), upgrades = json::array(), refs = json::array();
    // Same order as kKinds; the loop pairs them by index.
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
    // Added after the loop, since growing the array while walking it would invalidate the
    // iteration.
    scene["objects"].push_back(Obj("Panel", {}, panel));
    return scene.dump();
}

struct UpgradeWorld : FeedingWorld {
    Designs designs;
    // Keeps the designs so that a later Restart builds the same scene again.
    void Load(Designs d = {}) {
        designs = d;
        Restart();
    }
    void Restart() {
        // The old world is destroyed before the new one exists, so the two never overlap.
        // References taken from it, such as an Enhancement or a Button, are dead after this. The
        // data folder belongs to the fixture and stays, which is what makes this a restart and not
        // a new game.
        world.reset();
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        world->LoadSceneFromText(Scene(designs), "upgrade-fixture");
    }
    Enhancement& Upgrade(const std::string& kind) const {
        // Found by the base type, so one helper serves the three kinds.
        return *Find("Upgrades/" + kind).GetComponent<Enhancement>();
    }
    bool Affordable(const std::string& kind) const { return Upgrade(kind).IsPurchasable(); }
    // The look of the button: background colour, banner shown, buy button interactable.
    bool LooksAffordable(const std::string& kind) const {
        const std::string ui = "Panel/" + kind;
        return Get<engine::Image>(ui).color == engine::Color{0.2f, 0.4f, 0.6f, 1} && Shown(ui + "/Banner") &&
               Get<engine::Button>(ui + "/Buy").interactable;
    }
    // Also reads the shadow's colour, so use it only with designs that have shadows.
    bool LooksGrey(const std::string& kind) const {
        const std::string ui = "Panel/" + kind;
        return Get<engine::Image>(ui).color == Enhancement::GreyedOut &&
               Get<engine::Shadow>(ui).effectColor == Enhancement::GreyedOut && !Shown(ui + "/Banner") &&
               !Get<engine::Button>(ui + "/Buy").interactable;
    }
    bool Press(const std::string& kind) { return Get<engine::Button>("Panel/" + kind + "/Buy").Press(); }
};

std::string ReadText(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(engine::ReadWholeFile(path.string(), bytes)) << path;
    return bytes;
}

// A save whose AddMergable is 10, then one byte of that member's value flipped in the file:
// 0x0000000A becomes 0x00FF000A, 16 711 690.
constexpr int kFlipMe = -12345;
// Finds the member's place without knowing the format: two records that differ only in
// AddMergable, 10 and 11, are written, and the first differing byte is the low byte of that
// number.
void FlipBallsByte(const fs::path& save) {
    GameData record;
    record.AddMergable = 10;
    std::string bytes = ZPEngine::Scripts::Managers::Helpers::Nrbf::Write(record);
    record.AddMergable = 11;
    const std::string other = ZPEngine::Scripts::Managers::Helpers::Nrbf::Write(record);
    std::string file;
    ASSERT_TRUE(engine::ReadWholeFile(save.string(), file));
    const size_t at =
        static_cast<size_t>(std::mismatch(bytes.begin(), bytes.end(), other.begin()).first - bytes.begin());
    // The offset comes from a record with default coins and weight. Equal sizes support using it
    // in the test's own file as well.
    ASSERT_EQ(file.size(), bytes.size());
    file.replace(at, 4, bytes, at, 4);  // the file's own AddMergable, 10
    // The number is stored low byte first, so the byte at offset 2 counts 65 536s: 255 x 65 536 +
    // 10 = 16 711 690.
    file[at + 2] = static_cast<char>(0xFF);
    std::ofstream(save, std::ios::binary | std::ios::trunc) << file;
}

// Everything but the coins keeps its default. The saved levels are then 0, which the game plays as
// level 1.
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
    // The price label begins with a space, unlike the shop's price text.
    EXPECT_EQ(w.Text("Panel/Income/Buy/Price"), " 100$");
    EXPECT_EQ(w.Text("Panel/SpeedUp/Value"), "1.1");
}

TEST(Upgrades, PricesAreGeometricAndARestartChangesNeitherPriceNorValue) {
    UpgradeWorld w;
    feeding::WriteSave(Money(1000));
    w.Load();
    w.Step();
    std::vector<float> paid;
    for (int i = 0; i < 3; ++i) {
        float before = w.ledger().TotalMoney;
        ASSERT_TRUE(w.Press("Income"));
        paid.push_back(before - w.ledger().TotalMoney);
        // Lets the money check run between purchases, as it would between two taps in play.
        w.Step();
    }
    // Each price is 1.5 times the one before. Their sum of 475 leaves 525 of the 1000, and the
    // next price is 225 x 1.5 = 337.5.
    EXPECT_EQ(paid, (std::vector<float>{100, 150, 225}));
    EXPECT_EQ(w.Upgrade("Income")._upgradeLevel, 4);
    EXPECT_EQ(w.Upgrade("Income").Price, 337.5f);
    EXPECT_EQ(w.ledger().Income(), 4.5f) << "V + v x 4";
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.InCome, 4);
    EXPECT_EQ(saved.Coins, 525.0f);

    w.Restart();
    w.Step();
    EXPECT_EQ(w.Upgrade("Income").Price, 337.5f) << "P x p^(L-1), the price the level had in the run";
    EXPECT_EQ(w.Upgrade("Income").Value, 4.5f);
    EXPECT_EQ(w.ledger().Income(), 4.5f);
}

// The feeding scene's own Income design: level 17 costs 18 446.8 in play, and after a restart too
// (not 170). Every kind, bought up within a run, keeps price and value bit for bit over a restart.
TEST(Upgrades, EveryLevelKeepsItsPriceAndValueOverARestart) {
    Designs d;
    d.income = {10, 1.6f, 0, 1, 40};
    d.speed = {30, 1.7f, 1, 0.1f, 15};
    d.balls = {60, 2, 0, 1, 10};
    struct Case {
        const char* kind;
        int purchases;
    };
    // Starting from level 1, 39 income purchases reach the top level 40 and 14 speed purchases the
    // top level 15, so the restart is also tried at the top. The other two cases stop below it.
    for (Case c : {Case{"Income", 16}, Case{"Income", 39}, Case{"SpeedUp", 14}, Case{"AddMergeable", 5}}) {
        SCOPED_TRACE(std::string(c.kind) + " x" + std::to_string(c.purchases));
        UpgradeWorld w;
        // Far more than the dearest case needs: 39 income upgrades add up to about 1.5e9.
        feeding::WriteSave(Money(1e12f));
        w.Load(d);
        w.Step();
        for (int i = 0; i < c.purchases; ++i) {
            ASSERT_TRUE(w.Press(c.kind));
            w.Step();
        }
        // Copied, because the restart destroys the upgrades they are read from.
        const float price = w.Upgrade(c.kind).Price, value = w.Upgrade(c.kind).Value;
        const std::string label = w.Text("Panel/" + std::string(c.kind) + "/Buy/Price");
        if (std::string(c.kind) == "Income" && c.purchases == 16) {
            // The exact 10 x 1.6^16 is about 18446.74 and would round to .7. The .8 comes from
            // float rounding, so a restart that worked the price out more exactly would show
            // another label and fail the comparison below.
            EXPECT_EQ(label, " 18446.8$");
        }
        w.Restart();
        w.Step();
        EXPECT_EQ(w.Upgrade(c.kind)._upgradeLevel, 1 + c.purchases);
        EXPECT_EQ(w.Upgrade(c.kind).Price, price);
        EXPECT_FLOAT_EQ(w.Upgrade(c.kind).Value, value) << "V + v x L: the formula the value keeps";
        EXPECT_EQ(w.Text("Panel/" + std::string(c.kind) + "/Buy/Price"), label);
    }
}

// Presses that reach a button before the frame's money check greys it (two in one frame, or a
// stale press on a view that has moved on) buy only what the money covers, as a greyed or hidden
// button would: nothing is paid, no level or food is gained, and no negative balance is saved.
TEST(Upgrades, APurchaseTheMoneyDoesNotCoverDoesNothing) {
    struct Case {
        const char* name;
        float money;
        std::function<void(UpgradeWorld&)> presses;
        float moneyAfter;
        int incomeLevel;
        std::vector<std::string> foods;
    };
    // The first case pays 100 of 150 and is left with 50 against a new price of 150. The direct
    // Purchase calls go past the buttons, so there the check has to sit in the purchase itself and
    // cannot rely on a greyed or hidden button.
    const std::vector<Case> cases = {
        {"an upgrade pressed twice in one frame",
         150,
         [](UpgradeWorld& w) {
             EXPECT_TRUE(w.Press("Income"));
             w.Press("Income");  // still interactable: the look waits for the frame check
         },
         50,
         2,
         {"A"}},
        {"an upgrade called with too little money",
         99,
         [](UpgradeWorld& w) { w.Upgrade("Income").Purchase(); },
         99,
         1,
         {"A"}},
        {"a food bought twice from its entry",
         120,
         [](UpgradeWorld& w) {
             w.Entry("B").Purchase(false);
             // B is already owned by now, so a second charge of 100 would take the balance from 20
             // to -80.
             w.Entry("B").Purchase(false);
         },
         20,
         1,
         {"A", "B"}},
        {"the quick shop's next food, out of reach",
         120,
         [](UpgradeWorld& w) {
             w.Get<ShopItemUi>("Hud/Quick").Purchase(true);  // B, then the quick shop offers C at 250
             w.Get<ShopItemUi>("Hud/Quick").Purchase(true);
         },
         20,
         1,
         {"A", "B"}},
        {"a food entry called with too little money",
         99,
         [](UpgradeWorld& w) { w.Entry("B").Purchase(false); },
         99,
         1,
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeWorld w;
        feeding::WriteSave(Money(c.money));
        w.Load();
        w.Step();
        c.presses(w);
        EXPECT_EQ(w.ledger().TotalMoney, c.moneyAfter);
        EXPECT_EQ(w.Upgrade("Income")._upgradeLevel, c.incomeLevel);
        // The file is read a frame later, so a wrong amount written by the frame check would show
        // up too.
        w.Step();
        GameData saved = feeding::ReadSave();
        EXPECT_EQ(saved.Coins, c.moneyAfter);
        EXPECT_EQ(saved.InCome, c.incomeLevel == 1 ? 0 : c.incomeLevel)
            << "a new record's level stays 0 until bought";
        EXPECT_EQ(saved.UnlockedShopItems, c.foods);
    }
}

TEST(Upgrades, EachKindStoresItsLevelAndAppliesIt) {
    UpgradeWorld w;
    feeding::WriteSave(Money(1000));
    w.Load();
    w.Step();
    long writes = 0;
    // The hook holds a reference to the local counter, so it is cleared below before the counter
    // goes out of scope.
    engine::SetFileWrittenHook([&](const std::string&) { ++writes; });
    w.Press("SpeedUp");
    EXPECT_EQ(writes, 2) << "once for the money, once for the level";
    w.Press("AddMergeable");
    engine::SetFileWrittenHook({});
    // Two increments of 0.1 on the base of 1: one for level 1 and one for the purchase.
    EXPECT_FLOAT_EQ(w.pace()._speedMultiplier, 1.2f);
    EXPECT_EQ(w.pace().Mergeables.size(), 2u);
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.SpeedUp, 2);
    EXPECT_EQ(saved.AddMergable, 2);
    // 1000 less 40 for speed and 60 for the ball.
    EXPECT_EQ(saved.Coins, 900.0f);

    w.Restart();
    w.Step();
    EXPECT_FLOAT_EQ(w.pace()._speedMultiplier, 1.2f) << "the bought increments are added again";
    EXPECT_EQ(w.pace().Mergeables.size(), 2u) << "the bought balls are made again";
}

TEST(Upgrades, LabelsUseOneDecimalWithoutALeadingZero) {
    Designs d;
    // With a value of -1 and an increment of 1, level 1 comes to exactly 0, for which the label
    // stays empty.
    d.income = {0.5f, 1, -1, 1, 10};  // value V + v = 0: an empty label; price .5
    UpgradeWorld w;
    w.Load(d);
    w.Step();
    EXPECT_EQ(w.Text("Panel/Income/Value"), "");
    EXPECT_EQ(w.Text("Panel/Income/Buy/Price"), " .5$");
}

TEST(Upgrades, AffordableExactlyAtThePriceAndGreyOnceTheMoneyDropsBelow) {
    UpgradeWorld w;
    // Exactly the income price, to pin down that equal money is enough.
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
    // Level 1 plus two purchases, at 60 and 120, reaches this top.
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
    // Sets off another money check, which must not colour the button again although the money
    // would cover any price here.
    w.ledger().SetMoney(1, false);
    w.Step();
    EXPECT_TRUE(w.LooksGrey("AddMergeable"));
    EXPECT_FALSE(w.Affordable("AddMergeable"));
    // The badge counts the upgrades that can be bought: income and speed, but not the one at its
    // top.
    EXPECT_EQ(w.Text("Hud/Badge/Count"), "2");
    w.Upgrade("AddMergeable").Purchase();  // even when called directly
    EXPECT_EQ(w.Upgrade("AddMergeable")._upgradeLevel, 3);
    EXPECT_EQ(w.pace().Mergeables.size(), 3u);
}

TEST(Upgrades, WithoutAShadowTheLookIsLeftAsItIs) {
    Designs d;
    d.shadows = false;
    UpgradeWorld w;
    // With no money an upgrade that has a shadow would turn grey, so an unchanged look here is
    // down to the missing shadow.
    feeding::WriteSave(Money(0));
    w.Load(d);
    w.Step();
    EXPECT_EQ(w.Get<engine::Image>("Panel/Income").color, (engine::Color{0.2f, 0.4f, 0.6f, 1}));
    // Hidden from the start by Button, and left that way.
    EXPECT_FALSE(w.Shown("Panel/Income/Banner"));
    EXPECT_TRUE(w.Get<engine::Button>("Panel/Income/Buy").interactable) << "the designed state stays";
}

// A saved level outside 0 .. the top level (one flipped byte turns 10 into 16 711 690) or an amount
// play cannot have is repaired when the game applies it: the game starts with a usable value, one
// warning names each change, and the file as it was is kept next to the save before anything is
// written over it.
TEST(Upgrades, OutOfRangeSavedValuesAreRepairedAndTheOriginalIsKept) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(GameData&)> damage;
        int income, speed, balls;  // levels in play
        float coins, weight;
        size_t warnings;                  // one per value changed
        std::vector<std::string> saying;  // fragments of the warnings
    };
    // Levels above the top become 10, and those below 0 play as level 1. Money that is NaN or
    // negative becomes 0, while an infinite weight is cut to 1e15. The last case sits exactly on
    // the limit and must cause neither a warning nor a copy.
    const std::vector<Case> cases = {
        {"balls 16711690 (10 with one byte flipped)",
         [](GameData& r) { r.AddMergable = kFlipMe; },
         1,
         1,
         10,
         5,
         1,
         1,
         {"AddMergable 16711690 is above the top level 10 of AddMergeable; using 10"}},
        {"income far above and speed below",
         [](GameData& r) { r.InCome = 1 << 30, r.SpeedUp = -5; },
         10,
         1,
         1,
         5,
         1,
         2,
         {"InCome 1073741824 is above the top level 10 of Income; using 10", "SpeedUp -5 is below 0"}},
        {"money NaN, weight infinite",
         [=](GameData& r) { r.Coins = nan, r.Weight = inf; },
         1,
         1,
         1,
         0,
         1e15f,
         2,
         {"Coins nan is not an amount the game can have; using 0", "Weight inf", "using 1e+15"}},
        {"money below zero and infinite below",
         [=](GameData& r) { r.Coins = -3, r.Weight = -inf; },
         1,
         1,
         1,
         0,
         0,
         2,
         {"Coins -3 is not an amount", "Weight -inf is not an amount"}},
        {"a level at the top is fine", [](GameData& r) { r.InCome = 10; }, 10, 1, 1, 5, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeWorld w;
        // 5 coins and a weight of 1 are valid, so a case that expects these numbers says that they
        // were left alone.
        GameData record = Money(5);
        record.Weight = 1;
        c.damage(record);
        feeding::WriteSave(record);
        // Runs after WriteSave, because it changes a byte in the file that call made.
        if (record.AddMergable == kFlipMe) FlipBallsByte(w.data.path() / "GD" / "ZP.dat");
        const fs::path save = w.data.path() / "GD" / "ZP.dat";
        // Taken after the damage and before Load, so it is exactly what the game finds.
        const std::string original = ReadText(save);
        // Has to exist before Load, since the repair and its warnings come while the game starts.
        engine::LogCapture log;
        w.Load();
        w.Step();

        EXPECT_EQ(w.Upgrade("Income")._upgradeLevel, c.income);
        EXPECT_EQ(w.Upgrade("SpeedUp")._upgradeLevel, c.speed);
        EXPECT_EQ(w.Upgrade("AddMergeable")._upgradeLevel, c.balls);
        // The balls are made from the repaired level, ten of them and not millions.
        EXPECT_EQ(w.pace().Mergeables.size(), static_cast<size_t>(c.balls));
        EXPECT_EQ(w.ledger().TotalMoney, c.coins);
        EXPECT_EQ(w.ledger().PlayerWeight, c.weight);
        std::vector<std::string> warnings;
        // The prefix keeps warnings from other parts of the game out of the count.
        for (const std::string& line : log.Texts(engine::LogLevel::Warning))
            if (line.starts_with("Save file")) warnings.push_back(line);
        ASSERT_EQ(warnings.size(), c.warnings) << ::testing::PrintToString(warnings);
        // Joined into one text, so a fragment may stand in any of the warnings and their order
        // does not matter.
        std::string all;
        for (const std::string& line : warnings) all += line + "\n";
        for (const std::string& fragment : c.saying) EXPECT_NE(all.find(fragment), std::string::npos) << all;

        // Whatever lies beside the save in its folder; the kept copy is the one thing expected
        // there.
        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(save.parent_path()))
            if (e.path() != save) kept.push_back(e.path());
        if (c.warnings == 0) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u) << "one copy however many values changed";
        // The name ends in eight and then six digits, so the pattern checks its form without tying
        // the test to a moment.
        EXPECT_TRUE(
            std::regex_match(kept[0].filename().string(), std::regex(R"(ZP\.dat\.repaired-\d{8}-\d{6})")))
            << kept[0];
        EXPECT_EQ(ReadText(kept[0]), original) << "the player's file, byte for byte";
        // Each warning has to name the copy, so that a reader of the log can find the original
        // file.
        for (const std::string& line : warnings)
            EXPECT_NE(line.find(kept[0].string()), std::string::npos) << line;
        // The game's first save (the new record's first food) writes the repaired values.
        GameData saved = feeding::ReadSave();
        EXPECT_EQ(saved.Coins, c.coins);
        EXPECT_EQ(saved.Weight, c.weight);
        // A level that was never bought is saved as 0 but played as 1; the max treats the two as
        // equal.
        EXPECT_EQ(std::max(saved.InCome, 1), c.income);
        EXPECT_EQ(std::max(saved.SpeedUp, 1), c.speed);
        EXPECT_EQ(std::max(saved.AddMergable, 1), c.balls);
    }
}
