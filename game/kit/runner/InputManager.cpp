#include "game/kit/runner/InputManager.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Registry.h"

namespace ZPEngine::Scripts::Managers {

float InputManager::DragAxis(float pixels, float sensitivity) {
    // A sensitivity of zero or less would turn every drag into an infinite or undefined value that
    // then moves the character off the road; such a drag counts as no movement instead.
    if (!(sensitivity > 0)) {
        if (!_warnedSensitivity) {
            engine::Log::Warning("InputManager on " + gameObject().name() +
                                 ": sensitivity must be positive; dragging is ignored.");
            _warnedSensitivity = true;
        }
        return 0;
    }
    return engine::Mathf::Clamp(pixels / sensitivity, -1.0f, 1.0f);
}

void InputManager::OnFrame() {
    namespace Input = engine::Input;
    TouchX = 0;
    TouchY = 0;
    auto pointer = [] {
        engine::Vector2 p = Input::PointerPosition();
        return engine::Vector3{p.x, p.y, 0};
    };
    if (Input::GetPointerDown()) {
        _startingPosition = pointer();
        _isPressed = true;
    }
    if (Input::GetPointerUp()) {
        _isPressed = false;
    } else if (_isPressed) {
        // Measured against the last sample, not the press: a steady drag gives a steady value.
        engine::Vector3 d = pointer() - _startingPosition;
        if (d.Magnitude() != 0) {
            TouchX = DragAxis(d.x, SensitivityX);
            TouchY = DragAxis(d.y, SensitivityY);
            _startingPosition = pointer();
        }
    }
    if (TouchX == 0) TouchX = Input::GetAxis("Horizontal");
    if (TouchY == 0) TouchY = Input::GetAxis("Vertical");
}

MUNCH_REGISTER(InputManager);

}  // namespace ZPEngine::Scripts::Managers
