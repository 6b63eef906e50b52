#pragma once
// Moves its object back and forth along its local x axis for ever.
#include "engine/Component.h"
#include "engine/Tween.h"

class AutoLooper : public engine::Behaviour {
public:
    float ToMoveX = 200;
    float Duration = 2;
    // Unset leaves the tween's default easing.
    engine::Ease Ease = engine::Ease::Unset;

    void Fields(engine::FieldVisitor& v) override {
        v("ToMoveX", ToMoveX);
        v("Duration", Duration);
        v("Ease", Ease);
    }

    void OnFirstFrame() override;
};
