#pragma once
// A sound effect slot: a clip and the number of its plays running now. The sound manager caps and
// scales overlapping plays per Sound object.
#include <memory>

#include "engine/Audio.h"
#include "engine/Fields.h"

namespace ZPEngine::Scripts::Managers {

class Sound {
public:
    engine::AudioClipRef Clip;
    // Raised by a play for as long as it holds its slot.
    int SimultaneousPlayCount = 0;

    Sound() = default;
    explicit Sound(engine::AudioClipRef clip) : Clip(std::move(clip)) {}
    // A copy is another Sound with its own plays; its life is its own.
    Sound(const Sound& other) : Clip(other.Clip), SimultaneousPlayCount(other.SimultaneousPlayCount) {}
    Sound& operator=(const Sound& other) {
        Clip = other.Clip;
        SimultaneousPlayCount = other.SimultaneousPlayCount;
        return *this;
    }

    // Tests false once this Sound is gone, so a play that outlives it leaves it alone.
    std::weak_ptr<const char> Life() const { return life_; }

    void Fields(engine::FieldVisitor& v) {
        v("Clip", Clip);
        v("SimultaneousPlayCount", SimultaneousPlayCount);
    }

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>('\0');
};

}  // namespace ZPEngine::Scripts::Managers
