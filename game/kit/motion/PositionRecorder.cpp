#include "game/kit/motion/PositionRecorder.h"

#include "engine/Registry.h"
#include "engine/Transform.h"

void PositionRecorder::OnFrame() {
    _positionHistory.insert(_positionHistory.begin(), transform().Position());
    // One entry out per frame at most, as one comes in.
    if (_maxHistory >= 0 && _positionHistory.size() > static_cast<size_t>(_maxHistory))
        _positionHistory.erase(_positionHistory.begin() + _maxHistory);
}

MUNCH_REGISTER(PositionRecorder);
