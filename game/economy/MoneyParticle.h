#pragma once
// A floating "+amount" text. When it is enabled (while being copied from its template, before its
// creator places it) it starts a one-second glide of its world height towards the height it has at
// that moment, the template's; the glide takes its start value when it first runs, after the
// creator has placed the pop-up. When the glide completes, the pop-up removes itself.
#include "engine/Component.h"
#include "engine/Ui.h"

class MoneyParticle : public engine::Behaviour {
public:
    engine::Ref<engine::TextLabel> _moneyText;

    // How long a pop-up lives, in seconds of game time.
    static constexpr float DriftSeconds = 1.0f;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_moneyText", _moneyText);
    }

    void OnEnabled() override;
    // "+" followed by the value with at most one decimal (".5", "12", "" for zero).
    void SetText(float value);
};
