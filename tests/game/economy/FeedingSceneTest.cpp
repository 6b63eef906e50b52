/*
 * Loads Feeding.json into a fresh world for each test and checks what the shop, the eater, the
 * pace controller and the ledger rely on. Four tests inspect the world as loaded: foods in
 * parallel lists, the ball template, the creation order and the first flow state. The sale test
 * also steps frames, to follow a pop-up from the sale until it is gone. Controllers are looked up
 * by type, while the spot for the pop-ups is found by its path.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Resources.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/eating/Ball.h"
#include "game/eating/MergeableController.h"
#include "game/eating/Player.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/Table.h"
#include "game/flow/GameManager.h"
#include "game/persistence/DataManager.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Members are destroyed in reverse order of declaration, so world, declared last, goes while the
// log capture, the data folder and the assets root still exist. Keep it last.
struct FeedingScene : ::testing::Test {
    testsupport::AssetsRoot root;
    void SetUp() override {
        Resources::SetRoot(MUNCH_ASSETS_DIR);
        world.MakeCurrent();
        world.LoadScene(std::string(MUNCH_ASSETS_DIR) + "/scenes/Feeding.json");
    }
    // Position of the first object carrying a T in creation order.
    template <class T>
    size_t CreationIndex() {
        // Each component passed adds one, so two components of one object get different positions.
        // SIZE_MAX stands for none found; it is above any real index, so a missing first type
        // fails the comparison in the order test.
        size_t i = 0;
        for (GameObject* root : world.Roots())
            for (auto* c : root->GetComponentsInChildren<Component>(true)) {
                if (dynamic_cast<T*>(c)) return i;
                ++i;
            }
        return SIZE_MAX;
    }
    testsupport::TempDataFolder data;
    LogCapture quiet;
    World world;
};

}  // namespace

TEST_F(FeedingScene, FoodsMeetTheShopsInvariants) {
    auto* shop = world.FindObjectOfType<ShopController>();
    ASSERT_NE(shop, nullptr);
    const auto& foods = shop->_shopItems;
    ASSERT_GE(foods.size(), 8u);
    std::set<std::string> ids, names, sprites;
    for (size_t i = 0; i < foods.size(); ++i) {
        ids.insert(foods[i].Id);
        names.insert(foods[i].Name);
        sprites.insert(foods[i].Sprite.name());
        // Neighbours are compared, so the first food has nothing to be checked against. The strict
        // comparisons also rule out two foods with an equal order, price or multiplier.
        if (i == 0) continue;
        EXPECT_GT(foods[i].Order, foods[i - 1].Order) << foods[i].Id;
        EXPECT_GT(foods[i].Price, foods[i - 1].Price) << foods[i].Id;
        EXPECT_GT(foods[i].MultiplyValue, foods[i - 1].MultiplyValue) << foods[i].Id;
    }
    // A set drops duplicates, so it is as large as the list just when no value occurs twice.
    EXPECT_EQ(ids.size(), foods.size());
    EXPECT_EQ(names.size(), foods.size());
    EXPECT_EQ(sprites.size(), foods.size());
    ASSERT_TRUE(shop->_table);
    EXPECT_EQ(shop->_table->_foods.size(), foods.size()) << "one table food per food";
    auto* eater = world.FindObjectOfType<Player>();
    ASSERT_NE(eater, nullptr);
    EXPECT_EQ(eater->_rightHandFoods->ChildCount(), static_cast<int>(foods.size()));
    EXPECT_EQ(eater->_leftHandFoods->ChildCount(), static_cast<int>(foods.size()));
    EXPECT_TRUE(shop->_shopItemTemplate && shop->_quickShop && shop->_clickButton && shop->_groupLayout &&
                shop->_panel);
}

TEST_F(FeedingScene, BallsAreOnTheMergeableLayerWithACollider) {
    auto* pace = world.FindObjectOfType<MergeableController>();
    ASSERT_NE(pace, nullptr);
    ASSERT_TRUE(pace->Mergeable);
    GameObject& ball = pace->Mergeable->gameObject();
    EXPECT_EQ(ball.layer(), Layers::NameToLayer("Mergeable"));
    EXPECT_NE(ball.GetComponent<Collider>(), nullptr);
    // The cast looks at the object's real type, so the template has to be a Ball whatever type the
    // field is declared with.
    EXPECT_NE(dynamic_cast<Ball*>(pace->Mergeable.get()), nullptr);
    EXPECT_TRUE(pace->_filledImage);
}

TEST_F(FeedingScene, ProgressHolderComesBeforeTheLedgerAndTheLoadoutFirst) {
    using ZPEngine::Scripts::Managers::DataManager;
    using ZPEngine::Scripts::Managers::GameManager;
    EXPECT_LT(CreationIndex<DataManager>(), CreationIndex<EnhancementsController>());
    auto* flow = world.FindObjectOfType<GameManager>();
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->states.size(), 4u);
    EXPECT_EQ(flow->states[0]->GetName(), "Loadout");
    // No frame has been stepped, so loading alone has to enter the first state.
    EXPECT_EQ(flow->CurrentState->GetName(), "Loadout");
    auto* ledger = world.FindObjectOfType<EnhancementsController>();
    EXPECT_EQ(ledger->AllEnhancements.size(), 3u);
    for (auto& upgrade : ledger->AllEnhancements) EXPECT_TRUE(upgrade);
}

namespace {

// The "+" pop-ups under the sale's spot, by their texts.
std::vector<std::string> SalePopupTexts(World& world) {
    std::vector<std::string> texts;
    GameObject* spot = world.Find("Game/SalePopups");
    // A missing spot also gives an empty list, which is why the test asserts that the spot exists
    // before it expects no pop-ups.
    if (!spot) return texts;
    for (auto* label : spot->GetComponentsInChildren<TextLabel>(true)) texts.push_back(label->text());
    return texts;
}

}  // namespace

TEST_F(FeedingScene, ASaleShowsAPopupOfTheMoneyItMadeAndARefusedOneShowsNone) {
    auto* ledger = world.FindObjectOfType<EnhancementsController>();
    ASSERT_NE(ledger, nullptr);
    ASSERT_NE(world.Find("Game/SalePopups"), nullptr);
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60);
    ledger->PlayerWeight = 12.5f;
    world.Step(1.0f / 60);
    EXPECT_TRUE(SalePopupTexts(world).empty()) << "weight alone shows nothing";

    // A sale pays one unit of money per unit of weight, so 12.5 gives the text +12.5.
    ledger->Sell();
    world.Step(1.0f / 60);
    EXPECT_EQ(SalePopupTexts(world), std::vector<std::string>{"+12.5"});

    // The sale lock refuses a second sale at once: no money moves, no pop-up.
    ledger->PlayerWeight = 3;
    ledger->Sell();
    world.Step(1.0f / 60);
    EXPECT_EQ(SalePopupTexts(world), std::vector<std::string>{"+12.5"});
    // The pop-up goes after its second.
    for (int i = 0; i < 70; ++i) world.Step(1.0f / 60);
    // With the two steps above, 72 frames or 1.2 s have passed since the sale.
    EXPECT_TRUE(SalePopupTexts(world).empty());
}

TEST_F(FeedingScene, EachFoodHasItsOwnModelOnTheTableAndInBothHandsAndItsOwnPicture) {
    auto* shop = world.FindObjectOfType<ShopController>();
    auto* eater = world.FindObjectOfType<Player>();
    ASSERT_TRUE(shop && eater && shop->_table);
    auto recipeOf = [](GameObject& food) {
        const MeshFilter* f = food.GetComponent<MeshFilter>();
        // An object without a MeshFilter gives an empty recipe, which the check on the table's
        // model below turns into a failure.
        return f ? f->Recipe() : std::string();
    };
    std::set<std::string> models, pictures;
    for (size_t i = 0; i < shop->_shopItems.size(); ++i) {
        const ShopItem& item = shop->_shopItems[i];
        SCOPED_TRACE(item.Id);
        // Index i picks the food's entry in the shop, its object on the table and its child in
        // each hand, so the lists have to share one order as well as one length.
        std::string model = recipeOf(*shop->_table->_foods[i]);
        EXPECT_FALSE(model.empty());
        EXPECT_EQ(recipeOf(eater->_rightHandFoods->GetChild(static_cast<int>(i))->gameObject()), model);
        EXPECT_EQ(recipeOf(eater->_leftHandFoods->GetChild(static_cast<int>(i))->gameObject()), model);
        models.insert(model);
        ASSERT_TRUE(item.Sprite);
        EXPECT_FALSE(item.Sprite->picture.empty());
        pictures.insert(item.Sprite->picture);
    }
    EXPECT_EQ(models.size(), shop->_shopItems.size()) << "no two foods share a model";
    EXPECT_EQ(pictures.size(), shop->_shopItems.size()) << "no two foods share a picture";
}
