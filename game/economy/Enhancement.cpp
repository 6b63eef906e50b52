#include "game/economy/Enhancement.h"

#include <string>

#include "engine/Registry.h"
#include "game/economy/AmountText.h"
#include "game/economy/EnhancementsController.h"
#include "game/flow/LevelManager.h"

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

void Enhancement::OnFirstFrame() {
    if (_backgroundImage) {
        _imageShadow = _backgroundImage->GetComponent<engine::Shadow>();
        _mainBackgrounColor = _backgroundImage->color;
    }
    if (_imageShadow) _mainBackgrounShadowColor = _imageShadow->effectColor;
    if (_upgradeLevel == 0) _upgradeLevel = 1;
    auto level = static_cast<float>(_upgradeLevel);
    Price = Price * level;
    Value = Value + _valueMultiplier * level;
    SetImages();
    SetTexts();
}

void Enhancement::Purchase() {
    if (_upgradeLevel == _maxLevel) return;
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
