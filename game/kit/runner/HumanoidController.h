#pragma once
// Drives the runner character's animator with named triggers, and keeps dying from being
// interrupted by running, idling or pushing.
#include "engine/Animator.h"
#include "engine/Component.h"

namespace ZPEngine::Scripts::Characters {

class HumanoidController : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> CharacterAnimator;
    bool _pushing = false;
    bool _dying = false;

    void Fields(engine::FieldVisitor& v) override { v("CharacterAnimator", CharacterAnimator); }

    void Run();
    void Idle();
    void Push();
    void Jump();
    void Spin();
    void Dance();
    void Die();
    void StopDying() { _dying = false; }

private:
    void Trigger(const char* name);
};

}  // namespace ZPEngine::Scripts::Characters
