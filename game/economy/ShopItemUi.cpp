/*
 * Draws one food of the shop on whichever labels, picture and buttons the view has, and carries
 * out buying and activating it. SetItem has to come first, since drawing, buying and activating
 * all return at once while the view holds no food. SetItemUI draws by the food's status, whereas
 * SetQuickAndClickButtonUI draws without looking at it. Purchase and Activate write the new status
 * into the shared record before anything is redrawn, so the drawing reads the new state.
 */
#include "game/economy/ShopItemUi.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "game/economy/AmountText.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

std::string ShopItemUi::PriceText(float price) {
    return AmountText::General(price) + "$";
}

// Switches the whole object that carries the button. A button the scene left unset is passed over,
// so a view may have only some of the parts and callers need not check.
void ShopItemUi::Show(const engine::Ref<engine::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

void ShopItemUi::Show(const engine::Ref<engine::TextLabel>& label, bool shown) {
    if (label) label->gameObject().SetActive(shown);
}

namespace {
// Interface pictures are drawn white for their image to tint; the lock is tinted dark so it stands
// out on the entry's light card as the names and prices do.
constexpr engine::Color kLockTint{0.4f, 0.4f, 0.4f, 1};
}  // namespace

void ShopItemUi::ShowPicture(const engine::SpriteRef& sprite, bool locked) {
    if (!_itemImage) return;
    // The scene's colour is kept on the first call, before any tint is written. Taken later, it
    // could be the lock's dark grey, and the food would stay dark after unlocking.
    if (!_pictureColor) _pictureColor = _itemImage->color;
    _itemImage->sprite = sprite;
    _itemImage->color = locked ? kLockTint : *_pictureColor;
}

// Money equal to the price is enough: 20 covers a price of 20. Without a ledger nothing can be
// afforded.
bool ShopItemUi::Affordable() const {
    EnhancementsController* ledger = LevelManager::Instance()->EnhancementsController.get();
    return ledger && ledger->TotalMoney >= Price();
}

// A null food is kept as it is and leaves the last drawing in place. The quick shop gets only name
// and picture here, as its price text comes from SetQuickAndClickButtonUI.
void ShopItemUi::SetItem(::ShopItem* properties, bool isQuickShop) {
    ShopItem = properties;
    if (!ShopItem) return;
    if (_nameText) _nameText->SetText(ShopItem->Name);
    ShowPicture(ShopItem->Sprite, false);
    if (!isQuickShop) SetItemUI();
}

void ShopItemUi::SetItemUI() {
    if (!ShopItem) return;
    switch (ShopItem->Status) {
        case ItemStatus::Locked: {
            Show(_buyButton, false);
            Show(_activateButton, false);
            Show(_priceText, false);
            if (_nameText) _nameText->SetText("LOCKED");
            ShopController* shop = LevelManager::Instance()->ShopController.get();
            // Replaces the food's own picture, which SetItem has just drawn. Without a shop there
            // is no lock picture to take, so the old one stays.
            if (shop) ShowPicture(shop->LockedSprite, true);
            break;
        }
        // The price shows whether or not the money covers it; only the buy button follows the
        // money.
        case ItemStatus::Purchasable: {
            bool wanted = Affordable();
            // Switched only on a change, as the entry is redrawn in every money check.
            if (_buyButton && _buyButton->gameObject().activeSelf() != wanted) Show(_buyButton, wanted);
            Show(_priceText, true);
            if (_priceText) _priceText->SetText(PriceText(ShopItem->Price));
            if (_nameText) _nameText->SetText(ShopItem->Name);
            ShowPicture(ShopItem->Sprite, false);
            break;
        }
        case ItemStatus::Purchased:
            Show(_buyButton, false);
            Show(_activateButton, true);
            Show(_priceText, false);
            if (_nameText) _nameText->SetText(ShopItem->Name);
            ShowPicture(ShopItem->Sprite, false);
            break;
        // The price label is borrowed for the word, which is why the purchasable case writes the
        // price text again each time.
        case ItemStatus::Activated:
            Show(_buyButton, false);
            Show(_activateButton, false);
            Show(_priceText, true);
            if (_priceText) _priceText->SetText("ACTIVATED");
            if (_nameText) _nameText->SetText(ShopItem->Name);
            ShowPicture(ShopItem->Sprite, false);
            break;
    }
}

void ShopItemUi::SetQuickAndClickButtonUI(bool isQuickShop, bool isControl) {
    if (!ShopItem) return;
    // A control call refreshes the buy button alone and leaves texts and picture untouched.
    if (isControl) {
        Show(_buyButton, Affordable());
        return;
    }
    if (isQuickShop && _priceText) _priceText->SetText(PriceText(ShopItem->Price));
    if (_nameText) _nameText->SetText(ShopItem->Name);
    ShowPicture(ShopItem->Sprite, false);
}

void ShopItemUi::Purchase(bool isQuickShop) {
    if (!ShopItem) return;
    // As a hidden buy button would: a second press in the frame of a purchase, before the views
    // catch up, buys neither what the money does not cover nor the same food twice.
    if (!Affordable() || DataManager::Instance()->CheckShopItem(ShopItem->Id)) return;
    // The order matters: the status and the unlock are both recorded before the shop is asked to
    // refresh its views, so they are not drawn from the state before the purchase.
    LevelManager* hub = LevelManager::Instance();
    ShopController* shop = hub->ShopController.get();
    ShopItem->Status = ItemStatus::Activated;
    if (shop) shop->SetLastActivatedItem(this);
    if (EnhancementsController* ledger = hub->EnhancementsController.get()) ledger->SetMoney(Price(), true);
    DataManager::Instance()->UnlockShopItem(ShopItem->Id, true);
    if (shop) {
        shop->CheckShopItemsUI();
        shop->SetClickButtonAndQuickShop(isQuickShop);
    }
}

// Checks neither money nor status, so it relies on the activate button being offered only for a
// purchased food. The status is set before SetItemUI, which chooses what to draw by it.
void ShopItemUi::Activate() {
    if (!ShopItem) return;
    ShopItem->Status = ItemStatus::Activated;
    if (ShopController* shop = LevelManager::Instance()->ShopController.get())
        shop->SetLastActivatedItem(this);
    SetItemUI();
}

MUNCH_REGISTER(ShopItemUi, ops.Add("Purchase", &ShopItemUi::Purchase);
               ops.Add("Activate", &ShopItemUi::Activate); ops.Add("SetItemUI", &ShopItemUi::SetItemUI));
