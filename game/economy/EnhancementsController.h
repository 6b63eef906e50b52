#pragma once
// The ledger of the game's two quantities: money and the weight eaten since the last sale. Once per
// frame it notices a change of money and makes the upgrades, the food shop and the badge re-evaluate
// what the player can afford.
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Ui.h"

class Enhancement;

class EnhancementsController : public engine::Behaviour {
public:
    float TotalMoney = 1;
    engine::Ref<engine::TextLabel> _moneyText;
    engine::Ref<engine::TextLabel> _weightText;
    float _moneyMultiplier = 1;
    float _lastTotalMoney = 0;
    std::vector<engine::Ref<Enhancement>> AllEnhancements;
    float _income = 1;
    engine::Ref<engine::Image> _notificationImage;
    engine::Ref<engine::TextLabel> _notificationText;
    float PlayerWeight = 0;
    bool _sellDelay = true;

    void Fields(engine::FieldVisitor& v) override;

    float Income() const { return _income; }
    void SetIncome(float value) { _income = value; }

    void AddMoney(float price) { SetMoney(price, false); }
    void SubtractMoney(float price) { SetMoney(price, true); }
    void SetMoney(float price, bool isPurchase);
    void SetPlayerWeight();
    void Sell();
    void SetNofitication();
    engine::Routine SellDelay();

    void OnCreate() override;
    void OnFrame() override;

    // How long a sale locks the next one, in seconds of game time.
    static constexpr float SellLockSeconds = 2.0f;

private:
    void ShowMoney();
    void ShowWeight();
};
