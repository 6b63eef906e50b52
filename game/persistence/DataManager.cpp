#include "game/persistence/DataManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Registry.h"
#include "game/persistence/SaveLoadManager.h"

namespace ZPEngine::Scripts::Managers {

void DataManager::OnCreate() {
    PersistentSingleton<DataManager>::OnCreate();
    if (_getSavedDataOnAwake) LoadData();
}

namespace {

std::string ShortestText(float value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// What makes two failed saves fail for the same reason: the step that failed and the system's
// reason, without the paths between them (a temporary file's name may differ at every attempt).
std::string ReasonOf(const std::string& error) {
    const size_t path = error.find('/');
    const size_t reason = error.rfind(": ");
    return error.substr(0, path) + "|" + (reason == std::string::npos ? error : error.substr(reason + 2));
}

}  // namespace

void DataManager::RepairLoaded(const std::string& what, const std::string& now) {
    using Helpers::SaveLoadManager;
    const std::string path = SaveLoadManager::PathOf(_fileName, SaveLoadManager::DefaultFolderName);
    std::string kept;
    if (!_repairKeptAside && !_loadedBytes.empty()) {
        _repairKeptAside = true;
        std::string error;
        _repairedCopy = SaveLoadManager::KeepCopyAside(_fileName, SaveLoadManager::DefaultFolderName,
                                                       _loadedBytes, "repaired", &error);
        if (_repairedCopy.empty()) kept = "; could not keep the file as it was (" + error + ")";
        _loadedBytes.clear();
        _loadedBytes.shrink_to_fit();
    }
    if (!_repairedCopy.empty()) kept = "; the file as it was is kept as " + _repairedCopy;
    engine::Log::Warning("Save file " + path + ": " + what + "; using " + now + kept);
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
        _loadedBytes = std::move(result.Bytes);
        // An amount play cannot reach would break every price and label that reads it.
        auto amount = [this](float& field, const char* name) {
            const float read = field;
            const float usable = std::isnan(read) ? 0.0f : std::clamp(read, 0.0f, MaxAmount);
            if (usable == read) return;
            field = usable;
            RepairLoaded(std::string(name) + " " + ShortestText(read) + " is not an amount the game can have",
                         ShortestText(usable));
        };
        amount(Coins, "Coins");
        amount(Weight, "Weight");
    } else {
        UnlockedPlayers.clear();
    }
    if (Level == 0) Level = 1;
    _loaded = true;
}

void DataManager::SaveData() {
    UsePlainFileName();
    // Filled anew at every save; kept so that the lists' copies reuse their storage.
    GameData& record = _record;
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
    // A failed write leaves the previous save whole. The game saves many times a minute, so a
    // failure is logged when it starts or its reason changes, not at every attempt.
    using Helpers::SaveLoadManager;
    std::string error;
    if (SaveLoadManager::Save(record, _fileName, SaveLoadManager::DefaultFolderName, &error)) {
        if (!_saveError.empty())
            engine::Log::Info("Saving works again: " +
                              SaveLoadManager::PathOf(_fileName, SaveLoadManager::DefaultFolderName) +
                              " is up to date");
        _saveError.clear();
        return;
    }
    ++SaveErrors;
    if (error.empty()) error = "unknown error";
    if (_saveError.empty() || ReasonOf(error) != ReasonOf(_saveError))
        engine::Log::Error(
            "Could not save " + SaveLoadManager::PathOf(_fileName, SaveLoadManager::DefaultFolderName) +
            ": " + error +
            "; the previous save is kept (further failures for the same reason are not logged)");
    _saveError = error;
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
    engine::Log::Error("DataManager: the save file name " + engine::Numbers::Quote(_fileName) +
                       " is not a plain name inside the save folder; using " + kDefault);
    _fileName = kDefault;
}

MUNCH_REGISTER(DataManager, ops.Add("LoadData", &DataManager::LoadData);
               ops.Add("SaveData", &DataManager::SaveData));

}  // namespace ZPEngine::Scripts::Managers
