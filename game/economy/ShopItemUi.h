#pragma once
// The view of one food: a grid entry, the quick shop (the next food to buy) or the click button (the
// active food). It turns the player's clicks into the shop's two actions: buy and activate.
#include <optional>

#include "engine/Component.h"
#include "engine/Ui.h"
#include "game/economy/ShopItem.h"

class ShopItemUi : public engine::Behaviour {
public:
    // The food shown: the shop's own record (the shop's list is fixed once the scene has loaded).
    ::ShopItem* ShopItem = nullptr;
    engine::Ref<engine::TextLabel> _nameText;
    engine::Ref<engine::TextLabel> _priceText;
    engine::Ref<engine::Image> _itemImage;
    engine::Ref<engine::Button> _buyButton;
    engine::Ref<engine::Button> _activateButton;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_nameText", _nameText);
        v("_priceText", _priceText);
        v("_itemImage", _itemImage);
        v("_buyButton", _buyButton);
        v("_activateButton", _activateButton);
    }

    float Price() const { return ShopItem ? ShopItem->Price : 0.0f; }
    ItemStatus Status() const { return ShopItem ? ShopItem->Status : ItemStatus::Locked; }

    void SetItem(::ShopItem* properties, bool isQuickShop);
    void SetItemUI();
    void SetQuickAndClickButtonUI(bool isQuickShop, bool isControl);
    void Purchase(bool isQuickShop);
    void Activate();

    // The shop price text: the general number form followed by "$".
    static std::string PriceText(float price);

private:
    static void Show(const engine::Ref<engine::Button>& button, bool shown);
    static void Show(const engine::Ref<engine::TextLabel>& label, bool shown);
    bool Affordable() const;
    // The entry's picture: the food's own, or the lock in its tint while the food is locked.
    void ShowPicture(const engine::SpriteRef& sprite, bool locked);

    std::optional<engine::Color> _pictureColor;  // the picture's colour as the scene set it
};
