#pragma once
// Animator data: named triggers, a playback speed, and clips whose events call operations by name.
//
// The renderer poses models from this state; the animator itself only keeps time. A designer gives
// each trigger a clip (length in seconds and timed events). Setting the trigger starts its clip from
// the beginning, replacing the clip that was playing (whose remaining events are dropped). Every
// frame, in its every-frame callback, the animator advances the playing clip by delta time x speed and
// fires each event the clip passes, once per play, in time order: an event at time e fires in the
// first frame whose advance goes beyond e (an event at 0 in the first frame after the trigger), and
// reaching the clip's length fires everything left, events at or past the length included. Events
// never fire from inside SetTrigger. A speed of zero or below holds the clip where it is.
//
// An event calls an operation registered for a component type (see Registry.h) on a component of its
// target object, as a button would:
//   { "Trigger": "RightHand", "Length": 1.2,
//     "Events": [ { "Time": 0.4, "Target": "Character", "Component": "LipAnimation",
//                   "Operation": "DownLipAnim" } ] }
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace engine {

struct AnimationEvent {
    float Time = 0;          // seconds into the clip at speed 1
    Ref<GameObject> Target;  // the object whose component is called
    std::string Component;   // registered type name (a registered base type's name also matches)
    std::string Operation;   // an operation without argument of that type
    void Fields(FieldVisitor& v) {
        v("Time", Time);
        v("Target", Target);
        v("Component", Component);
        v("Operation", Operation);
    }
};

struct AnimationClip {
    std::string Trigger;  // the trigger that starts this clip
    float Length = 1;     // seconds at speed 1
    std::vector<AnimationEvent> Events;
    // The bone of the skinned model the clip swings (its recipe's bone name, "RightArm"), and how
    // far at the height of the clip, in degrees; no bone: the clip moves nothing drawn.
    std::string Bone;
    float Lift = 150;
    void Fields(FieldVisitor& v) {
        v("Trigger", Trigger);
        v("Length", Length);
        v("Events", Events);
        v("Bone", Bone);
        v("Lift", Lift);
    }
};

class Animator : public Behaviour {
public:
    void Fields(FieldVisitor& v) override;

    float Speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

    // Records the trigger (it stays set until consumed or reset) and starts its clip, if it has one.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // True once per setting: clears the trigger when it was set.
    bool ConsumeTrigger(std::string_view name);
    // Every SetTrigger call of the current frame, in order (repeats included).
    std::vector<std::string> TriggersSetThisFrame() const;

    // The clip playing now, or null; and how far into it, in seconds at speed 1.
    const AnimationClip* PlayingClip() const;
    float ClipTime() const { return clipTime_; }

    std::vector<AnimationClip>& Clips() { return clips_; }

    void OnFrame() override;

private:
    // False when the event's target or component is missing (one error line).
    bool Fire(const AnimationClip& clip, const AnimationEvent& event);

    float speed_ = 1;
    std::vector<AnimationClip> clips_;

    std::vector<std::string> pending_;
    struct SetRecord {
        std::string name;
        uint64_t frame;
    };
    std::vector<SetRecord> setLog_;

    int playing_ = -1;   // index into clips_
    uint64_t play_ = 0;  // counts plays, so an event that restarts the clip stops the old play's events
    float clipTime_ = 0;
    std::vector<size_t> order_;  // the playing clip's events by time
    size_t nextEvent_ = 0;
};

}  // namespace engine
