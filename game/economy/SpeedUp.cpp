/*
 * Ties the speed upgrade to the save and to the eating controller: the level is restored on
 * creation, applied on the first frame, and saved after a purchase.
 */
#include "game/economy/SpeedUp.h"

#include "engine/Registry.h"
#include "game/eating/MergeableController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void SpeedUp::OnCreate() {
    DataManager* data = DataManager::Instance();
    // The save has to be loaded before its speed level is read on the next line.
    data->LoadData();
    RestoreLevel(data->SpeedUp, "SpeedUp");
}

void SpeedUp::OnFirstFrame() {
    Enhancement::OnFirstFrame();
    if (auto* pace = LevelManager::Instance()->MergeableController.get())
        pace->SetSpeedMultiplier(_valueMultiplier * static_cast<float>(_upgradeLevel));
}

void SpeedUp::Purchase() {
    // Checked here as well, since the save and the pace change below would otherwise run even when
    // nothing can be bought.
    if (!IsPurchasable()) return;
    Enhancement::Purchase();
    DataManager::Instance()->SaveSpeedUp(_upgradeLevel);
    if (auto* pace = LevelManager::Instance()->MergeableController.get())
        pace->SetSpeedMultiplier(_valueMultiplier);
}

MUNCH_REGISTER_DERIVED(SpeedUp, Enhancement, ops.Add("Purchase", &SpeedUp::Purchase));
