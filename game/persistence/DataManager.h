#pragma once
// The player's progress in memory; loaded once per run from the save file and written back whole
// after every change the game reports, and when the application is paused or quits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/PersistentSingleton.h"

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

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // A save file name the designer may give: one plain name inside the save folder (not empty, no
    // "/", no "." or "..", no NUL, at most 255 bytes).
    static bool IsPlainFileName(std::string_view name);

private:
    // Puts the default name back, with one error line, when `_fileName` is not a plain name.
    void UsePlainFileName();
};

}  // namespace ZPEngine::Scripts::Managers
