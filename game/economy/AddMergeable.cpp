/*
 * Keeps the number of balls in line with the upgrade level. Creation restores the saved level, the
 * first frame spawns that many balls, and each purchase saves the new level and spawns one more.
 */
#include "game/economy/AddMergeable.h"

#include "engine/Registry.h"
#include "game/eating/MergeableController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

void AddMergeable::OnCreate() {
    DataManager* data = DataManager::Instance();
    // Loading comes first because the next line reads the level from the manager.
    data->LoadData();
    RestoreLevel(data->AddMergable, "AddMergable");
}

void AddMergeable::OnFirstFrame() {
    Enhancement::OnFirstFrame();
    if (auto* balls = LevelManager::Instance()->MergeableController.get())
        balls->CreateNewMergeable(_upgradeLevel);
}

void AddMergeable::Purchase() {
    if (!IsPurchasable()) return;
    Enhancement::Purchase();
    // Saved after the base purchase, so the stored level is the one that purchase leaves behind.
    DataManager::Instance()->SaveAddMergable(_upgradeLevel);
    if (auto* balls = LevelManager::Instance()->MergeableController.get()) balls->CreateNewMergeable(1);
}

MUNCH_REGISTER_DERIVED(AddMergeable, Enhancement, ops.Add("Purchase", &AddMergeable::Purchase));
