#pragma once
// The particles themselves: the engine's particle systems hold settings and playback state, and this
// simulation gives them bodies to draw. Bursts follow the system's Emit calls; a playing system also
// emits continuously while its cycle emits. Particles fly out in a cone around the object's up axis
// and live their start lifetime. It has its own random generator, so drawing never changes the
// game's random sequence.
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Particles.h"

namespace engine {
class World;
}

namespace platform {

struct Particle {
    engine::Vector3 position, velocity;
    float age = 0, lifetime = 1, size = 1;
    float random = 0;  // the particle's own value for the two-value colour modes
};

class ParticleSim {
public:
    // Continuous emission per second while a system emits (the engine keeps no rate).
    static constexpr float kRatePerSecond = 12;

    void Step(const engine::World& world, float dt);

    struct Track {
        engine::Ref<engine::ParticleSystem> system;
        int seenEmitted = 0;
        float carry = 0;  // fraction of a particle owed to continuous emission
        std::vector<Particle> particles;
    };
    const std::unordered_map<uint64_t, Track>& Tracks() const { return tracks_; }
    size_t ParticleCount() const;

    // The colour of a particle now: start colour x colour over lifetime x colour by speed.
    static engine::Color ColorOf(const engine::ParticleSystem& system, const Particle& p);

private:
    void Spawn(Track& track, const engine::ParticleSystem& system, int count);
    std::unordered_map<uint64_t, Track> tracks_;
    std::mt19937 random_{12345u};
};

}  // namespace platform
