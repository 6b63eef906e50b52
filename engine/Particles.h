#pragma once
// Particle systems as state: the main settings with the start colour, the colour-by-speed and
// colour-over-lifetime settings, and playback (play, pause, stop, emit) with counters that tests
// read. The platform simulates and draws the particles; the renderer settings (material, trail
// material) sit on the ParticleSystemRenderer beside it.
#include "engine/Component.h"
#include "engine/Gradient.h"
#include "engine/Render.h"

namespace engine {

class ParticleSystem : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<ParticleSystem>

public:
    struct MainModule {
        float duration = 5;  // seconds of emission per cycle
        bool loop = true;
        bool playOnAwake = true;  // starts whenever the system is enabled
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        ParticleColor startColor;
        int maxParticles = 1000;
        void Fields(FieldVisitor& v) {
            v("duration", duration);
            v("loop", loop);
            v("playOnAwake", playOnAwake);
            v("startLifetime", startLifetime);
            v("startSpeed", startSpeed);
            v("startSize", startSize);
            v("startColor", startColor);
            v("maxParticles", maxParticles);
        }
    };
    struct ColorBySpeedModule {
        bool enabled = false;
        ParticleColor color;
        Vector2 range{0, 1};  // speeds mapped to the start and end of the colour
        void Fields(FieldVisitor& v) {
            v("enabled", enabled);
            v("color", color);
            v("range", range);
        }
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        ParticleColor color;
        void Fields(FieldVisitor& v) {
            v("enabled", enabled);
            v("color", color);
        }
    };

    // Settings are plain members: take a reference to a module and change it in place.
    MainModule main;
    ColorBySpeedModule colorBySpeed;
    ColorOverLifetimeModule colorOverLifetime;

    // Starts (or resumes when paused) playback; a stopped system starts its cycle from 0.
    void Play();
    void Pause();
    // Stops emitting; the particles out are kept until Clear (or until the system is disabled).
    void Stop();
    void Clear() { particleCount_ = 0; }
    // Emits `count` particles at once (also while stopped); at most maxParticles are alive.
    void Emit(int count);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    bool isEmitting() const { return isPlaying() && (main.loop || time_ < main.duration); }
    // Seconds into the current cycle.
    float time() const { return time_; }
    int particleCount() const { return particleCount_; }

    // What was asked of the system since it was made: times playback started (also on enabling
    // with playOnAwake), times it stopped (also on disabling), particles emitted by Emit.
    int playCount() const { return playCount_; }
    int stopCount() const { return stopCount_; }
    int emittedCount() const { return emittedCount_; }

    void OnEnabled() override;
    void OnDisabled() override;
    // Advances the cycle; a system that does not loop stops once its last particles have lived,
    // duration + startLifetime after it started.
    void OnFrame() override;

    void Fields(FieldVisitor& v) override {
        v("main", main);
        v("colorBySpeed", colorBySpeed);
        v("colorOverLifetime", colorOverLifetime);
    }

private:
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    int particleCount_ = 0;
    int playCount_ = 0;
    int stopCount_ = 0;
    int emittedCount_ = 0;
};

// How the particles of the system on the same object are drawn: its material (slot 0) and the
// material of particle trails.
class ParticleSystemRenderer : public Renderer {
public:
    MaterialRef trailMaterial;

    void Fields(FieldVisitor& v) override {
        Renderer::Fields(v);
        v("trailMaterial", trailMaterial);
    }
};

}  // namespace engine
