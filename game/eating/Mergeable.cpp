/*
 * Gives a ball its tier and the matching colour. Creation fetches the renderer and enabling sets
 * tier 1, so a ball that is enabled again starts over; later changes pass through ChangeTier to
 * SetColor.
 */
#include "game/eating/Mergeable.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"

bool Mergeable::TierColor(int tier, engine::Color& out) {
    switch (tier) {
        case 1:
            out = {1, 0, 0, 1};
            return true;
        case 2:
            out = {1, 1, 1, 1};
            return true;
        case 3:
            // Channels run from 0 to 1: 235 and 4 out of 255 give about 0.92 and 0.016.
            out = {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
            return true;
        case 4:
            out = {0, 0, 1, 1};
            return true;
        case 5:
            out = {0, 1, 0, 1};
            return true;
        default:
            // The output is left unwritten, so callers must test the result first.
            return false;
    }
}

void Mergeable::OnCreate() {
    _meshRenderer = GetComponent<engine::MeshRenderer>();
}

void Mergeable::OnEnabled() {
    ChangeTier(1);
}

void Mergeable::ChangeTier(int tier) {
    _tier = tier;
    engine::Color color;
    if (TierColor(tier, color)) SetColor(color);
}

void Mergeable::SetColor(engine::Color color) {
    // The renderer's own copy: the colour of one ball must not leak into the others.
    if (_meshRenderer)
        if (engine::Material* material = _meshRenderer->material()) material->SetColor(color);
}

MUNCH_REGISTER(Mergeable, ops.Add("ChangeTier", &Mergeable::ChangeTier));
