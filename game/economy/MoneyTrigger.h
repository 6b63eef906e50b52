#pragma once
// The money zone: every ball that enters its trigger earns money by its tier and shows a pop-up.
// Needs a trigger collider on its own scene object; only colliders on the layer "Mergeable" count.
#include "engine/Component.h"
#include "engine/Math.h"

class MoneyTrigger : public engine::Behaviour {
public:
    // Where a credit's pop-up appears, in the zone's own space.
    static constexpr engine::Vector3 PopupPosition{-15.0f, 0.75f, 0.0f};
    static constexpr const char* BallLayer = "Mergeable";

    void OnTriggerEnter(engine::Collider& other) override;
};
