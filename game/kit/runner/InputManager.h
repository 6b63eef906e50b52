#pragma once
// Turns dragging on the screen into two axis values per frame, falling back to the named input
// axes when the pointer gives nothing.
#include "engine/Math.h"
#include "game/flow/PersistentSingleton.h"

namespace ZPEngine::Scripts::Managers {

class InputManager : public Tools::Singleton<InputManager> {
public:
    float TouchX = 0;
    float TouchY = 0;
    // Pointer movement in pixels per frame that gives a full value of 1; must be positive.
    float SensitivityX = 0;
    float SensitivityY = 0;

    void Fields(engine::FieldVisitor& v) override {
        v("SensitivityX", SensitivityX);
        v("SensitivityY", SensitivityY);
    }

    void OnFrame() override;

    bool IsPressed() const { return _isPressed; }

private:
    float DragAxis(float pixels, float sensitivity);
    bool _isPressed = false;
    bool _warnedSensitivity = false;
    engine::Vector3 _startingPosition;
};

}  // namespace ZPEngine::Scripts::Managers
