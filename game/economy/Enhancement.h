#pragma once
// One upgrade button: level, price and value, with the look that tells whether the player can afford
// the next level. The three kinds (Income, SpeedUp, AddMergeable) add where the level is stored and
// what a level does.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ui.h"

class Enhancement : public engine::Behaviour {
public:
    int _upgradeLevel = 0;
    int _maxLevel = 0;
    float Price = 0;
    float _priceMultiplier = 0;
    engine::Ref<engine::TextLabel> _priceText;
    float Value = 0;
    float _valueMultiplier = 0;
    engine::Ref<engine::TextLabel> _incomeValueText;
    engine::Ref<engine::Button> _buyButton;
    engine::Ref<engine::Image> _backgroundImage;
    engine::Ref<engine::GameObject> _upgradeBanner;
    engine::Ref<engine::Shadow> _imageShadow;
    engine::Color _mainBackgrounColor;
    engine::Color _mainBackgrounShadowColor;

    // Background and shadow of a button the player cannot buy.
    static constexpr engine::Color GreyedOut{0.5f, 0.5f, 0.5f, 1.0f};

    void Fields(engine::FieldVisitor& v) override;

    // Affordable and below the top level; evaluated afresh at every use.
    bool IsPurchasable() const;

    void OnFirstFrame() override;
    virtual void Purchase();
    virtual void SetImages();
    virtual void CheckStatus();
    virtual void SetTexts();

protected:
    Enhancement() = default;
    // Takes the level stored in the save record's `field`, kept within 0 .. _maxLevel: a level
    // outside (a damaged or edited file) is repaired in the record too and reported.
    void RestoreLevel(int& stored, const char* field);
};
