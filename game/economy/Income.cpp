/*
 * Restores the saved level at creation, before the first frame derives price and value from it.
 * The ledger gets the resulting value then and again after a purchase, so its income follows the
 * level.
 */
#include "game/economy/Income.h"

#include "engine/Registry.h"
#include "game/economy/EnhancementsController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void Income::OnCreate() {
    DataManager* data = DataManager::Instance();
    data->LoadData();
    RestoreLevel(data->InCome, "InCome");
}

void Income::OnFirstFrame() {
    Enhancement::OnFirstFrame();
    if (auto* ledger = LevelManager::Instance()->EnhancementsController.get()) ledger->SetIncome(Value);
}

void Income::Purchase() {
    // Tested here as well as in the base method, which returns silently: without it a refused
    // press would still write the save.
    if (!IsPurchasable()) return;
    Enhancement::Purchase();
    DataManager::Instance()->SaveIncome(_upgradeLevel);
    if (auto* ledger = LevelManager::Instance()->EnhancementsController.get()) ledger->SetIncome(Value);
}

MUNCH_REGISTER_DERIVED(Income, Enhancement, ops.Add("Purchase", &Income::Purchase));
