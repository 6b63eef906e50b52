#pragma once
// The one kind of mergeable: it moves back and forth along world x between -1.5 and 1.5 at a speed
// proportional to the eating pace.
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "game/eating/Mergeable.h"

class Ball : public Mergeable {
public:
    float _speed = 0;
    float _distance = 0;
    engine::RoutineHandle _repeatTheBehaviour;
    engine::Tween _behaviour;

    // The bounds of the back-and-forth motion, in world x.
    static constexpr float Bound = 1.5f;

    Ball() { _tier = 1; }

    void Fields(engine::FieldVisitor& v) override {
        Mergeable::Fields(v);
        v("_speed", _speed);
        v("_distance", _distance);
    }

    void OnFrame() override;
    void KillBehaviour() override;
    void StartBehaviour() override;
    engine::Routine GeneralBehaviour();
};
