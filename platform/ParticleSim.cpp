/*
 * Simulates the particles of a world's particle systems, keeping one track per system under its
 * instance id. Step matches the tracks to the enabled systems, drops those left without one, then
 * moves the particles and has Spawn add new ones. ColorOf works out a colour from a particle's
 * age, speed and stored random number.
 */
#include "platform/ParticleSim.h"

#include <algorithm>
#include <cmath>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace platform {

using engine::Vector3;

size_t ParticleSim::ParticleCount() const {
    size_t n = 0;
    for (const auto& [id, t] : tracks_) n += t.particles.size();
    return n;
}

void ParticleSim::Spawn(Track& track, const engine::ParticleSystem& system, int count) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const engine::Transform& t = system.transform();
    Vector3 origin = t.Position(), up = t.Up(), right = t.Right(), forward = t.Forward();
    // Requests beyond the cap are dropped, not postponed: with a maximum of 100 and 95 alive,
    // asking for 10 adds 5.
    int room = std::max(0, system.main.maxParticles - static_cast<int>(track.particles.size()));
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        // A cone of 25 degrees around the object's up axis.
        float angle = unit(random_) * 2 * engine::Mathf::PI;
        // The square root spreads directions evenly over the cone's cross-section; without it they
        // would crowd around the axis.
        float spread = std::tan(25 * engine::Mathf::Deg2Rad) * std::sqrt(unit(random_));
        Vector3 dir =
            (up + right * (std::cos(angle) * spread) + forward * (std::sin(angle) * spread)).Normalized();
        Particle p;
        p.position = origin;
        p.velocity = dir * system.main.startSpeed;
        p.lifetime = std::max(0.05f, system.main.startLifetime);
        p.size = system.main.startSize;
        p.random = unit(random_);
        track.particles.push_back(p);
    }
}

void ParticleSim::Step(const engine::World& world, float dt) {
    // A track whose system is not found again below stays null and is erased.
    for (auto& [id, track] : tracks_) track.system.reset();
    for (engine::ParticleSystem* s : engine::EnabledList<engine::ParticleSystem>::Of(world)) {
        if (s->gameObject().IsTemplate()) continue;
        auto [it, added] = tracks_.try_emplace(s->InstanceId());
        Track& track = it->second;
        track.system = s;
        if (added) track.seenEmitted = 0;
    }
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        Track& track = it->second;
        engine::ParticleSystem* s = track.system.get();
        if (!s || !s->isActiveAndEnabled()) {
            it = tracks_.erase(it);
            continue;
        }
        if (!s->isPaused()) {
            for (Particle& p : track.particles) {
                p.age += dt;
                p.position += p.velocity * dt;
            }
            // Removing the dead before spawning frees their room under the cap.
            std::erase_if(track.particles, [](const Particle& p) { return p.age >= p.lifetime; });
            if (int bursts = s->emittedCount() - track.seenEmitted; bursts > 0) Spawn(track, *s, bursts);
            if (s->isEmitting()) {
                // Carries the fraction between steps: 0.7 plus 0.6 gives 1.3, so one particle
                // spawns and 0.3 stays.
                track.carry += kRatePerSecond * dt;
                int whole = static_cast<int>(track.carry);
                track.carry -= static_cast<float>(whole);
                Spawn(track, *s, whole);
            }
        }
        // Updated while paused too, so bursts counted during a pause are skipped rather than
        // released on resuming.
        track.seenEmitted = s->emittedCount();
        ++it;
    }
}

engine::Color ParticleSim::ColorOf(const engine::ParticleSystem& system, const Particle& p) {
    // The random number is fixed at spawn, so a particle's colour choice does not flicker between
    // frames.
    engine::Color c = system.main.startColor.Evaluate(0.0f, p.random);
    if (system.colorOverLifetime.enabled)
        c = c * system.colorOverLifetime.color.Evaluate(p.lifetime > 0 ? p.age / p.lifetime : 1.0f, p.random);
    if (system.colorBySpeed.enabled) {
        engine::Vector2 r = system.colorBySpeed.range;
        float speed = p.velocity.Magnitude();
        // A range of 2 to 6 puts speed 3 at 0.25; equal ends would divide by zero.
        float t = r.y != r.x ? engine::Mathf::Clamp01((speed - r.x) / (r.y - r.x)) : 0.0f;
        c = c * system.colorBySpeed.color.Evaluate(t, p.random);
    }
    return c;
}

}  // namespace platform
