/*
 * Observe reads the controller, starts or ends the run and measures it, and ShowFigures then
 * writes the results to the labels. Both the frame update and CoinTaken go through these steps in
 * that order.
 */
#include "game/kit/runner/RunTracker.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "game/kit/runner/CharacterController.h"

namespace ZPEngine::Scripts::Characters {

std::string RunTracker::Fill(const std::string& text, long long number) {
    const std::string value = std::to_string(number);
    std::string out;
    // One pass from left to right: "{0} m" with 12 gives "12 m", and text without the mark comes
    // back unchanged.
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "{0}") == 0) {
            out += value;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void RunTracker::OnFrame() {
    Observe();
    ShowFigures();
}

void RunTracker::CoinTaken() {
    // A coin can come in the physics step before this frame's look at the controller.
    Observe();
    // Counted after Observe, because a run starting there sets the coins to 0 and would wipe this
    // one out.
    ++_coins;
    ShowFigures();
}

void RunTracker::Observe() {
    auto* runner = GetComponent<CharacterController>();
    if (!runner) return;
    const float z = transform().Position().z;
    if (!_inRun && runner->enabled() && !runner->Falling()) {
        _inRun = true;
        _originZ = z;
        _distance = 0;
        _coins = 0;
        OnRunStart.Invoke();
    }
    if (!_inRun) return;
    // Measured before the fall check, so the final distance includes this last step; a position
    // behind the start counts as 0.
    _distance = std::max(0.0f, z - _originZ);
    if (runner->Falling()) {
        _inRun = false;
        ++_deaths;
        OnFall.Invoke();
    }
}

void RunTracker::ShowFigures() {
    auto show = [](engine::TextLabel* label, const std::string& text) {
        if (label && label->text() != text) label->SetText(text);
    };
    show(DistanceLabel.get(), Fill(DistanceText, std::llround(_distance)));
    show(CoinsLabel.get(), Fill(CoinsText, _coins));
}

MUNCH_REGISTER(RunTracker);

}  // namespace ZPEngine::Scripts::Characters
