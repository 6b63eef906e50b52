/*
 * Turns requests for movement into animator triggers, with two flags deciding which get through.
 * Die raises _dying, and from then on Run, Idle and Push do nothing until StopDying clears it,
 * while Jump, Spin and Dance are passed on regardless.
 */
#include "game/kit/runner/HumanoidController.h"

#include "engine/Registry.h"

namespace ZPEngine::Scripts::Characters {

// A character without an animator simply shows nothing.
void HumanoidController::Trigger(const char* name) {
    if (CharacterAnimator) CharacterAnimator->SetTrigger(name);
}

void HumanoidController::Run() {
    if (_dying) return;
    // Re-arms Push, so the next contact fires JogBox again.
    _pushing = false;
    Trigger("Running");
}

void HumanoidController::Idle() {
    if (!_dying) Trigger("DynIdle");
}

void HumanoidController::Push() {
    if (_dying) return;
    // Once per contact streak: Run or Die ends it.
    if (CharacterAnimator && !_pushing) Trigger("JogBox");
    // Set even when there was no animator, so one assigned during the streak gets no late trigger.
    _pushing = true;
}

void HumanoidController::Jump() {
    Trigger("Jumping");
}
void HumanoidController::Spin() {
    Trigger("Spin");
}
void HumanoidController::Dance() {
    Trigger("WaveDance");
}

void HumanoidController::Die() {
    _pushing = false;
    _dying = true;
    Trigger("Death");
}

MUNCH_REGISTER(HumanoidController, ops.Add("Run", &HumanoidController::Run);
               ops.Add("Idle", &HumanoidController::Idle); ops.Add("Push", &HumanoidController::Push);
               ops.Add("Jump", &HumanoidController::Jump); ops.Add("Spin", &HumanoidController::Spin);
               ops.Add("Dance", &HumanoidController::Dance); ops.Add("Die", &HumanoidController::Die);
               ops.Add("StopDying", &HumanoidController::StopDying));

}  // namespace ZPEngine::Scripts::Characters
