// Objects and their hierarchy, the lifecycle callbacks, destruction, the frame loop and scene
// loading. Routines and delayed calls are in WorldScheduling.cpp, cloning in WorldCloning.cpp.
#include "engine/World.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Scene.h"
#include "engine/WorldInternal.h"

namespace engine {

// ---------------------------------------------------------------- world and objects

World::World() {
    // The first world made becomes the current one by itself. A later world stays in the
    // background until MakeCurrent is called on it.
    if (!current_) current_ = this;
}

// Objects go first, while routines, systems and per-world state still exist for their callbacks.
// Systems are told next, and the state is destroyed last because callbacks in the earlier steps
// may still ask for it.
World::~World() {
    World* previous = current_;
    current_ = this;  // callbacks during teardown must see this world
    // By index: destruction callbacks may create objects (a singleton lookup, say); those go too.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        // Roots are enough here, since DestroyNow takes the whole subtree with it. Slots of
        // objects already freed are null.
        if (o && !o->destroyed_ && !o->transform_->parent_) DestroyNow(*o);
    }
    for (auto& r : routines_)
        if (!r.dead) r.handle.destroy();
    routines_.clear();
    objects_.clear();
    templates_.clear();
    // A copy: a system may remove (and delete) itself while told.
    std::vector<WorldSystem*> systems = systems_;
    for (WorldSystem* s : systems) s->WorldDestroyed(*this);
    systems_.clear();
    DestroyState();
    // Another world that was current gets its place back. If this one was current, none is left,
    // and Current() throws until a world is made or made current.
    current_ = previous == this ? nullptr : previous;
}

void World::DestroyState() {
    // Reverse order of making: later state may refer to earlier state. One at a time and taken out
    // first: a destructor may ask for state again, which is then made and destroyed in turn.
    while (!stateOrder_.empty()) {
        size_t id = stateOrder_.back();
        stateOrder_.pop_back();
        std::shared_ptr<void> gone = std::move(state_[id]);
        gone.reset();
    }
    state_.clear();
}

World& World::Current() {
    if (!current_) throw std::logic_error("no current world");
    return *current_;
}
void World::MakeCurrent() {
    current_ = this;
}

// The object is parented before it is registered, and no lifecycle callback runs here. Behaviours
// added to it afterwards get theirs through ComponentAttached.
GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& object = *owned;
    if (parent) object.transform_->SetParent(parent, false);
    Register(std::move(owned));
    return object;
}

// From here on slot_ is the object's index in objects_. DestroyNow uses it to find the owning
// pointer without a search, so whatever moves entries, as CompactLists does, must rewrite it.
void World::Register(std::unique_ptr<GameObject> object) {
    object->inWorld_ = true;
    object->slot_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(object));
    ++liveObjects_;
}

// A leading '$' searches the templates instead of the live roots, so "$Popup/Title" takes the
// template root "Popup" and then looks for "Title" below it. The first root with the name settles
// the search, even if the rest of the path is missing under it. Inactive objects are found too,
// and a path without a slash returns the root itself.
GameObject* World::Find(std::string_view path) const {
    bool isTemplate = !path.empty() && path.front() == '$';
    if (isTemplate) path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    GameObject* root = nullptr;
    if (isTemplate) {
        root = FindTemplate(rootName);
    } else {
        for (auto& o : objects_)
            if (o && !o->destroyed_ && !o->transform_->parent_ && o->name_ == rootName) {
                root = o.get();
                break;
            }
    }
    if (!root || slash == std::string_view::npos) return root;
    Transform* t = root->transform_->Find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
}

GameObject* World::FindTemplate(std::string_view name) const {
    for (auto& t : templates_)
        if (t && !t->transform_->parent_ && t->name_ == name) return t.get();
    return nullptr;
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->destroyed_ && !o->transform_->parent_) out.push_back(o.get());
    return out;
}

// The pair orders components by their object's slot, then by their place on the object. Compaction
// keeps the relative order of slots, so comparisons between pairs taken at the same moment stay
// meaningful. An object that was never registered sorts last with SIZE_MAX.
std::pair<size_t, size_t> World::CreationPlace(const Component& component) const {
    const GameObject& object = component.gameObject();
    const auto& list = object.components_;
    size_t index = 0;
    while (index < list.size() && list[index].get() != &component) ++index;
    return {object.slot_ < 0 ? SIZE_MAX : static_cast<size_t>(object.slot_), index};
}

void World::DontDestroyOnLoad(GameObject& object) {
    // Scene loading reads this flag on root objects. A flagged child still goes when its unflagged
    // root is destroyed.
    object.survivesLoad_ = true;
}

// ---------------------------------------------------------------- activation and lifecycle

void World::Activate(Behaviour& b) {
    // This flag makes OnEnabled and OnDisabled alternate strictly, however many paths lead here.
    // It is set before the callbacks, so a behaviour may disable itself inside OnEnabled.
    if (b.enabledDelivered_) return;
    b.enabledDelivered_ = true;
    // The first frame is queued once in a behaviour's life. One that was disabled before its first
    // frame has lost its place, and so is queued again here.
    if (!b.started_ && b.startSlot_ < 0) {
        b.startSlot_ = static_cast<int>(startList_.size());
        startList_.push_back(&b);
    }
    for (int kind = 0; kind < Behaviour::kCallbackKinds; ++kind) {
        // callbacks_ holds one bit per callback kind, so kind 2 is tested with the value 4. A
        // behaviour joins just the lists it has a bit for, and a slot of -1 means it is not in
        // that list.
        if (!(b.callbacks_ & (1u << kind)) || b.slots_[kind] >= 0) continue;
        auto& list = callbackLists_[kind];
        b.slots_[kind] = static_cast<int>(list.size());
        list.push_back(&b);
    }
    // Systems learn of the behaviour before its own callback runs, so OnEnabled already finds it
    // registered.
    b.RegisterWithSystems(true);
    b.OnEnabled();
}

void World::Deactivate(Behaviour& b) {
    if (!b.enabledDelivered_) return;
    b.enabledDelivered_ = false;
    if (b.startSlot_ >= 0) {
        // The entry is blanked rather than erased because a pass over the list may be under way.
        // Erasing would shift later entries and make their stored slots wrong.
        startList_[static_cast<size_t>(b.startSlot_)] = nullptr;
        b.startSlot_ = -1;
    }
    for (int kind = 0; kind < Behaviour::kCallbackKinds; ++kind) {
        int& slot = b.slots_[kind];
        if (slot < 0) continue;
        callbackLists_[kind][static_cast<size_t>(slot)] = nullptr;
        // The lowest hole of each kind is remembered, so CompactLists can leave the untouched
        // front of the list alone.
        firstHole_[kind] = std::min(firstHole_[kind], static_cast<size_t>(slot));
        slot = -1;
        listsDirty_ = true;
    }
    b.RegisterWithSystems(false);
    b.OnDisabled();
}

namespace {
// A list kept between uses, one per depth of nesting, so that a pop-up's making and removal
// allocate none for it.
template <class T>
class SpareList {
public:
    // Each nested use takes the next list, and the lists are made on demand: the first use at
    // depth 1 adds a second one. They sit behind unique_ptr so that growing the outer vector does
    // not move a list that an outer call is still using.
    SpareList(std::vector<std::unique_ptr<std::vector<T>>>& lists, size_t& depth) : depth_(depth) {
        if (depth_ == lists.size()) lists.push_back(std::make_unique<std::vector<T>>());
        list_ = lists[depth_++].get();
    }
    ~SpareList() {
        // Clearing keeps the capacity for the next use. Instances must end in the reverse order of
        // their making, which scoped locals guarantee.
        list_->clear();
        --depth_;
    }
    SpareList(const SpareList&) = delete;
    SpareList& operator=(const SpareList&) = delete;
    std::vector<T>& operator*() const { return *list_; }

private:
    size_t& depth_;
    std::vector<T>* list_;
};
}  // namespace

void World::PropagateActive(GameObject& object, bool nowActive) {
    if (object.destroyed_) return;
    // Components may be added by the callbacks themselves: walk by index.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (!c->IsBehaviour()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        if (nowActive) {
            // Checked again for every component, because an earlier one's callback may have
            // switched the object off or destroyed it. The rest of the walk is then abandoned.
            if (!object.activeInHierarchy() || object.destroyed_) return;
            if (!b.created_) {
                // Marked before the call, so that a nested activation from within OnCreate does
                // not create the behaviour twice.
                b.created_ = true;
                b.creationOrder_ = nextCreationOrder_++;
                b.OnCreate();
            }
            // Creation happens even for a disabled behaviour, while enabling waits for its flag.
            // OnCreate may have changed that flag or the object, so all of it is read afresh.
            if (b.enabled_ && object.activeInHierarchy() && !object.destroyed_) Activate(b);
        } else {
            Deactivate(b);
            // Deactivating the object stops its routines, whereas disabling a single behaviour in
            // SetBehaviourEnabled leaves them running. Delayed calls are not cancelled in either
            // case; destruction does that.
            StopRoutines(b);
        }
    }
    const std::vector<Transform*>& children = object.transform_->Children();
    if (children.empty()) return;
    // Held by reference: the callbacks below may change the children or destroy them.
    SpareList<Ref<GameObject>> spare(spareKids_, kidsDepth_);
    std::vector<Ref<GameObject>>& kids = *spare;
    for (Transform* t : children) kids.emplace_back(&t->gameObject());
    for (auto& kid : kids) {
        GameObject* child = kid.get();
        // A child that was destroyed, switched off or moved to another parent by a callback no
        // longer belongs to this walk.
        if (!child || !child->activeSelf_ || child->transform_->parent_ != object.transform_) continue;
        if (nowActive != child->activeInHierarchy()) continue;  // changed again meanwhile
        PropagateActive(*child, nowActive);
    }
}

void World::RunCreation(GameObject& object) {
    // Templates and inactive objects stay dormant. An inactive object has its behaviours created
    // when it first becomes active.
    if (object.inWorld_ && !object.isTemplate_ && object.activeInHierarchy()) PropagateActive(object, true);
}

void World::SetObjectActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    bool was = object.activeInHierarchy();
    object.activeSelf_ = active;
    bool now = object.activeInHierarchy();
    // What counts is the effective state. Switching on a child under an inactive parent changes
    // activeSelf_ but runs nothing; the child gets its callbacks when PropagateActive comes down
    // from the parent.
    if (was != now && object.inWorld_ && !object.isTemplate_ && !object.destroyed_)
        PropagateActive(object, now);
}

void World::SetBehaviourEnabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    GameObject& object = b.gameObject();
    // Before creation, or while the object is inactive, just the flag is stored. PropagateActive
    // reads it when the object becomes active.
    if (!b.created_ || !object.inWorld_ || object.destroyed_ || !object.activeInHierarchy()) return;
    if (enabled)
        Activate(b);
    else
        Deactivate(b);
}

void World::ComponentAttached(Component& component) {
    GameObject& object = component.gameObject();
    // On an inactive object the new behaviour waits for PropagateActive, which creates it at the
    // first activation. On an active one the same create-then-enable steps run at once.
    if (!component.IsBehaviour() || !object.inWorld_ || object.isTemplate_ || object.destroyed_ ||
        !object.activeInHierarchy())
        return;
    auto& b = static_cast<Behaviour&>(component);
    b.created_ = true;
    b.creationOrder_ = nextCreationOrder_++;
    b.OnCreate();
    if (b.enabled_ && object.activeInHierarchy() && !object.destroyed_) Activate(b);
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object, float delay) {
    if (object.isTemplate_ || object.destroyed_) return;
    // At time 10 a delay of 2 makes the object due at 12. The object is not marked pending
    // meanwhile, so a plain Destroy can still take it earlier. A zero or negative delay goes
    // straight to this frame's queue.
    if (delay > 0.0f) {
        delayedDestroys_.push_back({Ref<GameObject>(&object), time_ + delay});
        return;
    }
    if (object.destroyPending_) return;
    // Repeated requests in one frame leave a single queue entry. The object stays alive and usable
    // until FlushDestroyQueue at the end of the step.
    object.destroyPending_ = true;
    destroyQueue_.emplace_back(&object);
}

void World::Destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object instead.");
        return;
    }
    componentDestroyQueue_.emplace_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
    DestroyNow(object);
}

void World::DestroyImmediate(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object instead.");
        return;
    }
    DestroyComponentNow(component);
}

// The work runs in phases over the whole subtree: mark, disable, OnDestroyed, tell the systems,
// detach, free. Each phase finishes for every object before the next begins, so a callback never
// meets a relative that is already freed.
void World::DestroyNow(GameObject& root) {
    if (root.destroyed_) return;
    SpareList<GameObject*> spare(spareSubtrees_,
                                 destroyDepth_);  // callbacks may destroy more: one list per depth
    std::vector<GameObject*>& subtree = *spare;
    auto collect = [&](auto& self, GameObject& o) -> void {
        if (o.destroyed_) return;
        // Marking everything before the first callback makes a nested DestroyNow on any object of
        // this subtree return at once. The list ends up with parents ahead of their children.
        o.destroyed_ = true;
        subtree.push_back(&o);
        for (Transform* t : o.transform_->Children()) self(self, t->gameObject());
    };
    collect(collect, root);

    bool live = root.inWorld_ && !root.isTemplate_;
    if (live) {
        for (GameObject* o : subtree)
            for (auto& c : o->components_)
                if (c->IsBehaviour()) {
                    auto& b = static_cast<Behaviour&>(*c);
                    Deactivate(b);
                    StopRoutines(b);
                    CancelInvokes(b, {});
                }
        for (GameObject* o : subtree)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                // A behaviour whose OnCreate never ran, because its object was never active, gets
                // no OnDestroyed either.
                if (c->IsBehaviour() && static_cast<Behaviour*>(c)->created_)
                    static_cast<Behaviour*>(c)->OnDestroyed();
            }
        for (GameObject* o : subtree)
            for (WorldSystem* s : systems_) s->ObjectDestroyed(*o);
    }
    // Detached after the callbacks, which can still see the parent, and before the memory goes, so
    // the parent keeps no pointer to a freed child.
    root.transform_->DetachFromParent();
    // Walking backwards frees children before their parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) c->MarkDestroyed();
        o->MarkDestroyed();
        // The slot is trusted only if it really holds this object. Otherwise the object is looked
        // for among the templates.
        if (o->inWorld_ && o->slot_ >= 0 && static_cast<size_t>(o->slot_) < objects_.size() &&
            objects_[static_cast<size_t>(o->slot_)].get() == o) {
            // The slot is left null instead of being erased, so other objects keep their slots and
            // index walks over objects_ carry on. CompactLists removes the gaps later.
            auto owned = std::move(objects_[static_cast<size_t>(o->slot_)]);
            --liveObjects_;
            ++deadObjectSlots_;
            o->transform_->children_.clear();  // children are freed on their own
            o->transform_->holes_ = 0;
            owned.reset();
        } else {
            for (auto& t : templates_)
                if (t.get() == o) {
                    o->transform_->children_.clear();
                    t.reset();
                    break;
                }
        }
    }
}

void World::DestroyComponentNow(Component& component) {
    GameObject& object = component.gameObject();
    auto it = std::find_if(object.components_.begin(), object.components_.end(),
                           [&](auto& c) { return c.get() == &component; });
    if (it == object.components_.end()) return;
    if (component.IsBehaviour() && object.inWorld_) {
        auto& b = static_cast<Behaviour&>(component);
        Deactivate(b);
        StopRoutines(b);
        CancelInvokes(b, {});
        // The component is still in the object's list during OnDestroyed, so the callback can
        // reach it and its siblings as usual.
        if (b.created_) b.OnDestroyed();
    }
    // The callbacks may have changed the list.
    it = std::find_if(object.components_.begin(), object.components_.end(),
                      [&](auto& c) { return c.get() == &component; });
    if (it == object.components_.end()) return;
    component.MarkDestroyed();
    // The local owner keeps the component's memory until the function returns, after the list and
    // the lookups no longer mention it.
    auto owned = std::move(*it);
    object.components_.erase(it);
    object.ForgetLookups();
    // Layouts kept against the hierarchy's version depend on components as well as on shape, so a
    // removal has to count as a change.
    object.transform_->NoteHierarchyChanged();
}

void World::FlushDestroyQueue() {
    // Objects that have come due move into the ordinary queue first, and so are destroyed in this
    // same flush.
    for (auto& d : delayedDestroys_)
        if (d.object && time_ + kDueTolerance >= d.due) {
            Destroy(*d.object);
            d.object.reset();
        }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

    // The queues are swapped with buffers kept for the purpose, so that neither allocates again at
    // the next frame's removals.
    // Taken into locals, so a callback that queues more (or steps a world) never sees them change.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> components = std::move(componentsGoing_);
        // After the swap the local holds the work and the member queue holds the empty spare
        // buffer, ready for new requests. The used buffer becomes the spare again once cleared.
        std::swap(components, componentDestroyQueue_);
        for (auto& c : components)
            if (c) DestroyComponentNow(*c);
        components.clear();
        componentsGoing_ = std::move(components);
        std::vector<Ref<GameObject>> objects = std::move(objectsGoing_);
        std::swap(objects, destroyQueue_);
        for (auto& o : objects)
            if (o) DestroyNow(*o);
        objects.clear();
        objectsGoing_ = std::move(objects);
    }
}

// ---------------------------------------------------------------- frame loop

void World::Step(float dt) {
    ++frameCount_;
    deltaTime_ = dt;
    time_ += dt;

    // First frames run ahead of every other callback. A behaviour enabled later in the step is
    // passed over by the walks, which require started_, until the next step's start pass.
    RunStartPass();
    fixedAccumulator_ += dt;
    if (fixedDeltaTime_ > 0) {
        // Time left over carries into the next step. With a fixed step of 0.02 and a dt of 0.05,
        // two physics steps run and about 0.01 remains. The tolerance keeps rounding from delaying
        // a step that is due.
        while (fixedAccumulator_ + kDueTolerance >= fixedDeltaTime_) {
            fixedAccumulator_ -= fixedDeltaTime_;
            inPhysics_ = true;
            // Code run during physics reads the fixed step as its delta time; the frame's own
            // value is put back afterwards.
            deltaTime_ = fixedDeltaTime_;
            WalkCallbacks(Behaviour::kPhysics, [](Behaviour& b) { b.OnPhysicsStep(); });
            // An index loop stays valid if a system adds another while it runs.
            for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(*this);
            inPhysics_ = false;
            deltaTime_ = dt;
        }
    }
    WalkCallbacks(Behaviour::kFrame, [](Behaviour& b) { b.OnFrame(); });
    RunRoutines();
    RunInvokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterRoutines(*this);
    // Late callbacks run after frames, routines and delayed calls, so they see where those left
    // things. Canvas and grid layout depend on this.
    WalkCallbacks(Behaviour::kLate, [](Behaviour& b) { b.OnLateFrame(); });
    FlushDestroyQueue();
    // Compaction waits until the step's walks are over, since it moves entries and shortens the
    // lists they go through.
    CompactLists();
    Input::EndFrame();  // "this frame" input flags last exactly one step
}

void World::RunStartPass() {
    if (startList_.empty()) return;
    // Pending ones in creation order (enabling order can differ: a behaviour created disabled and
    // enabled later still starts in its creation place).
    // Usually in order already (made one after another), and the sort allocates its buffer.
    auto byCreation = [](const Behaviour* a, const Behaviour* b) {
        return (a ? a->creationOrder_ : 0) < (b ? b->creationOrder_ : 0);
    };
    if (!std::is_sorted(startList_.begin(), startList_.end(), byCreation))
        std::stable_sort(startList_.begin(), startList_.end(), byCreation);
    // Sorting moved the entries, and Deactivate blanks an entry through its stored slot, so the
    // slots are rewritten before any callback runs.
    for (size_t i = 0; i < startList_.size(); ++i)
        if (startList_[i]) startList_[i]->startSlot_ = static_cast<int>(i);
    // By index and re-reading the size: behaviours made or enabled by a first-frame step join this
    // same pass.
    for (size_t i = 0; i < startList_.size(); ++i) {
        Behaviour* b = startList_[i];
        if (!b) continue;
        // The entry and slot are cleared and started_ is set before the call. A behaviour that
        // disables and enables itself in OnFirstFrame therefore neither touches this list nor gets
        // queued twice.
        startList_[i] = nullptr;
        b->startSlot_ = -1;
        b->started_ = true;
        b->OnFirstFrame();
    }
    startList_.clear();
}

template <class Fn>
void World::WalkCallbacks(Behaviour::Callback kind, Fn&& call) {
    auto& list = callbackLists_[kind];
    // The length is taken once, so behaviours that join during the walk wait for the next one.
    // Those that leave turn into null entries and are skipped.
    size_t n = list.size();
    // Thousands of balls, each in its own allocation with its transform in another: ask for a
    // behaviour far ahead, and for the transform of one nearer (its pointer is in the cache by
    // then), so the walk does not wait on memory at every entry. A short list stays in the cache
    // and is walked plainly.
    constexpr size_t kAhead = 16, kLong = 256;
    auto prefetch = [](const void* p, size_t from, size_t to) {
        for (size_t at = from; at < to; at += 64) __builtin_prefetch(static_cast<const char*>(p) + at);
    };
    size_t i = 0;
    if (n > kLong)
        for (; i + 2 * kAhead < n; ++i) {
            if (Behaviour* far = list[i + 2 * kAhead]) prefetch(far, 0, 256);
            if (Behaviour* near = list[i + kAhead]; near && near->ownerTransform_)
                Transform::PrefetchMoveFields(near->ownerTransform_);
            Behaviour* b = list[i];
            if (b && b->started_) call(*b);
        }
    for (; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->started_) call(*b);
    }
}

template <class Fn>
void World::Broadcast(Fn&& call) {
    // Targets are gathered before the first call because callbacks may add or destroy objects. A
    // target destroyed meanwhile is skipped, but one merely disabled meanwhile is still called.
    std::vector<Ref<Behaviour>> targets;
    for (auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy())
            for (auto& c : o->components_)
                if (c->IsBehaviour() && static_cast<Behaviour&>(*c).enabledDelivered_)
                    targets.emplace_back(static_cast<Behaviour*>(c.get()));
    for (auto& b : targets)
        if (b) call(*b);
}

void World::CompactLists() {
    if (listsDirty_) {
        for (int kind = 0; kind < Behaviour::kCallbackKinds; ++kind) {
            auto& list = callbackLists_[kind];
            // Entries before the first hole are already in place. For A, null, B the hole is at 1,
            // so B moves to slot 1 and the list shrinks to 2. A kind without holes has SIZE_MAX
            // here, which becomes the list's length, and nothing moves.
            size_t w = std::min(firstHole_[kind], list.size());
            firstHole_[kind] = SIZE_MAX;
            for (size_t r = w; r < list.size(); ++r)
                if (list[r]) {
                    list[w] = list[r];
                    list[w]->slots_[kind] = static_cast<int>(w);
                    ++w;
                }
            list.resize(w);
        }
        listsDirty_ = false;
    }
    // Objects are compacted when more than 64 slots are dead and they make up over half of the
    // array: 65 dead of 129 qualifies, 65 of 130 does not. This spreads the cost of moving entries
    // over many removals.
    if (deadObjectSlots_ > 64 && deadObjectSlots_ * 2 > objects_.size()) {
        size_t w = 0;
        for (size_t r = 0; r < objects_.size(); ++r)
            if (objects_[r]) {
                objects_[r]->slot_ = static_cast<int>(w);
                if (w != r) objects_[w] = std::move(objects_[r]);
                ++w;
            }
        objects_.resize(w);
        deadObjectSlots_ = 0;
    }
}

void World::ApplicationPause(bool paused) {
    Broadcast([paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void World::ApplicationQuit() {
    Broadcast([](Behaviour& b) { b.OnApplicationQuit(); });
}

void World::RemoveSystem(WorldSystem* system) {
    // The system is dropped from the list but not deleted, and removing one that is not listed
    // does nothing.
    std::erase(systems_, system);
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(const std::string& path) {
    std::string text, why;
    // A file that cannot be read throws before the running scene is touched.
    if (!ReadWholeFile(path, text, &why)) throw SceneError(path + ": cannot read the scene file: " + why);
    LoadSceneFromText(text, path);
}

void World::LoadSceneFromText(std::string_view json, const std::string& sourceName) {
    BuiltScene built = BuildScene(*this, json, sourceName);  // throws; nothing is kept then
    size_t existing = objects_.size();  // objects made by destruction callbacks belong to the new scene
    for (size_t i = 0; i < existing; ++i) {
        GameObject* o = objects_[i].get();
        if (o && !o->destroyed_ && !o->transform_->parent_ && !o->survivesLoad_) DestroyNow(*o);
    }
    templates_.clear();
    std::string name = sourceName;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // "scenes/Level1.json" gives the scene name "Level1". The name is set before Adopt, so
    // creation callbacks already read the new one.
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    sceneName_ = name;
    Adopt(std::move(built.objects), std::move(built.templates));
    if (!sceneLoadedOnce_) {
        // Set before the hooks run, so a hook that loads another scene does not start them all
        // again.
        sceneLoadedOnce_ = true;
        AfterFirstSceneLoad::RunAll();
    }
}

void World::Adopt(std::vector<std::unique_ptr<GameObject>> ordered,
                  std::vector<std::unique_ptr<GameObject>> templates) {
    // Roots are noted before ownership moves out of the vector, and as references, because one
    // root's creation callbacks may destroy another.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : ordered)
        if (!o->transform_->parent_) roots.emplace_back(o.get());
    // Every object is registered and every template stored before any creation callback runs, so
    // OnCreate can find any of them whatever their order in the scene.
    for (auto& o : ordered) Register(std::move(o));
    for (auto& t : templates) {
        t->isTemplate_ = true;
        templates_.push_back(std::move(t));
    }
    for (auto& r : roots)
        if (r) RunCreation(*r);
}

namespace {
std::vector<std::function<void()>>& AfterLoadHooks() {
    // Made on first use, so hooks registered by static objects in other source files work whatever
    // order those are initialised in.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

AfterFirstSceneLoad::AfterFirstSceneLoad(std::function<void()> hook) {
    AfterLoadHooks().push_back(std::move(hook));
}

void AfterFirstSceneLoad::RunAll() {
    for (auto& hook : AfterLoadHooks()) hook();
}

}  // namespace engine
