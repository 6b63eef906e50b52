#pragma once
// Shows the weight of each bite as a pop-up at one of several preset spots, chosen at random.
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

class WeightIncomePartical : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> _positions;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_positions", _positions);
    }

    // A pop-up showing `value`, a child of this object at the local position of a random spot.
    void ActivatePartical(float value);
};
