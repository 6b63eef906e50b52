#pragma once
// The table in front of the character: one food object per shop food, shown once unlocked.
#include <vector>

#include "engine/GameObject.h"

class Table : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> _foods;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_foods", _foods);
    }

    // Shows the foods at positions 0 .. index - 1. The table never hides a food.
    void ActivateAllUnlockedFoods(int index);
    // Shows the food at `index` if it is hidden.
    void ActivateFood(int index);
};
