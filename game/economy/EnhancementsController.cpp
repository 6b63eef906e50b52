#include "game/economy/EnhancementsController.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "game/eating/Player.h"
#include "game/economy/AmountText.h"
#include "game/economy/Enhancement.h"
#include "game/economy/ShopController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void EnhancementsController::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("TotalMoney", TotalMoney);
    v("_moneyText", _moneyText);
    v("_weightText", _weightText);
    v("_moneyMultiplier", _moneyMultiplier);
    v("AllEnhancements", AllEnhancements);
    v("_income", _income);
    v("_notificationImage", _notificationImage);
    v("_notificationText", _notificationText);
    v("PlayerWeight", PlayerWeight);
}

void EnhancementsController::ShowMoney() {
    if (_moneyText) _moneyText->SetText(AmountText::UpToTwoDecimals(TotalMoney) + "$");
}

void EnhancementsController::ShowWeight() {
    if (_weightText) _weightText->SetText(AmountText::UpToTwoDecimals(PlayerWeight) + "KG");
}

void EnhancementsController::OnCreate() {
    // The progress holder has loaded the save record by now (it, or the hub, is created first).
    DataManager* data = DataManager::Instance();
    TotalMoney = data->Coins;
    PlayerWeight = data->Weight;
    ShowWeight();
    ShowMoney();
}

void EnhancementsController::SetMoney(float price, bool isPurchase) {
    if (isPurchase) {
        TotalMoney = TotalMoney - price;
    } else {
        float credit = (_moneyMultiplier * price) * _income;
        TotalMoney = TotalMoney + credit;
    }
    ShowMoney();
    DataManager::Instance()->SaveMoney(TotalMoney);
}

void EnhancementsController::SetPlayerWeight() {
    LevelManager* hub = LevelManager::Instance();
    float multiplier = hub->ShopController ? hub->ShopController->LastActivatedWeightMultiplier() : 1.0f;
    float bite = Income() * multiplier;
    PlayerWeight = PlayerWeight + bite;
    // Kept in the progress holder, so every save (money, upgrades, pause, quit) carries it and a
    // restart brings back what was eaten. Nothing is written here: a bite is no reason to save.
    DataManager::Instance()->Weight = PlayerWeight;
    ShowWeight();
}

void EnhancementsController::Sell() {
    if (!_sellDelay) return;
    TotalMoney = TotalMoney + PlayerWeight;
    PlayerWeight = 0;
    DataManager::Instance()->Weight = PlayerWeight;
    _sellDelay = false;
    if (_weightText) _weightText->SetText("0KG");
    ShowMoney();
    // The sale's money (and the weight gone with it) is stored at once: left for the next credit or
    // purchase, it would be lost when the game closes first.
    DataManager::Instance()->SaveMoney(TotalMoney);
    LevelManager* hub = LevelManager::Instance();
    if (hub->Player) hub->Player->ResetPlayerWeight(0.0f);
    StartRoutine(SellDelay());
}

engine::Routine EnhancementsController::SellDelay() {
    co_await engine::WaitSeconds(SellLockSeconds);
    _sellDelay = true;
}

void EnhancementsController::OnFrame() {
    if (TotalMoney != _lastTotalMoney) {
        for (auto& enhancement : AllEnhancements)
            if (enhancement) enhancement->CheckStatus();
        LevelManager* hub = LevelManager::Instance();
        if (hub->ShopController) hub->ShopController->CheckShopItemsUI();
        SetNofitication();
    }
    _lastTotalMoney = TotalMoney;
}

void EnhancementsController::SetNofitication() {
    int affordable = 0;
    for (auto& enhancement : AllEnhancements)
        if (enhancement && enhancement->IsPurchasable()) ++affordable;
    if (_notificationImage) _notificationImage->gameObject().SetActive(affordable > 0);
    if (_notificationText) _notificationText->SetText(std::to_string(affordable));
}

MUNCH_REGISTER(EnhancementsController, ops.Add("Sell", &EnhancementsController::Sell);
               ops.Add("SetNofitication", &EnhancementsController::SetNofitication);
               ops.Add("AddMoney", &EnhancementsController::AddMoney);
               ops.Add("SubtractMoney", &EnhancementsController::SubtractMoney);
               ops.Add("SetPlayerWeight", &EnhancementsController::SetPlayerWeight));
