#pragma once
// The income upgrade: its value is the ledger's income (weight per bite, factor on every credit).
#include "game/economy/Enhancement.h"

class Income : public Enhancement {
public:
    void OnCreate() override;
    void OnFirstFrame() override;
    void Purchase() override;
};
