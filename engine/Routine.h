#pragma once
// Timed routines: C++20 coroutines owned by a behaviour and resumed by the world's scheduler.
//
//   engine::Routine Eat() {
//       co_await engine::WaitSeconds(3.0f);   // game time
//       co_await engine::NextFrame();
//       co_await engine::WaitUntil([this] { return ready; });
//   }
//   handle = StartRoutine(Eat());
//
// A routine runs at once up to its first wait. A wait of s seconds started at game time t
// resumes in the first frame whose game time is at least t + s (never in the frame it started).
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/Coroutine.h"

namespace engine {

class Behaviour;

struct WaitCondition {
    enum class Kind { None, Frame, Seconds, Until, Routine };
    Kind kind = Kind::None;
    double due = 0;               // Seconds
    uint64_t afterFrame = 0;      // never resume in or before this frame
    std::function<bool()> until;  // Until: resume once this returns true
    uint64_t routineId = 0;       // Routine: resume once that routine has ended
};

struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
};
struct NextFrame {};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

// Identifies a started routine; empty when default-constructed. Stopping an ended routine is harmless.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        WaitCondition wait;
        Behaviour* owner = nullptr;  // set when started

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        coro::suspend_always await_transform(WaitSeconds w);
        coro::suspend_always await_transform(NextFrame);
        coro::suspend_always await_transform(WaitUntil w);
        coro::suspend_always await_transform(WaitWhile w);
        // Waits for another routine started earlier (or starts this one on the same owner and waits).
        coro::suspend_always await_transform(RoutineHandle h);
        coro::suspend_always await_transform(Routine child);
    };

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

}  // namespace engine
