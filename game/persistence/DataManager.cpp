#include "game/persistence/DataManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "game/persistence/SaveLoadManager.h"

namespace ZPEngine::Scripts::Managers {

void DataManager::OnCreate() {
    PersistentSingleton<DataManager>::OnCreate();
    if (_getSavedDataOnAwake) LoadData();
}

void DataManager::LoadData() {
    if (_loaded) return;
    UsePlainFileName();
    using Helpers::SaveLoadManager;
    // A missing, foreign or damaged file (the store moves a damaged one aside) is a first run.
    Helpers::LoadResult result = SaveLoadManager::Load(_fileName, SaveLoadManager::DefaultFolderName);
    if (result.Ok()) {
        const GameData* record = &result.Data;
        Coins = record->Coins;
        Weight = record->Weight;
        Level = record->Level;
        HighScore = record->HighScore;
        InCome = record->InCome;
        SpeedUp = record->SpeedUp;
        AddMergable = record->AddMergable;
        // The game needs both lists; a list missing from the file reads as empty.
        UnlockedShopItems = record->UnlockedShopItems.value_or(std::vector<std::string>{});
        UnlockedPlayers = record->UnlockedPlayers.value_or(std::vector<std::string>{});
        LastActivatedItem = record->LastActivatedItem;
    } else {
        UnlockedPlayers.clear();
    }
    if (Level == 0) Level = 1;
    _loaded = true;
}

void DataManager::SaveData() {
    UsePlainFileName();
    GameData record;
    record.Version = 1;
    record.Coins = Coins;
    record.Weight = Weight;
    record.Level = Level;
    record.HighScore = HighScore;
    record.SpeedUp = SpeedUp;
    record.InCome = InCome;
    record.AddMergable = AddMergable;
    record.UnlockedPlayers = UnlockedPlayers;
    record.UnlockedShopItems = UnlockedShopItems;
    record.LastActivatedItem = LastActivatedItem;
    // A failed write is logged by the store; the previous save stays whole.
    Helpers::SaveLoadManager::Save(record, _fileName, Helpers::SaveLoadManager::DefaultFolderName);
}

void DataManager::SaveMoney(float coins) {
    Coins = coins;
    SaveData();
}

void DataManager::SaveIncome(int upgradeLevel) {
    InCome = upgradeLevel;
    SaveData();
}

void DataManager::SaveSpeedUp(int upgradeLevel) {
    SpeedUp = upgradeLevel;
    SaveData();
}

void DataManager::SaveAddMergable(int upgradeLevel) {
    AddMergable = upgradeLevel;
    SaveData();
}

void DataManager::UnlockShopItem(const std::string& shopItem, bool save) {
    if (!CheckShopItem(shopItem)) UnlockedShopItems.push_back(shopItem);
    if (save) SaveData();
}

bool DataManager::CheckShopItem(const std::string& shopItem) const {
    return std::find(UnlockedShopItems.begin(), UnlockedShopItems.end(), shopItem) != UnlockedShopItems.end();
}

void DataManager::UnlockPlayer(const std::string& player, bool save) {
    if (!CheckPlayer(player)) UnlockedPlayers.push_back(player);
    if (save) SaveData();
}

bool DataManager::CheckPlayer(const std::string& player) const {
    return std::find(UnlockedPlayers.begin(), UnlockedPlayers.end(), player) != UnlockedPlayers.end();
}

void DataManager::SaveLastActivated(const std::string& id) {
    LastActivatedItem = id;
    SaveData();
}

void DataManager::OnApplicationPause(bool paused) {
    if (paused) SaveData();
}

void DataManager::OnApplicationQuit() {
    SaveData();
}

bool DataManager::IsPlainFileName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void DataManager::UsePlainFileName() {
    if (IsPlainFileName(_fileName)) return;
    const std::string kDefault = "ZP.dat";  // as in the class
    engine::Log::Error("DataManager: the save file name \"" + _fileName + "\"" +
                       " is not a plain name inside the save folder; using " + kDefault);
    _fileName = kDefault;
}

MUNCH_REGISTER(DataManager, ops.Add("LoadData", &DataManager::LoadData);
               ops.Add("SaveData", &DataManager::SaveData));

}  // namespace ZPEngine::Scripts::Managers
