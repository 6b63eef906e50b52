#pragma once
// The player's progress in memory; loaded once per run from the save file and written back whole
// after every change the game reports, and when the application is paused or quits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/PersistentSingleton.h"
#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers {

class DataManager : public Tools::PersistentSingleton<DataManager> {
public:
    bool _getSavedDataOnAwake = true;
    std::string _fileName = "ZP.dat";
    int _initialCoins = 0;
    float Coins = 0;
    float Weight = 0;
    int Level = 1;
    int HighScore = 0;
    int InCome = 0;
    int SpeedUp = 0;
    int AddMergable = 0;
    std::vector<std::string> UnlockedPlayers;
    std::vector<std::string> UnlockedShopItems;
    std::optional<std::string> LastActivatedItem;  // none until a food has been active
    bool _loaded = false;

    // Saves that failed in this run, and why the latest failed (empty once a save works again).
    int SaveErrors = 0;
    std::string _saveError;
    // The save file as it was read, kept until a value read from it has to be repaired.
    std::string _loadedBytes;
    std::string _repairedCopy;  // where the file as it was went, once a repair kept it aside
    bool _repairKeptAside = false;

    // Money and weight above this are not amounts play can reach: a damaged or edited file.
    static constexpr float MaxAmount = 1e15f;

    void Fields(engine::FieldVisitor& v) override {
        v("_getSavedDataOnAwake", _getSavedDataOnAwake);
        v("_fileName", _fileName);
        v("_initialCoins", _initialCoins);
        v("Coins", Coins);
        v("Weight", Weight);
        v("Level", Level);
        v("HighScore", HighScore);
        v("InCome", InCome);
        v("SpeedUp", SpeedUp);
        v("AddMergable", AddMergable);
        v("UnlockedPlayers", UnlockedPlayers);
        v("UnlockedShopItems", UnlockedShopItems);
    }

    void OnCreate() override;
    void LoadData();
    void SaveData();
    void SaveMoney(float coins);
    void SaveIncome(int upgradeLevel);
    void SaveSpeedUp(int upgradeLevel);
    void SaveAddMergable(int upgradeLevel);
    void UnlockShopItem(const std::string& shopItem, bool save);
    bool CheckShopItem(const std::string& shopItem) const;
    void UnlockPlayer(const std::string& player, bool save);
    bool CheckPlayer(const std::string& player) const;
    void SaveLastActivated(const std::string& id);

    // True when the latest save failed: the progress since the last good save is not on disk.
    bool SaveFailing() const { return !_saveError.empty(); }
    // Reports a value read from the save file that had to change before the game could use it
    // (`what` says which and why, `now` what it became). The first report of a run keeps the file
    // as it was next to it ("<file>.repaired-..."); each report logs one warning.
    void RepairLoaded(const std::string& what, const std::string& now);

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // A save file name the designer may give: one plain name inside the save folder (not empty, no
    // "/", no "." or "..", no NUL, at most 255 bytes).
    static bool IsPlainFileName(std::string_view name);

private:
    GameData _record;  // what SaveData writes
    // Puts the default name back, with one error line, when `_fileName` is not a plain name.
    void UsePlainFileName();
};

}  // namespace ZPEngine::Scripts::Managers
