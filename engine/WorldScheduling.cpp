// Timed routines and delayed calls: the world's scheduler, resumed once per frame after the
// every-frame pass.
#include <algorithm>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/WorldInternal.h"

namespace engine {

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
    // Set before the first resume, because a `co_await` on a child routine starts that child
    // through `owner`.
    handle.promise().owner = &owner;
    uint64_t id = nextRoutineId_++;
    routines_.push_back({id, &owner, handle});
    ++owner.liveRoutines_;
    // The first stretch runs here, inside the call, up to the routine's first wait. A routine that
    // never waits is already dead when its handle is returned.
    ResumeRoutine(routines_.size() - 1);
    return {id};
}

// Takes an index, not a reference: the resumed body may start routines and so reallocate the
// vector. Resumes nest, so the outer index is put back afterwards.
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
    // Reached by a routine that finished and by one stopped during its own run. StopRoutine leaves
    // the latter's frame alone, since a coroutine can't be destroyed while it executes.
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
                // The record is marked dead and its handle taken out before the frame goes, so a
                // destructor that calls back finds the routine stopped. `r` isn't touched
                // afterwards, as the vector may have moved.
                auto h = std::exchange(r.handle, {});
                h.destroy();  // may run destructors of the routine's locals
            }
            return;
        }
}

void World::StopRoutines(Behaviour& owner) {
    if (owner.liveRoutines_ == 0) return;
    // Ids are gathered first because each stop can run destructors that change `routines_` during
    // the loop.
    std::vector<uint64_t> ids;
    for (auto& r : routines_)
        if (!r.dead && r.owner == &owner) ids.push_back(r.id);
    for (uint64_t id : ids) StopRoutine({id});
}

// An id without a record counts as ended, so the answer stays false after the dead record has been
// erased.
bool World::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (auto& r : routines_)
        if (r.id == handle.id) return !r.dead;
    return false;
}

void World::RunRoutines() {
    // Routines started during this pass lie beyond `n`; they have had their first stretch already
    // and are looked at next time.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord& r = routines_[i];
        if (r.dead || r.running) continue;
        const WaitCondition& w = r.handle.promise().wait;
        bool due = false;
        switch (w.kind) {
            case WaitCondition::Kind::None:
                due = true;
                break;
            case WaitCondition::Kind::Frame:
                due = frameCount_ > w.afterFrame;
                break;
            case WaitCondition::Kind::Seconds:
                // Even a wait of 0 seconds lasts until a later frame. With `due` at 2.5, a clock
                // at 2.4999995 is enough.
                due = frameCount_ > w.afterFrame && time_ + kDueTolerance >= w.due;
                break;
            case WaitCondition::Kind::Until:
                due = frameCount_ > w.afterFrame && w.until();
                break;
            case WaitCondition::Kind::Routine:
                // A child sits after its parent in the vector, so a parent whose child ends in
                // this pass goes on in the next one.
                due = !IsRoutineRunning({w.routineId});
                break;
        }
        // Read again by index, since an Until predicate may have stopped this routine or grown the
        // vector.
        if (due && !routines_[i].dead) ResumeRoutine(i);
    }
    // Erasing shifts indices, and ResumeRoutine still needs its own while a routine runs.
    if (runningRoutine_ < 0)
        std::erase_if(routines_, [](const RoutineRecord& r) { return r.dead && !r.running; });
}

// Once this returns, the coroutine goes to its final suspend point, and ResumeRoutine retires it
// like one that finished normally.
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
    // The child gets a record of its own under the same owner: StopRoutines ends both, while
    // stopping just the parent leaves the child running. If the child can't start, the empty
    // handle lets the parent go on at the next pass.
    RoutineHandle h = owner ? owner->StartRoutine(std::move(child)) : RoutineHandle{};
    return await_transform(h);
}

// ---------------------------------------------------------------- delayed calls

void World::Invoke(Behaviour& owner, std::string_view operation, float delay, float repeat) {
    // A negative delay counts as 0, and the call still waits for a later frame. The record keeps a
    // plain pointer, so it must be cancelled before the owner goes away.
    invokes_.push_back({&owner, std::string(operation), time_ + std::max(0.0f, delay), frameCount_, repeat});
    ++owner.liveInvokes_;
}

void World::CancelInvokes(Behaviour& owner, std::string_view operation) {
    if (owner.liveInvokes_ == 0) return;
    for (auto& r : invokes_)
        if (!r.dead && r.owner == &owner && (operation.empty() || r.operation == operation)) {
            // Only marked here, because an operation called from RunInvokes may cancel while that
            // loop is walking the vector.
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
        if (invokes_[i].dead || frameCount_ <= invokes_[i].afterFrame ||
            time_ + kDueTolerance < invokes_[i].due)
            continue;
        // Owner and name are copied out, since the operation may call Invoke and reallocate the
        // vector.
        Behaviour* owner = invokes_[i].owner;
        std::string op = invokes_[i].operation;
        if (invokes_[i].repeat > 0) {
            // Counted from the due time, not from now, so late frames don't add up: due 1.0,
            // repeat 0.5, run at 1.2 gives 1.5 next. A call runs at most once per pass.
            invokes_[i].due += invokes_[i].repeat;
        } else {
            // Retired before the call, so the operation can schedule itself again and IsInvoking
            // doesn't report the call in progress.
            invokes_[i].dead = true;
            --owner->liveInvokes_;
        }
        CallOperation(*owner, op);
    }
    std::erase_if(invokes_, [](const InvokeRecord& r) { return r.dead; });
}

}  // namespace engine
