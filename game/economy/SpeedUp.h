#pragma once
// The speed upgrade: each level adds its value step to the base eating pace.
#include "game/economy/Enhancement.h"

class SpeedUp : public Enhancement {
public:
    void OnCreate() override;
    void OnFirstFrame() override;
    void Purchase() override;
};
