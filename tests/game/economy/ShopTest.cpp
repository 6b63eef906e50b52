/*
 * Runs the food shop inside the whole feeding scene and checks how loading, buying and activating
 * move each food through locked, purchasable, purchased and activated. A test that needs a history
 * writes the save before Load, because the shop builds its states from the record at the start. A
 * press updates statuses, save, table and labels at once, while the parts that depend on the
 * money, such as a buy button in the grid, wait for the check in the next frame. That is why some
 * tests look both before and after a Step.
 */
#include <gtest/gtest.h>

#include "FeedingFixture.h"

using feeding::FeedingWorld;
using feeding::Food;
using feeding::GameData;
using feeding::Options;

namespace {

// The order of the unlocked ids matters, since the next food on offer is counted from the latest
// one the shop knows. Pass the record to WriteSave before the world is loaded.
GameData Owned(std::vector<std::string> unlocked, std::string active, float coins = 0) {
    GameData record;
    record.Coins = coins;
    record.UnlockedShopItems = std::move(unlocked);
    record.LastActivatedItem = std::move(active);
    return record;
}

// Statuses come in the order of the shop's own list, which can differ from the order of the grid.
std::vector<ItemStatus> States(const FeedingWorld& w) {
    std::vector<ItemStatus> out;
    for (const ShopItem& item : w.shop()._shopItems) out.push_back(item.Status);
    return out;
}

// One flag per food on the table, in the table's order: true for the foods the player owns,
// whether or not they are the active one.
std::vector<bool> TableShown(const FeedingWorld& w) {
    std::vector<bool> out;
    for (auto& food : w.Get<Table>("Table")._foods) out.push_back(food->activeSelf());
    return out;
}

constexpr ItemStatus Locked = ItemStatus::Locked, Purchasable = ItemStatus::Purchasable,
                     Purchased = ItemStatus::Purchased, Activated = ItemStatus::Activated;

}  // namespace

TEST(FoodShop, NewRecordActivatesTheFirstFoodAndOffersTheNext) {
    FeedingWorld w;
    // No save was written, so the game starts with a new record and has to unlock and store the
    // first food itself.
    w.Load();
    w.Step();
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Activated, Purchasable, Locked}));
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.UnlockedShopItems, (std::vector<std::string>{"A"}));
    EXPECT_EQ(saved.LastActivatedItem, "A");
    EXPECT_EQ(TableShown(w), (std::vector<bool>{true, false, false}));
    // The quick shop shows the food on offer, and the click panel the active one.
    EXPECT_EQ(w.Text("Hud/Quick/Name"), "Food B");
    EXPECT_EQ(w.Text("Hud/Quick/Price"), "100$");
    EXPECT_EQ(w.Text("Hud/Click/Name"), "Food A");
    EXPECT_EQ(w.Get<engine::Image>("Hud/Click/Picture").sprite.name(), "SpriteA");
    EXPECT_EQ(w.shop().LastActivatedWeightMultiplier(), 1.0f);
    EXPECT_EQ(w.player()._activatedFoodIndex, 0);
    ASSERT_EQ(w.shop()._shopItemUis.size(), 3u);
    for (auto& view : w.shop()._shopItemUis)
        EXPECT_EQ(view->transform().Parent(), &w.Find("Hud/Shop/Grid").transform());
}

TEST(FoodShop, RestartRebuildsTheStatesFromTheRecord) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A", "B"}, "B"));
    w.Load();
    w.Step();
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Purchased, Activated, Purchasable}));
    EXPECT_EQ(TableShown(w), (std::vector<bool>{true, true, false}));
    // B's own multiplier, so the active food was taken from the record and not from the start of
    // the list.
    EXPECT_EQ(w.shop().LastActivatedWeightMultiplier(), 1.5f);
    EXPECT_EQ(w.player()._activatedFoodIndex, 1);
    EXPECT_EQ(w.Text("Hud/Click/Name"), "Food B");
    EXPECT_EQ(w.Text("Hud/Quick/Name"), "Food C");
}

// Ids the shop lacks (a food taken out of the scene, a damaged or edited file) stay in the record,
// and the next food is counted from the latest unlocked food that exists: it is never locked for
// good. A record with none of the shop's foods starts as a new one does.
TEST(FoodShop, SavedFoodsTheShopLacksLeaveTheNextFoodPurchasable) {
    struct Case {
        const char* name;
        std::vector<std::string> unlocked;
        std::string active;
        std::vector<ItemStatus> states;
        std::string activeNow;
        std::vector<std::string> saved;  // the unlocked list after the start
    };
    // The expected states follow from the latest known id. With A, X it is A, so B is on offer;
    // with A, B, X it is B, so C is. An unknown active food gives way to that same latest known
    // one. With only X and Y known to the record, A is activated and added at the end of the saved
    // list.
    const std::vector<Case> cases = {
        {"unknown last", {"A", "X"}, "A", {Activated, Purchasable, Locked}, "A", {"A", "X"}},
        {"unknown last and active",
         {"A", "B", "X"},
         "X",
         {Purchased, Activated, Purchasable},
         "B",
         {"A", "B", "X"}},
        {"unknown in between",
         {"A", "X", "B"},
         "B",
         {Purchased, Activated, Purchasable},
         "B",
         {"A", "X", "B"}},
        {"only unknown", {"X", "Y"}, "Y", {Activated, Purchasable, Locked}, "A", {"X", "Y", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedingWorld w;
        // 1000 covers either food that can be on offer, B at 100 or C at 250.
        feeding::WriteSave(Owned(c.unlocked, c.active, 1000));
        w.Load();
        w.Step();
        EXPECT_EQ(States(w), c.states);
        EXPECT_EQ(w.shop()._lastActivatedItem->Id, c.activeNow);
        EXPECT_EQ(feeding::ReadSave().UnlockedShopItems, c.saved);
        // The offered food can be bought, and the one after it comes up.
        ShopItemUi& quick = w.Get<ShopItemUi>("Hud/Quick");
        ASSERT_TRUE(FeedingWorld::Shown(quick._buyButton)) << quick._nameText->text();
        // Copied before the press, because the quick shop moves on to the next food and its
        // ShopItem then names another one.
        const std::string offered = quick.ShopItem->Id;
        ASSERT_TRUE(quick._buyButton->Press());
        w.Step();
        EXPECT_EQ(w.shop()._lastActivatedItem->Id, offered);
        EXPECT_EQ(w.StatusOf(offered), Activated);
        // C is the last food, so there is a next one to check only after buying B.
        if (offered == "B") {
            EXPECT_EQ(w.StatusOf("C"), Purchasable);
        }
    }
}

TEST(FoodShop, BuyingFromTheGridActivatesAndPromotesTheNextFood) {
    FeedingWorld w;
    // 150 pays for B at 100 and leaves 50, too little for C at 250.
    feeding::WriteSave(Owned({"A"}, "A", 150));
    w.Load();
    w.Step();
    ShopItemUi& b = w.Entry("B");
    ASSERT_TRUE(FeedingWorld::Shown(b._buyButton));
    ASSERT_TRUE(b._buyButton->Press());

    // Checked without a Step, so all of this has to happen within the press.
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Purchased, Activated, Purchasable}));
    EXPECT_EQ(b._priceText->text(), "ACTIVATED");
    EXPECT_FALSE(FeedingWorld::Shown(b._buyButton));
    EXPECT_FALSE(FeedingWorld::Shown(b._activateButton));
    ShopItemUi& a = w.Entry("A");
    // An owned food that is not active offers its activate button in place of a price.
    EXPECT_TRUE(FeedingWorld::Shown(a._activateButton));
    EXPECT_FALSE(FeedingWorld::Shown(a._priceText));
    EXPECT_EQ(w.ledger().TotalMoney, 50.0f);
    EXPECT_EQ(w.Text("Hud/Click/Name"), "Food B");
    EXPECT_EQ(w.Text("Hud/Quick/Name"), "Food C");
    EXPECT_EQ(TableShown(w), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(w.player()._activatedFoodIndex, 1);
    GameData saved = feeding::ReadSave();
    EXPECT_EQ(saved.Coins, 50.0f);
    EXPECT_EQ(saved.UnlockedShopItems, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(saved.LastActivatedItem, "B");

    // The purchase changed the money: the next frame check draws C with its price.
    ShopItemUi& c = w.Entry("C");
    // C is already purchasable here, but its view still has the locked look until the frame check
    // redraws it.
    EXPECT_EQ(c._nameText->text(), "LOCKED");
    w.Step();
    EXPECT_EQ(c._nameText->text(), "Food C");
    EXPECT_EQ(c._priceText->text(), "250$");
    // The lock's dark tint goes with it: the food's picture shows in the colour the scene gave it.
    EXPECT_EQ(c._itemImage->color, b._itemImage->color);
    EXPECT_FALSE(FeedingWorld::Shown(c._buyButton)) << "50 does not cover 250";
}

TEST(FoodShop, BuyingFromTheQuickShopRedrawsTheGridEntryAndMovesOn) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A"}, "A", 100));
    w.Load();
    w.Step();
    auto& quick = w.Get<ShopItemUi>("Hud/Quick");
    ASSERT_TRUE(FeedingWorld::Shown(quick._buyButton)) << "a price equal to the money is affordable";
    ASSERT_TRUE(quick._buyButton->Press());
    // The grid entry is a second view of the same food, so a purchase made in the quick shop has
    // to redraw it as well.
    EXPECT_EQ(w.Entry("B")._priceText->text(), "ACTIVATED");
    EXPECT_EQ(w.Text("Hud/Quick/Name"), "Food C");
    EXPECT_EQ(w.Text("Hud/Quick/Price"), "250$");
    w.Step();
    EXPECT_FALSE(FeedingWorld::Shown(quick._buyButton));
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Purchased, Activated, Purchasable}));
}

TEST(FoodShop, QuickShopBuyButtonFollowsTheNewFoodAtOnce) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A"}, "A", 300));  // covers B (100), not B and C (350)
    w.Load();
    w.Step();
    auto& quick = w.Get<ShopItemUi>("Hud/Quick");
    ASSERT_TRUE(quick._buyButton->Press());
    // The quick shop now shows C, and its button has to be judged against C's price within the
    // same press. Waiting for the frame check would leave a button open for a food that 200 does
    // not cover.
    EXPECT_FALSE(FeedingWorld::Shown(quick._buyButton)) << "200 does not cover C";
    EXPECT_FALSE(quick._buyButton->Press()) << "a second tap in the same frame buys nothing";
    EXPECT_EQ(w.ledger().TotalMoney, 200.0f);
    EXPECT_EQ(w.StatusOf("C"), Purchasable);
}

TEST(FoodShop, ActivatingAnOwnedFoodSwapsTheActiveOne) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A", "B"}, "B"));
    w.Load();
    // Without this time the hands might still be empty, and the loop at the end would pass without
    // showing anything.
    w.Seconds(3.5);  // the first bite has shown a food in the right hand by now
    ShopItemUi& a = w.Entry("A");
    ASSERT_TRUE(a._activateButton->Press());
    // Activating A puts B back to purchased and leaves the offer of C alone.
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Activated, Purchased, Purchasable}));
    EXPECT_EQ(feeding::ReadSave().LastActivatedItem, "A");
    EXPECT_EQ(w.shop().LastActivatedWeightMultiplier(), 1.0f) << "the next bite eats A";
    EXPECT_EQ(a._priceText->text(), "ACTIVATED");
    EXPECT_TRUE(FeedingWorld::Shown(w.Entry("B")._activateButton));
    EXPECT_EQ(w.Text("Hud/Click/Name"), "Food A");
    EXPECT_EQ(w.player()._activatedFoodIndex, 0);
    for (const char* hand : {"Character/Right", "Character/Left"})
        for (engine::Transform* food : w.Find(hand).transform().Children())
            EXPECT_FALSE(food->gameObject().activeSelf()) << "every food leaves the hands";
}

TEST(FoodShop, AfterTheLastFoodTheQuickShopIsGoneForGood) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A"}, "A", 1000));
    w.Load();
    w.Step();
    auto& quick = w.Get<ShopItemUi>("Hud/Quick");
    ASSERT_TRUE(quick._buyButton->Press());  // B
    w.Step();
    ASSERT_TRUE(quick._buyButton->Press());  // C
    EXPECT_FALSE(w.Shown("Hud/Quick"));
    EXPECT_EQ(States(w), (std::vector<ItemStatus>{Purchased, Purchased, Activated}));
    EXPECT_EQ(TableShown(w), (std::vector<bool>{true, true, true}));
    // The extra coin changes the money and so sets off another check, which must not bring the
    // quick shop back.
    w.ledger().SetMoney(1, false);
    w.Step();
    EXPECT_FALSE(w.Shown("Hud/Quick"));
    // 1000 - 100 - 250 + 1.
    EXPECT_EQ(w.ledger().TotalMoney, 651.0f);
}

TEST(FoodShop, EntryOffersItsBuyButtonOnlyWhileAffordable) {
    FeedingWorld w;
    feeding::WriteSave(Owned({"A"}, "A", 100));
    w.Load();
    w.Step();
    ShopItemUi& b = w.Entry("B");
    EXPECT_TRUE(FeedingWorld::Shown(b._buyButton));
    // Spends 1, which leaves 99, just below B's price.
    w.ledger().SetMoney(1, true);
    EXPECT_TRUE(FeedingWorld::Shown(b._buyButton)) << "until the next money check";
    w.Step();
    EXPECT_FALSE(FeedingWorld::Shown(b._buyButton));
    // The status is still purchasable, so the price stays on view while the button is gone.
    EXPECT_EQ(b._priceText->text(), "100$");
}

TEST(FoodShop, LockedEntryHidesEverythingButTheLockedPicture) {
    FeedingWorld w;
    // In a new record A is active and B on offer, which leaves C locked.
    w.Load();
    w.Step();
    ShopItemUi& c = w.Entry("C");
    EXPECT_EQ(c._nameText->text(), "LOCKED");
    EXPECT_EQ(c._itemImage->sprite.name(), "Locked");
    // Dark enough to stand out on the entry's light card (how much, the window test measures).
    EXPECT_LT(c._itemImage->color.r + c._itemImage->color.g + c._itemImage->color.b, 1.5f);
    EXPECT_FALSE(FeedingWorld::Shown(c._priceText));
    EXPECT_FALSE(FeedingWorld::Shown(c._buyButton));
    EXPECT_FALSE(FeedingWorld::Shown(c._activateButton));
}

TEST(FoodShop, PanelHeightGrowsByRowsOfThree) {
    struct Case {
        int foods;
        float height;
    };
    // The height is 330 x (foods / 3 + 1) with whole-number division: 2 foods give 330, 3 give 660
    // and 8 give 990. A full last row therefore already adds the height of another.
    for (Case c : {Case{1, 330}, Case{2, 330}, Case{3, 660}, Case{5, 660}, Case{6, 990}, Case{7, 990},
                   Case{8, 990}, Case{9, 1320}}) {
        FeedingWorld w;
        Options o;
        // The default foods are removed so that the count is exactly the case's.
        o.foods.clear();
        static const char* ids[] = {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
        for (int i = 0; i < c.foods; ++i) o.foods.push_back({ids[i], 10.0f * static_cast<float>(i), 1, i});
        w.Load(o);
        w.Step();
        auto& rect = w.Get<engine::RectTransform>("Hud/Shop");
        EXPECT_EQ(rect.sizeDelta().y, c.height) << c.foods << " foods";
        EXPECT_EQ(rect.sizeDelta().x, 900.0f) << "the width is kept";
    }
}

TEST(FoodShop, GridFollowsTheOrderWhileTheTableFollowsTheList) {
    FeedingWorld w;
    Options o;
    // Not in ascending order: the grid sorts (stably), the sequence search walks the list.
    o.foods = {{"A", 0, 1, 0}, {"C", 250, 2, 5}, {"B", 100, 1.5f, 3}, {"D", 300, 3, 5}};
    w.Load(o);
    w.Step();
    std::vector<std::string> grid;
    for (auto& view : w.shop()._shopItemUis) grid.push_back(view->ShopItem->Id);
    EXPECT_EQ(grid, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(w.StatusOf("C"), Purchasable) << "the first in list order with a greater Order";
}

TEST(ShopPriceText, GeneralFormFollowedByTheDollarSign) {
    struct Case {
        float price;
        const char* text;
    };
    // Seven significant digits are kept: 1234567 just fits, while 10000000 needs eight and turns
    // to the exponent form.
    for (Case c : {Case{250, "250$"}, Case{0, "0$"}, Case{12.5f, "12.5$"}, Case{10000000, "1E+07$"},
                   Case{1234567, "1234567$"}})
        EXPECT_EQ(ShopItemUi::PriceText(c.price), c.text) << c.price;
}
