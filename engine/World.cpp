#include "engine/World.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Scene.h"

namespace engine {

namespace {
World* g_current = nullptr;
// Accumulated frame times carry rounding; a wait counts as due within this margin.
constexpr double kDueTolerance = 1e-6;
}  // namespace

struct World::RoutineRecord {
    uint64_t id;
    Behaviour* owner;  // null once stopped
    Routine::Handle handle;
    bool running = false;
    bool dead = false;
};

struct World::InvokeRecord {
    Behaviour* owner;
    std::string operation;
    double due;
    uint64_t afterFrame;
    float repeat;
    bool dead = false;
};

// ---------------------------------------------------------------- world and objects

World::World() {
    if (!g_current) g_current = this;
}

World::~World() {
    World* previous = g_current;
    g_current = this;  // callbacks during teardown must see this world
    // By index: destruction callbacks may create objects (a singleton lookup, say); those go too.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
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
    g_current = previous == this ? nullptr : previous;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no current world");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& object = *owned;
    if (parent) object.transform_->SetParent(parent, false);
    Register(std::move(owned));
    return object;
}

void World::Register(std::unique_ptr<GameObject> object) {
    object->inWorld_ = true;
    object->slot_ = static_cast<int>(objects_.size());
    objects_.push_back(std::move(object));
    ++liveObjects_;
}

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

void World::DontDestroyOnLoad(GameObject& object) { object.survivesLoad_ = true; }

// ---------------------------------------------------------------- activation and lifecycle

void World::Activate(Behaviour& b) {
    if (b.enabledDelivered_) return;
    b.enabledDelivered_ = true;
    if (b.frameSlot_ < 0 && (b.wantsFrame_ || !b.started_)) {
        b.frameSlot_ = static_cast<int>(frameList_.size());
        frameList_.push_back(&b);
    }
    if (b.lateSlot_ < 0 && b.wantsLate_) {
        b.lateSlot_ = static_cast<int>(lateList_.size());
        lateList_.push_back(&b);
    }
    if (b.physicsSlot_ < 0 && b.wantsPhysics_) {
        b.physicsSlot_ = static_cast<int>(physicsList_.size());
        physicsList_.push_back(&b);
    }
    b.OnEnabled();
}

void World::Deactivate(Behaviour& b) {
    if (!b.enabledDelivered_) return;
    b.enabledDelivered_ = false;
    auto drop = [this](std::vector<Behaviour*>& list, int& slot) {
        if (slot >= 0) {
            list[static_cast<size_t>(slot)] = nullptr;
            slot = -1;
            listsDirty_ = true;
        }
    };
    drop(frameList_, b.frameSlot_);
    drop(lateList_, b.lateSlot_);
    drop(physicsList_, b.physicsSlot_);
    b.OnDisabled();
}

void World::PropagateActive(GameObject& object, bool nowActive) {
    if (object.destroyed_) return;
    // Components may be added by the callbacks themselves: walk by index.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (!c->IsBehaviour()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        if (nowActive) {
            if (!object.activeInHierarchy() || object.destroyed_) return;
            if (!b.created_) {
                b.created_ = true;
                b.OnCreate();
            }
            if (b.enabled_ && object.activeInHierarchy() && !object.destroyed_) Activate(b);
        } else {
            Deactivate(b);
            StopRoutines(b);
        }
    }
    std::vector<Transform*> children = object.transform_->children_;
    std::vector<Ref<GameObject>> kids;
    kids.reserve(children.size());
    for (Transform* t : children) kids.emplace_back(&t->gameObject());
    for (auto& kid : kids) {
        GameObject* child = kid.get();
        if (!child || !child->activeSelf_ || child->transform_->parent_ != object.transform_) continue;
        if (nowActive != child->activeInHierarchy()) continue;  // changed again meanwhile
        PropagateActive(*child, nowActive);
    }
}

void World::RunCreation(GameObject& object) {
    if (object.inWorld_ && !object.isTemplate_ && object.activeInHierarchy()) PropagateActive(object, true);
}

void World::SetObjectActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    bool was = object.activeInHierarchy();
    object.activeSelf_ = active;
    bool now = object.activeInHierarchy();
    if (was != now && object.inWorld_ && !object.isTemplate_ && !object.destroyed_) PropagateActive(object, now);
}

void World::SetBehaviourEnabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    GameObject& object = b.gameObject();
    if (!b.created_ || !object.inWorld_ || object.destroyed_ || !object.activeInHierarchy()) return;
    if (enabled)
        Activate(b);
    else
        Deactivate(b);
}

void World::ComponentAttached(Component& component) {
    GameObject& object = component.gameObject();
    if (!component.IsBehaviour() || !object.inWorld_ || object.isTemplate_ || object.destroyed_ ||
        !object.activeInHierarchy())
        return;
    auto& b = static_cast<Behaviour&>(component);
    b.created_ = true;
    b.OnCreate();
    if (b.enabled_ && object.activeInHierarchy() && !object.destroyed_) Activate(b);
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object, float delay) {
    if (object.isTemplate_ || object.destroyed_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({Ref<GameObject>(&object), time_ + delay});
        return;
    }
    if (object.destroyPending_) return;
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

void World::DestroyImmediate(GameObject& object) { DestroyNow(object); }

void World::DestroyImmediate(Component& component) {
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object instead.");
        return;
    }
    DestroyComponentNow(component);
}

void World::DestroyNow(GameObject& root) {
    if (root.destroyed_) return;
    std::vector<GameObject*> subtree;
    auto collect = [&](auto& self, GameObject& o) -> void {
        if (o.destroyed_) return;
        o.destroyed_ = true;
        subtree.push_back(&o);
        for (Transform* t : o.transform_->children_) self(self, t->gameObject());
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
                if (c->IsBehaviour() && static_cast<Behaviour*>(c)->created_) static_cast<Behaviour*>(c)->OnDestroyed();
            }
        for (GameObject* o : subtree)
            for (WorldSystem* s : systems_) s->ObjectDestroyed(*o);
    }
    root.transform_->DetachFromParent();
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) c->MarkDestroyed();
        o->MarkDestroyed();
        if (o->inWorld_ && o->slot_ >= 0 && static_cast<size_t>(o->slot_) < objects_.size() &&
            objects_[static_cast<size_t>(o->slot_)].get() == o) {
            auto owned = std::move(objects_[static_cast<size_t>(o->slot_)]);
            --liveObjects_;
            ++deadObjectSlots_;
            o->transform_->children_.clear();  // children are freed on their own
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
        if (b.created_) b.OnDestroyed();
    }
    // The callbacks may have changed the list.
    it = std::find_if(object.components_.begin(), object.components_.end(),
                      [&](auto& c) { return c.get() == &component; });
    if (it == object.components_.end()) return;
    component.MarkDestroyed();
    auto owned = std::move(*it);
    object.components_.erase(it);
}

void World::FlushDestroyQueue() {
    for (auto& d : delayedDestroys_)
        if (d.object && time_ + kDueTolerance >= d.due) {
            Destroy(*d.object);
            d.object.reset();
        }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& c : components)
            if (c) DestroyComponentNow(*c);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : objects)
            if (o) DestroyNow(*o);
    }
}

// ---------------------------------------------------------------- frame loop

void World::Step(float dt) {
    ++frameCount_;
    deltaTime_ = dt;
    time_ += dt;

    fixedAccumulator_ += dt;
    if (fixedDeltaTime_ > 0) {
        while (fixedAccumulator_ + kDueTolerance >= fixedDeltaTime_) {
            fixedAccumulator_ -= fixedDeltaTime_;
            inPhysics_ = true;
            deltaTime_ = fixedDeltaTime_;
            RunPhysicsStep();
            inPhysics_ = false;
            deltaTime_ = dt;
        }
    }
    RunFrameCallbacks();
    RunRoutines();
    RunInvokes();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterRoutines(*this);
    RunLateCallbacks();
    FlushDestroyQueue();
    CompactLists();
    Input::EndFrame();  // "this frame" input flags last exactly one step
}

void World::RunPhysicsStep() {
    size_t n = physicsList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = physicsList_[i];
        if (!b || !b->started_) continue;
        b->OnPhysicsStep();
        if (physicsList_[i] == b && !b->wantsPhysics_) {
            physicsList_[i] = nullptr;
            b->physicsSlot_ = -1;
            listsDirty_ = true;
        }
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(*this);
}

void World::RunFrameCallbacks() {
    size_t n = frameList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = frameList_[i];
        if (!b) continue;
        if (!b->started_) {
            b->started_ = true;
            b->OnFirstFrame();
            if (frameList_[i] != b) continue;  // disabled or destroyed by its own first-frame step
        }
        if (b->wantsFrame_) b->OnFrame();
        if (frameList_[i] == b && !b->wantsFrame_) {
            frameList_[i] = nullptr;
            b->frameSlot_ = -1;
            listsDirty_ = true;
        }
    }
}

void World::RunLateCallbacks() {
    size_t n = lateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = lateList_[i];
        if (!b || !b->started_) continue;
        b->OnLateFrame();
        if (lateList_[i] == b && !b->wantsLate_) {
            lateList_[i] = nullptr;
            b->lateSlot_ = -1;
            listsDirty_ = true;
        }
    }
}

void World::CompactLists() {
    if (listsDirty_) {
        auto compact = [](std::vector<Behaviour*>& list, int Behaviour::*slot) {
            size_t w = 0;
            for (size_t r = 0; r < list.size(); ++r)
                if (list[r]) {
                    list[w] = list[r];
                    list[w]->*slot = static_cast<int>(w);
                    ++w;
                }
            list.resize(w);
        };
        compact(frameList_, &Behaviour::frameSlot_);
        compact(lateList_, &Behaviour::lateSlot_);
        compact(physicsList_, &Behaviour::physicsSlot_);
        listsDirty_ = false;
    }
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
    std::vector<Ref<Behaviour>> targets;
    for (auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy())
            for (auto& c : o->components_)
                if (c->IsBehaviour() && static_cast<Behaviour&>(*c).enabledDelivered_)
                    targets.emplace_back(static_cast<Behaviour*>(c.get()));
    for (auto& b : targets)
        if (b) b->OnApplicationPause(paused);
}

void World::ApplicationQuit() {
    std::vector<Ref<Behaviour>> targets;
    for (auto& o : objects_)
        if (o && !o->destroyed_ && o->activeInHierarchy())
            for (auto& c : o->components_)
                if (c->IsBehaviour() && static_cast<Behaviour&>(*c).enabledDelivered_)
                    targets.emplace_back(static_cast<Behaviour*>(c.get()));
    for (auto& b : targets)
        if (b) b->OnApplicationQuit();
}

void World::RemoveSystem(WorldSystem* system) { std::erase(systems_, system); }

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Behaviour& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    GameObject& object = owner.gameObject();
    if (object.destroyed_ || !object.inWorld_ || !object.activeInHierarchy()) {
        Log::Error("Routine of '" + object.name() + "' not started: its object is inactive.");
        handle.destroy();
        return {};
    }
    handle.promise().owner = &owner;
    uint64_t id = nextRoutineId_++;
    routines_.push_back({id, &owner, handle});
    ++owner.liveRoutines_;
    ResumeRoutine(routines_.size() - 1);
    return {id};
}

void World::ResumeRoutine(size_t index) {
    routines_[index].running = true;
    int outer = runningRoutine_;
    runningRoutine_ = static_cast<int>(index);
    routines_[index].handle.resume();
    runningRoutine_ = outer;
    RoutineRecord& r = routines_[index];  // the vector may have grown meanwhile
    r.running = false;
    if (!r.dead && r.handle.done()) {
        if (r.owner) --r.owner->liveRoutines_;
        r.owner = nullptr;
        r.dead = true;
    }
    if (r.dead && r.handle) {
        r.handle.destroy();
        r.handle = {};
    }
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& r : routines_)
        if (r.id == handle.id) {
            if (r.dead) return;
            if (r.owner) --r.owner->liveRoutines_;
            r.owner = nullptr;
            r.dead = true;
            if (!r.running) {
                auto h = std::exchange(r.handle, {});
                h.destroy();  // may run destructors of the routine's locals
            }
            return;
        }
}

void World::StopRoutines(Behaviour& owner) {
    if (owner.liveRoutines_ == 0) return;
    std::vector<uint64_t> ids;
    for (auto& r : routines_)
        if (!r.dead && r.owner == &owner) ids.push_back(r.id);
    for (uint64_t id : ids) StopRoutine({id});
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (auto& r : routines_)
        if (r.id == handle.id) return !r.dead;
    return false;
}

void World::RunRoutines() {
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord& r = routines_[i];
        if (r.dead || r.running) continue;
        const WaitCondition& w = r.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case WaitCondition::Kind::None: due = true; break;
            case WaitCondition::Kind::Frame: due = frameCount_ > w.afterFrame; break;
            case WaitCondition::Kind::Seconds: due = frameCount_ > w.afterFrame && time_ + kDueTolerance >= w.due; break;
            case WaitCondition::Kind::Until: due = frameCount_ > w.afterFrame && w.until(); break;
            case WaitCondition::Kind::Routine: due = !IsRoutineRunning({w.routineId}); break;
        }
        if (due && !routines_[i].dead) ResumeRoutine(i);
    }
    if (runningRoutine_ < 0) std::erase_if(routines_, [](const RoutineRecord& r) { return r.dead && !r.running; });
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an error: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown error.");
    }
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    World& world = World::Current();
    wait = {};
    wait.kind = WaitCondition::Kind::Seconds;
    wait.due = world.Time() + w.seconds;
    wait.afterFrame = world.FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = {};
    wait.kind = WaitCondition::Kind::Frame;
    wait.afterFrame = World::Current().FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = {};
    wait.kind = WaitCondition::Kind::Until;
    wait.until = std::move(w.predicate);
    wait.afterFrame = World::Current().FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
    return await_transform(WaitUntil([p = std::move(w.predicate)] { return !p(); }));
}

std::suspend_always Routine::promise_type::await_transform(RoutineHandle h) {
    wait = {};
    wait.kind = WaitCondition::Kind::Routine;
    wait.routineId = h.id;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Routine child) {
    RoutineHandle h = owner ? owner->StartRoutine(std::move(child)) : RoutineHandle{};
    return await_transform(h);
}

// ---------------------------------------------------------------- delayed calls

void World::Invoke(Behaviour& owner, std::string_view operation, float delay, float repeat) {
    invokes_.push_back({&owner, std::string(operation), time_ + std::max(0.0f, delay), frameCount_, repeat});
    ++owner.liveInvokes_;
}

void World::CancelInvokes(Behaviour& owner, std::string_view operation) {
    if (owner.liveInvokes_ == 0) return;
    for (auto& r : invokes_)
        if (!r.dead && r.owner == &owner && (operation.empty() || r.operation == operation)) {
            r.dead = true;
            --owner.liveInvokes_;
        }
}

bool World::IsInvoking(const Behaviour& owner, std::string_view operation) const {
    for (auto& r : invokes_)
        if (!r.dead && r.owner == &owner && (operation.empty() || r.operation == operation)) return true;
    return false;
}

void World::RunInvokes() {
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (invokes_[i].dead || frameCount_ <= invokes_[i].afterFrame || time_ + kDueTolerance < invokes_[i].due)
            continue;
        Behaviour* owner = invokes_[i].owner;
        std::string op = invokes_[i].operation;
        if (invokes_[i].repeat > 0) {
            invokes_[i].due += invokes_[i].repeat;
        } else {
            invokes_[i].dead = true;
            --owner->liveInvokes_;
        }
        CallOperation(*owner, op);
    }
    std::erase_if(invokes_, [](const InvokeRecord& r) { return r.dead; });
}

// ---------------------------------------------------------------- cloning

namespace {

void RemapRefs(FieldRef field, const std::unordered_map<const Object*, Object*>& mapping) {
    switch (field.kind) {
        case FieldKind::Ref: {
            Object* target = field.ops->getRef(field.ptr);
            if (!target) return;
            auto it = mapping.find(target);
            if (it != mapping.end()) field.ops->setRef(field.ptr, it->second);
            return;
        }
        case FieldKind::List: {
            size_t n = field.ops->size(field.ptr);
            for (size_t i = 0; i < n; ++i) RemapRefs(field.ops->element(field.ptr, i), mapping);
            return;
        }
        case FieldKind::Struct: {
            FieldList list;
            field.ops->visit(field.ptr, list);
            for (auto& e : list.entries) RemapRefs(e.field, mapping);
            return;
        }
        default: return;
    }
}

}  // namespace

GameObject& World::CloneHierarchy(const GameObject& original, Transform* parent) {
    std::unordered_map<const Object*, Object*> mapping;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::vector<std::unique_ptr<GameObject>> made;

    auto clone = [&](auto& self, const GameObject& src, GameObject* dstParent) -> GameObject& {
        auto owned = std::unique_ptr<GameObject>(
            new GameObject(*this, dstParent ? src.name_ : src.name_ + "(Clone)"));
        GameObject& dst = *owned;
        made.push_back(std::move(owned));
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        dst.transform_->localPosition_ = src.transform_->localPosition_;
        dst.transform_->localRotation_ = src.transform_->localRotation_;
        dst.transform_->localScale_ = src.transform_->localScale_;
        if (dstParent) {
            dst.transform_->parent_ = dstParent->transform_;
            dstParent->transform_->children_.push_back(dst.transform_);
        }
        mapping[&src] = &dst;
        mapping[src.transform_] = dst.transform_;
        for (size_t i = 1; i < src.components_.size(); ++i) {
            Component* c = src.components_[i].get();
            const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
            if (!info || !info->create)
                throw std::logic_error("cannot clone '" + src.name_ + "': component type " +
                                       std::string(c->TypeName()) + " is not registered");
            std::unique_ptr<Component> copy = info->create();
            Component* raw = copy.get();
            copy->gameObject_ = &dst;
            if (c->IsBehaviour()) static_cast<Behaviour*>(raw)->enabled_ = static_cast<const Behaviour*>(c)->enabled_;
            dst.components_.push_back(std::move(copy));
            mapping[c] = raw;
            pairs.emplace_back(c, raw);
        }
        for (Transform* child : src.transform_->children_) self(self, child->gameObject(), &dst);
        return dst;
    };
    GameObject& root = clone(clone, original, nullptr);

    for (auto& [src, dst] : pairs) {
        FieldList from, to;
        src->Fields(from);
        dst->Fields(to);
        for (size_t i = 0; i < from.entries.size() && i < to.entries.size(); ++i) {
            FieldRef f = from.entries[i].field, t = to.entries[i].field;
            t.ops->assign(t.ptr, f.ptr);
            RemapRefs(t, mapping);
        }
    }
    if (parent) root.transform_->SetParent(parent, false);
    for (auto& o : made) Register(std::move(o));
    return root;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
    GameObject& copy = CloneHierarchy(original, parent);
    RunCreation(copy);
    return copy;
}

GameObject& World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
    GameObject& copy = CloneHierarchy(original, parent);
    copy.transform_->SetPosition(position);
    copy.transform_->SetRotation(rotation);
    RunCreation(copy);
    return copy;
}

Object* World::CounterpartIn(GameObject& copy, const Component& originalComponent) const {
    // Instantiating a component clones the object that carries it, so the counterpart sits on the
    // copy's root at the same index.
    const auto& comps = originalComponent.gameObject().components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == &originalComponent) return copy.components_.at(i).get();
    return nullptr;
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(const std::string& path) {
    std::string text, why;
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
    if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
    sceneName_ = name;
    Adopt(std::move(built.objects), std::move(built.templates));
    if (!sceneLoadedOnce_) {
        sceneLoadedOnce_ = true;
        AfterFirstSceneLoad::RunAll();
    }
}

void World::Adopt(std::vector<std::unique_ptr<GameObject>> ordered,
                  std::vector<std::unique_ptr<GameObject>> templates) {
    std::vector<Ref<GameObject>> roots;
    for (auto& o : ordered)
        if (!o->transform_->parent_) roots.emplace_back(o.get());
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
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

AfterFirstSceneLoad::AfterFirstSceneLoad(std::function<void()> hook) { AfterLoadHooks().push_back(std::move(hook)); }

void AfterFirstSceneLoad::RunAll() {
    for (auto& hook : AfterLoadHooks()) hook();
}

}  // namespace engine
