#pragma once
// The publisher bootstrap: one object named "Harbeck" exists once the first scene has loaded,
// survives scene loads and, before its first frame, starts the ad-mediation SDK and (by default)
// the social SDK, logging when each has started.
#include "engine/Component.h"

namespace Harbeck {

class Harbeck : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "Harbeck";

    bool _alsoInitializeSocialSdk = true;

    void Fields(engine::FieldVisitor& v) override { v("_alsoInitializeSocialSdk", _alsoInitializeSocialSdk); }

    void OnCreate() override;
    void OnFirstFrame() override;

    static Harbeck* Instance() { return _instance.get(); }

    // Run once after the first scene has loaded: makes the object unless the scene has one.
    static void InitializeOnLoad();

private:
    void OnSocialSdkInitialized();
    void InitSocialSdk();
    static inline thread_local engine::Ref<Harbeck> _instance;  // per thread, like its world
};

}  // namespace Harbeck
