#pragma once
// Keeps a bounded history of its object's world positions, newest first, for others to read.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

class PositionRecorder : public engine::Behaviour {
public:
    int _maxHistory = 200;
    int Multiplier = 5;  // a scene setting nothing reads

    // The list itself, not a copy.
    std::vector<engine::Vector3>& PositionHistory() { return _positionHistory; }

    void Fields(engine::FieldVisitor& v) override {
        v("_maxHistory", _maxHistory);
        v("Multiplier", Multiplier);
    }

    // Every enable starts a fresh history.
    void OnEnabled() override { _positionHistory = {}; }
    void OnFrame() override;

private:
    std::vector<engine::Vector3> _positionHistory;
};
