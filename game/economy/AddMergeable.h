#pragma once
// The ball upgrade: each level is one ball in the scene.
#include "game/economy/Enhancement.h"

class AddMergeable : public Enhancement {
public:
    void OnCreate() override;
    void OnFirstFrame() override;
    void Purchase() override;
};
