/*
 * Shows food objects by position, passing over unset entries and positions outside the list.
 */
#include "game/economy/Table.h"

#include "engine/Registry.h"

void Table::ActivateAllUnlockedFoods(int index) {
    // With five foods, an index of 3 shows positions 0 to 2, an index of 9 shows all five, and
    // zero or less shows none.
    for (int i = 0; i < index && i < static_cast<int>(_foods.size()); ++i)
        if (auto& food = _foods[static_cast<size_t>(i)]) food->SetActive(true);
}

void Table::ActivateFood(int index) {
    if (index < 0 || index >= static_cast<int>(_foods.size())) return;
    auto& food = _foods[static_cast<size_t>(index)];
    if (food && !food->activeSelf()) food->SetActive(true);
}

MUNCH_REGISTER(Table, ops.Add("ActivateAllUnlockedFoods", &Table::ActivateAllUnlockedFoods);
               ops.Add("ActivateFood", &Table::ActivateFood));
