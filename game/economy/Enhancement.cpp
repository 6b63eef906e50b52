#include "game/economy/Enhancement.h"

#include <algorithm>
#include <string>

#include "engine/Registry.h"
#include "game/economy/AmountText.h"
#include "game/economy/EnhancementsController.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

void Enhancement::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("_maxLevel", _maxLevel);
    v("Price", Price);
    v("_priceMultiplier", _priceMultiplier);
    v("_priceText", _priceText);
    v("Value", Value);
    v("_valueMultiplier", _valueMultiplier);
    v("_incomeValueText", _incomeValueText);
    v("_buyButton", _buyButton);
    v("_backgroundImage", _backgroundImage);
    v("_upgradeBanner", _upgradeBanner);
}

bool Enhancement::IsPurchasable() const {
    EnhancementsController* ledger = LevelManager::Instance()->EnhancementsController.get();
    return ledger && ledger->TotalMoney >= Price && _upgradeLevel != _maxLevel;
}

void Enhancement::RestoreLevel(int& stored, const char* field) {
    // Without a designed top level only the lower bound is known.
    const int top = _maxLevel > 0 ? _maxLevel : stored;
    const int usable = stored < 0 ? 0 : std::min(stored, top);
    if (usable != stored) {
        const std::string why = stored < 0 ? " is below 0" : " is above the top level " + std::to_string(top);
        const int read = stored;
        stored = usable;
        ZPEngine::Scripts::Managers::DataManager::Instance()->RepairLoaded(
            std::string(field) + " " + std::to_string(read) + why + " of " + std::string(TypeName()),
            std::to_string(usable));
    }
    _upgradeLevel = usable;
}

void Enhancement::OnFirstFrame() {
    if (_backgroundImage) {
        _imageShadow = _backgroundImage->GetComponent<engine::Shadow>();
        _mainBackgrounColor = _backgroundImage->color;
    }
    if (_imageShadow) _mainBackgrounShadowColor = _imageShadow->effectColor;
    if (_upgradeLevel == 0) _upgradeLevel = 1;
    auto level = static_cast<float>(_upgradeLevel);
    // The price this level has within a run: the base price and one multiplication per level
    // bought, in the same order, so a restart changes nothing (the designed price at level 1).
    float price = Price;
    for (int bought = 1; bought < _upgradeLevel; ++bought) {
        const float next = price * _priceMultiplier;
        if (next == price) break;  // a multiplier of 1, or a price that can no longer grow
        price = next;
    }
    Price = price;
    Value = Value + _valueMultiplier * level;
    SetImages();
    SetTexts();
}

void Enhancement::Purchase() {
    // Also guards two presses in one frame, before the look catches up with the money.
    if (!IsPurchasable()) return;
    if (EnhancementsController* ledger = LevelManager::Instance()->EnhancementsController.get())
        ledger->SetMoney(Price, true);
    Price = Price * _priceMultiplier;
    Value = Value + _valueMultiplier;
    _upgradeLevel = _upgradeLevel + 1;
    SetTexts();
}

void Enhancement::SetImages() {
    if (!_imageShadow) return;
    bool affordable = IsPurchasable();
    if (_backgroundImage) _backgroundImage->color = affordable ? _mainBackgrounColor : GreyedOut;
    _imageShadow->effectColor = affordable ? _mainBackgrounShadowColor : GreyedOut;
    if (_upgradeBanner) _upgradeBanner->SetActive(affordable);
    if (_buyButton) _buyButton->interactable = affordable;
}

void Enhancement::CheckStatus() {
    // At the top level the look set by SetTexts stays.
    if (_upgradeLevel != _maxLevel) SetImages();
}

void Enhancement::SetTexts() {
    if (_incomeValueText) _incomeValueText->SetText(AmountText::UpToOneDecimal(Value));
    if (_priceText) {
        std::string price = " ";
        price.append(AmountText::UpToOneDecimal(Price)).append("$");
        _priceText->SetText(std::move(price));
    }
    if (_upgradeLevel != _maxLevel) return;
    if (_priceText) _priceText->SetText("MAX");
    if (_backgroundImage) _backgroundImage->color = GreyedOut;
    if (_imageShadow) _imageShadow->effectColor = GreyedOut;
    if (_upgradeBanner) _upgradeBanner->SetActive(false);
    if (_buyButton) _buyButton->interactable = false;
}

MUNCH_REGISTER(Enhancement, ops.Add("Purchase", &Enhancement::Purchase);
               ops.Add("CheckStatus", &Enhancement::CheckStatus));
