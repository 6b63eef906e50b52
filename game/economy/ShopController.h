#pragma once
// The food shop: foods unlock one after the other, exactly one is active and its multiplier scales
// every bite. The shop builds one grid entry per food, offers the next food in the quick shop and
// shows the active one on the click button; the table and the character's hands follow it.
#include <vector>

#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/Transform.h"
#include "engine/Ui.h"
#include "game/economy/ShopItem.h"

class ShopItemUi;
class Table;

class ShopController : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> _groupLayout;
    engine::Ref<ShopItemUi> _shopItemTemplate;
    std::vector<ShopItem> _shopItems;
    std::vector<engine::Ref<ShopItemUi>> _shopItemUis;
    engine::Ref<engine::Image> _panel;
    engine::Ref<ShopItemUi> _quickShop;
    engine::Ref<ShopItemUi> _clickButton;
    ShopItem* _lastActivatedItem = nullptr;
    engine::Ref<Table> _table;
    engine::SpriteRef LockedSprite;

    // Height of one row of the grid panel, in interface units; three entries fit in a row.
    static constexpr float PanelRowHeight = 330.0f;

    void Fields(engine::FieldVisitor& v) override;

    void OnFirstFrame() override;

    void CreateShopItemsUI();
    ShopItem* NextPurchasableItem();
    void SetLastActivatedItem(ShopItemUi* shopItemUi);
    void CheckShopItemsUI();
    void SetClickButtonAndQuickShop(bool isQuickShop);
    // The active food's multiplier; 1 (no change to a bite) before there is an active food.
    float LastActivatedWeightMultiplier() const;

private:
    int PositionOf(const ShopItem* item) const;
    ShopItem* FirstWithId(const std::string& id);
    // The food of the latest unlocked id that the shop has, if any.
    ShopItem* MostRecentUnlocked();
    ShopItemUi* ViewOf(const ShopItem* item) const;
};
