/*
 * Plays timed clips on a frame clock and calls component operations by name as a clip passes its
 * events. Setting a trigger records it, picks a clip and sorts that clip's events into an index
 * list. The per-frame step then walks this list with a cursor. A play counter ties the two
 * together: an operation called from the frame step may set a trigger itself, and the changed
 * counter tells the running loop to stop.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <numeric>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

namespace {

// The component's registered type, or one of its registered bases, has this name.
bool HasTypeName(const Component& c, std::string_view name) {
    const TypeRegistry& registry = TypeRegistry::Get();
    const TypeInfo* info = registry.Find(std::type_index(typeid(c)));
    for (int depth = 0; info && depth < 32; ++depth) {
        if (info->name == name) return true;
        // A void base ends the chain, and the depth limit of 32 ends the walk even if registered
        // bases form a loop.
        info = info->baseType == typeid(void) ? nullptr : registry.Find(info->baseType);
    }
    return false;
}

}  // namespace

void Animator::Fields(FieldVisitor& v) {
    Behaviour::Fields(v);
    v("Speed", speed_);
    v("Clips", clips_);
}

void Animator::SetTrigger(std::string_view name) {
    uint64_t frame = world().FrameCount();
    // Old records go only when a trigger is set, so TriggersSetThisFrame still has to compare
    // frames.
    std::erase_if(setLog_, [frame](const SetRecord& r) { return r.frame != frame; });
    setLog_.push_back({std::string(name), frame});
    // Each name is in pending_ at most once, so erasing one entry in ConsumeTrigger clears the
    // trigger.
    if (!IsTriggerSet(name)) pending_.emplace_back(name);

    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].Trigger != name) continue;
        playing_ = static_cast<int>(i);
        ++play_;
        clipTime_ = 0;
        const auto& events = clips_[i].Events;
        order_.resize(events.size());
        std::iota(order_.begin(), order_.end(), size_t{0});
        // Sorting indices leaves the designer's list untouched; events with equal times fire in
        // list order.
        std::stable_sort(order_.begin(), order_.end(),
                         [&events](size_t a, size_t b) { return events[a].Time < events[b].Time; });
        nextEvent_ = 0;
        break;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    std::erase(pending_, name);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = std::find(pending_.begin(), pending_.end(), name);
    if (it == pending_.end()) return false;
    pending_.erase(it);
    return true;
}

std::vector<std::string> Animator::TriggersSetThisFrame() const {
    std::vector<std::string> out;
    uint64_t frame = world().FrameCount();
    for (const SetRecord& r : setLog_)
        if (r.frame == frame) out.push_back(r.name);
    return out;
}

const AnimationClip* Animator::PlayingClip() const {
    return playing_ >= 0 && static_cast<size_t>(playing_) < clips_.size()
               ? &clips_[static_cast<size_t>(playing_)]
               : nullptr;
}

void Animator::OnFrame() {
    if (playing_ < 0 || static_cast<size_t>(playing_) >= clips_.size()) return;
    float advance = world().DeltaTime() * speed_;
    // Written as a negation so that a NaN advance also holds the clip.
    if (!(advance > 0.0f)) return;

    const uint64_t play = play_;
    const size_t clipIndex = static_cast<size_t>(playing_);
    float length = clips_[clipIndex].Length;
    float now = clipTime_ + advance;
    bool ended = now >= length;
    clipTime_ = ended ? std::max(length, 0.0f) : now;

    while (play_ == play && nextEvent_ < order_.size()) {
        // By index each time: an event's operation may edit the clips or restart this one.
        if (clipIndex >= clips_.size() || order_[nextEvent_] >= clips_[clipIndex].Events.size()) break;
        const AnimationEvent& event = clips_[clipIndex].Events[order_[nextEvent_]];
        // With clipTime_ 0.39 and an advance of 0.02, now is 0.41: an event at 0.4 fires, one at
        // 0.41 waits for the next frame.
        if (!ended && !(event.Time < now)) break;
        // Moves on before the call: if the operation restarts a clip, SetTrigger's reset to 0 must
        // stand.
        ++nextEvent_;
        AnimationEvent copy = event;  // the call may resize the list it lives in
        Fire(clips_[clipIndex], copy);
    }
    // A play started by one of the events must not be ended by the old one.
    if (play_ == play && ended) playing_ = -1;
}

bool Animator::Fire(const AnimationClip& clip, const AnimationEvent& event) {
    GameObject* target = event.Target.get();
    if (!target) {
        Log::Error("Animation event '" + event.Operation + "' of clip '" + clip.Trigger + "' on '" +
                   gameObject().Path() + "' has no target object.");
        return false;
    }
    for (const auto& c : target->Components())
        if (HasTypeName(*c, event.Component)) return CallOperation(*c, event.Operation);
    Log::Error("Animation event '" + event.Operation + "' of clip '" + clip.Trigger + "' on '" +
               gameObject().Path() + "': no " + event.Component + " on '" + target->Path() + "'.");
    return false;
}

MUNCH_REGISTER(Animator);

}  // namespace engine
