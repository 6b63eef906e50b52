/*
 * Copies the hub's pop-up, gives it the value to show and places it under this object; without a
 * pop-up to copy it does nothing.
 */
#include "game/economy/WeightIncomePartical.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/economy/MoneyParticle.h"
#include "game/flow/LevelManager.h"

void WeightIncomePartical::ActivatePartical(float value) {
    LevelManager* hub = LevelManager::Instance();
    if (!hub->MoneyPartical) return;
    MoneyParticle& popup = world().Instantiate(*hub->MoneyPartical);
    popup.SetText(value);
    popup.transform().SetParent(&transform());
    // Without spots (a scene error) the pop-up stays where the copy put it rather than failing.
    if (_positions.empty()) return;
    // The index is used unchecked, so the draw must leave out its upper bound: three spots give 0,
    // 1 or 2. The spot's local position is applied under this object, so it fits spots that share
    // this parent.
    int i = engine::Random::Range(0, static_cast<int>(_positions.size()));
    if (const engine::Ref<engine::Transform>& spot = _positions[static_cast<size_t>(i)])
        popup.transform().SetLocalPosition(spot->LocalPosition());
}

MUNCH_REGISTER(WeightIncomePartical, ops.Add("ActivatePartical", &WeightIncomePartical::ActivatePartical));
