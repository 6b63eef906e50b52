#pragma once
#include "engine/Component.h"

// Destroys its own scene object, with all its children, at the end of the frame.
class Die : public engine::Behaviour {
public:
    void Destroy();
};
