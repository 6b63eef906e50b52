/*
 * Keeps the foods' statuses, their grid entries and the save record in step. The first frame works
 * out the active food and the next one on offer from the record, then builds the grid. Later money
 * checks redraw the offered entry or promote the next locked one, and an activation is passed on
 * to the record, the click button, the player and the table. The active food and the grid entries
 * point into _shopItems, so that list must not be resized or reordered once the grid exists.
 */
#include "game/economy/ShopController.h"

#include <algorithm>
#include <numeric>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/eating/Player.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopItemUi.h"
#include "game/economy/Table.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void ShopController::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("_groupLayout", _groupLayout);
    v("_shopItemTemplate", _shopItemTemplate);
    v("_shopItems", _shopItems);
    v("_panel", _panel);
    v("_quickShop", _quickShop);
    v("_clickButton", _clickButton);
    v("_table", _table);
    v("LockedSprite", LockedSprite);
}

void ShopController::OnFirstFrame() {
    // Has to run first: it chooses the active food, without which the next call returns at once.
    CreateShopItemsUI();
    SetClickButtonAndQuickShop(false);
}

int ShopController::PositionOf(const ShopItem* item) const {
    if (!item) return -1;
    // Pointer subtraction gives the index, so the item must be an element of _shopItems and not a
    // copy.
    return static_cast<int>(item - _shopItems.data());
}

ShopItem* ShopController::FirstWithId(const std::string& id) {
    for (auto& item : _shopItems)
        if (item.Id == id) return &item;
    return nullptr;
}

// Matches by address and searches the grid entries only, so the quick shop and the click button
// are not found here. Null when the food has no entry.
ShopItemUi* ShopController::ViewOf(const ShopItem* item) const {
    for (auto& view : _shopItemUis)
        if (view && view->ShopItem == item) return view.get();
    return nullptr;
}

void ShopController::CreateShopItemsUI() {
    DataManager* data = DataManager::Instance();
    const int n = static_cast<int>(_shopItems.size());
    if (_panel) {
        if (auto* rect = _panel->GetComponent<engine::RectTransform>()) {
            // Integer division gives the row count: 5 foods make 8 / 3 = 2 rows (660 units), 6
            // make 9 / 3 = 3 rows (990), and 7 also make 3.
            engine::Vector2 size = rect->sizeDelta();
            // One row more than n / 3 when n is a multiple of 3, as the panel was designed.
            size.y = static_cast<float>((n + 3) / 3) * PanelRowHeight;
            rect->SetSizeDelta(size);
        }
    }
    // With no foods the active food stays null, which the other methods test for, and front()
    // below is not reached on an empty list.
    if (n == 0) return;

    if (MostRecentUnlocked()) {
        _lastActivatedItem = data->LastActivatedItem ? FirstWithId(*data->LastActivatedItem) : nullptr;
        if (!_lastActivatedItem) {
            // A record naming no food of the list: fall back to its most recent food that exists.
            engine::Log::Warning("The saved active food is not in the shop; using the latest unlocked one.");
            _lastActivatedItem = MostRecentUnlocked();
        }
    } else {
        // A new record, or one whose foods are none of the shop's (they stay in the record): the
        // food that comes first in the sequence is owned and active.
        if (!data->UnlockedShopItems.empty())
            engine::Log::Warning("None of the saved foods is in the shop; starting with its first food.");
        ShopItem* first = &_shopItems.front();
        for (auto& item : _shopItems)
            if (item.Order < first->Order) first = &item;
        _lastActivatedItem = first;
        _lastActivatedItem->Status = ItemStatus::Activated;
        // Recorded before the search for the next food below, which counts from the record's
        // unlocked ids.
        data->SaveLastActivated(_lastActivatedItem->Id);
        data->UnlockShopItem(_lastActivatedItem->Id, true);
    }

    LevelManager* hub = LevelManager::Instance();
    if (hub->Player) hub->Player->SetActivatedFoodIndex(PositionOf(_lastActivatedItem));

    ShopItem* next = NextPurchasableItem();
    // The table receives a list position: that of the food on offer, or the full count when there
    // is none.
    if (_table) _table->ActivateAllUnlockedFoods(next ? PositionOf(next) : n);
    if (next) next->Status = ItemStatus::Purchasable;

    // Sorts indices instead of the foods, because the active food's pointer and the positions
    // given to the player and the table refer to the list as it stands. Orders 3, 1, 2 give the
    // indices 1, 2, 0; equal orders keep their list sequence.
    std::vector<size_t> order(_shopItems.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return _shopItems[a].Order < _shopItems[b].Order; });
    for (size_t index : order) {
        ShopItem& item = _shopItems[index];
        if (!_shopItemTemplate) break;
        ShopItemUi& view = world().Instantiate(*_shopItemTemplate);
        _shopItemUis.emplace_back(&view);
        // The status is derived afresh from the record, replacing whatever the food held before.
        if (data->CheckShopItem(item.Id)) {
            item.Status = item.Id == _lastActivatedItem->Id ? ItemStatus::Activated : ItemStatus::Purchased;
        } else {
            item.Status = next && item.Id == next->Id ? ItemStatus::Purchasable : ItemStatus::Locked;
        }
        view.SetItem(&item, false);
        if (_groupLayout) view.transform().SetParent(_groupLayout.get());
        view.transform().SetLocalScale(engine::Vector3::One());
    }
}

ShopItem* ShopController::MostRecentUnlocked() {
    const std::vector<std::string>& unlocked = DataManager::Instance()->UnlockedShopItems;
    // Read from the back, where the latest unlock stands, skipping ids the shop lacks: with "a",
    // "b", "x" unlocked and no "x" in the shop, the result is "b".
    for (auto it = unlocked.rbegin(); it != unlocked.rend(); ++it)
        if (ShopItem* item = FirstWithId(*it)) return item;
    return nullptr;
}

ShopItem* ShopController::NextPurchasableItem() {
    // Counted from the most recent food that exists: an id the shop lacks (a food taken out, a
    // damaged file) must not leave the next food locked for good.
    ShopItem* last = MostRecentUnlocked();
    if (!last) return nullptr;
    // Takes the first food in list sequence with a greater Order: after the food of order 2 in a
    // list of 1, 2, 3 it returns the third. Null means either that nothing is unlocked or that no
    // later food exists.
    for (auto& item : _shopItems)
        if (item.Order > last->Order) return &item;
    return nullptr;
}

void ShopController::SetClickButtonAndQuickShop(bool isQuickShop) {
    if (!_lastActivatedItem) return;
    if (_clickButton) {
        _clickButton->SetItem(_lastActivatedItem, true);
        _clickButton->SetQuickAndClickButtonUI(false, false);
    }
    ShopItem* next = NextPurchasableItem();
    // Redraws the active food's grid entry too. The first frame passes false, as the grid has just
    // been built with current statuses.
    if (isQuickShop) {
        for (auto& view : _shopItemUis)
            if (view && view->ShopItem && view->ShopItem->Id == _lastActivatedItem->Id) {
                view->SetItem(_lastActivatedItem, false);
                break;
            }
    }
    if (!_quickShop) return;
    if (!next) {
        // Every food is owned: nothing is left to offer, for good.
        _quickShop->gameObject().SetActive(false);
        return;
    }
    _quickShop->SetItem(next, true);
    _quickShop->SetQuickAndClickButtonUI(true, false);
    // The buy button follows the food now offered: left as it was for the food just bought, a
    // second tap before the next money check would buy a food the money does not cover.
    _quickShop->SetQuickAndClickButtonUI(true, true);
}

// The entries were created by rising Order, so the walk passes the owned foods, redraws one that
// is on offer, and ends at the first locked one. At most one food is promoted per call.
void ShopController::CheckShopItemsUI() {
    if (_quickShop) _quickShop->SetQuickAndClickButtonUI(true, true);
    ShopItem* next = nullptr;
    bool nextKnown = false;
    for (auto& view : _shopItemUis) {
        if (!view || !view->ShopItem) continue;
        ShopItem& item = *view->ShopItem;
        if (item.Status == ItemStatus::Purchased || item.Status == ItemStatus::Activated) continue;
        if (item.Status == ItemStatus::Purchasable) {
            view->SetItemUI();
            continue;
        }
        if (item.Status == ItemStatus::Locked) {
            if (!nextKnown) {
                next = NextPurchasableItem();
                nextKnown = true;
            }
            // Promoted here, drawn by the next walk.
            if (next && item.Id == next->Id) item.Status = ItemStatus::Purchasable;
            break;
        }
    }
}

// Ownership and money are not checked here, so the caller must pass the entry of a food that may
// become active.
void ShopController::SetLastActivatedItem(ShopItemUi* shopItemUi) {
    if (!shopItemUi || !shopItemUi->ShopItem) return;
    // The old food is stepped down before the new one is set. If both are the same food, it turns
    // Purchased and then Activated again, so it ends up active.
    if (ShopItemUi* previous = ViewOf(_lastActivatedItem)) {
        previous->ShopItem->Status = ItemStatus::Purchased;
        previous->SetItemUI();
    } else if (_lastActivatedItem) {
        // Without a grid entry there is nothing to redraw, but the status must still change or two
        // foods would count as active.
        _lastActivatedItem->Status = ItemStatus::Purchased;
    }
    _lastActivatedItem = shopItemUi->ShopItem;
    _lastActivatedItem->Status = ItemStatus::Activated;
    shopItemUi->SetItemUI();
    DataManager::Instance()->SaveLastActivated(_lastActivatedItem->Id);
    if (_clickButton) {
        _clickButton->ShopItem = _lastActivatedItem;
        _clickButton->SetQuickAndClickButtonUI(false, false);
    }
    // The index in _shopItems, not the place in the sorted grid; player and table are given the
    // same number.
    int position = PositionOf(_lastActivatedItem);
    if (LevelManager* hub = LevelManager::Instance(); hub->Player)
        hub->Player->SetActivatedFoodIndex(position);
    if (_table) _table->ActivateFood(position);
}

float ShopController::LastActivatedWeightMultiplier() const {
    return _lastActivatedItem ? _lastActivatedItem->MultiplyValue : 1.0f;
}

MUNCH_REGISTER(ShopController, ops.Add("CheckShopItemsUI", &ShopController::CheckShopItemsUI);
               ops.Add("SetClickButtonAndQuickShop", &ShopController::SetClickButtonAndQuickShop));
