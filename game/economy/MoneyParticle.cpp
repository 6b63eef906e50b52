#include "game/economy/MoneyParticle.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/economy/AmountText.h"

void MoneyParticle::OnEnabled() {
    engine::Transform& t = transform();
    // The end value is read now, the start value when the glide first runs: the pop-up glides from
    // wherever its creator puts it back to the template's height.
    engine::Tweens::MoveY(t, t.Position().y, DriftSeconds).OnComplete([this] {
        world().Destroy(gameObject());
    });
}

void MoneyParticle::SetText(float value) {
    if (!_moneyText) return;
    std::string text = "+";
    text.append(AmountText::UpToOneDecimal(value));
    _moneyText->SetText(std::move(text));
}

MUNCH_REGISTER(MoneyParticle, ops.Add("SetText", &MoneyParticle::SetText));
