#pragma once
// A small coloured object with a tier (1 to 5, one colour each) that earns money in the money zone.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render.h"

class Mergeable : public engine::Behaviour {
public:
    int _tier = 1;
    engine::Ref<engine::MeshRenderer> _meshRenderer;

    int Tier() const { return _tier; }
    // Stores the tier and shows its colour; a tier without a colour keeps the current one.
    void ChangeTier(int tier);
    // The colour of this mergeable's own material instance.
    void SetColor(engine::Color color);

    void OnCreate() override;
    void OnEnabled() override;
    virtual void KillBehaviour() = 0;
    virtual void StartBehaviour() = 0;

    // The colour of a tier, or false for a tier without one.
    static bool TierColor(int tier, engine::Color& out);

protected:
    Mergeable() = default;
};
