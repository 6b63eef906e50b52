/*
 * Playback is a small state machine driven by two flags, with OnFrame advancing the clock only
 * while playing and not paused. Stopping and clearing are separate steps; disabling or finishing
 * does both.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/EnabledList.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    if (playing_) return;
    playing_ = true;
    time_ = 0;
    ++playCount_;
}

void ParticleSystem::Pause() {
    // playing_ stays set during a pause, so Play can resume without resetting the time or counting
    // another start.
    if (playing_) paused_ = true;
}

void ParticleSystem::Stop() {
    if (!playing_ && !paused_) return;
    playing_ = paused_ = false;
    time_ = 0;
    ++stopCount_;
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    emittedCount_ += count;
    // emittedCount_ takes the full request, the live count does not: with 990 of 1000 alive,
    // Emit(20) adds 20 but leaves 1000.
    particleCount_ = std::min(main.maxParticles, particleCount_ + count);
}

void ParticleSystem::OnEnabled() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnDisabled() {
    Stop();
    Clear();
}

void ParticleSystem::OnFrame() {
    if (!isPlaying()) return;
    time_ += world().DeltaTime();
    if (main.loop) {
        // fmod keeps the overshoot, so a 5 second cycle reaching 5.02 restarts at 0.02.
        if (main.duration > 0 && time_ >= main.duration) time_ = std::fmod(time_, main.duration);
    } else if (time_ >= main.duration + main.startLifetime) {
        Stop();
        Clear();
    }
}

MUNCH_REGISTER(ParticleSystem, ops.Add("Play", &ParticleSystem::Play); ops.Add("Stop", &ParticleSystem::Stop);
               ops.Add("Pause", &ParticleSystem::Pause); ops.Add("Clear", &ParticleSystem::Clear));
MUNCH_REGISTER_DERIVED(ParticleSystemRenderer, Renderer);

void ParticleSystem::RegisterWithSystems(bool enabled) {
    EnabledList<ParticleSystem>::Track(*this, enabled);
}

}  // namespace engine
