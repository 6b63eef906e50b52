/*
 * Detects a sale by comparing the ledger's weight and money with the values kept from the previous
 * late frame, then shows the weight that was sold as the money made.
 */
#include "game/economy/SalePopup.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/flow/LevelManager.h"

void SalePopup::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("_ledger", _ledger);
    v("_offset", _offset);
}

void SalePopup::OnFirstFrame() {
    if (!_ledger) return;
    _lastWeight = _ledger->PlayerWeight;
    _lastMoney = _ledger->TotalMoney;
}

void SalePopup::OnLateFrame() {
    if (!_ledger) return;
    float weight = _ledger->PlayerWeight, money = _ledger->TotalMoney;
    // A sale moves the whole weight into money one for one: the weight went to zero as the money rose.
    bool sold = _lastWeight > 0 && weight == 0 && money > _lastMoney;
    // Saved before the next line overwrites it. Weight 12.5 and money 100 turning into 0 and 112.5
    // shows "+12.5".
    float made = _lastWeight;
    // Both values are stored before the early returns, so one sale is noticed in one frame only.
    _lastWeight = weight;
    _lastMoney = money;
    if (!sold) return;
    LevelManager* hub = LevelManager::Instance();
    if (!hub || !hub->MoneyPartical) return;
    MoneyParticle& popup = world().Instantiate(*hub->MoneyPartical);
    popup.SetText(made);
    popup.transform().SetParent(&transform());
    popup.transform().SetLocalPosition(_offset);
}

MUNCH_REGISTER(SalePopup);
