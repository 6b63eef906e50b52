#include <gtest/gtest.h>

#include <vector>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"

using namespace engine;

namespace {

class Waiter : public Behaviour {
public:
    std::vector<double> resumedAt;
    std::vector<uint64_t> frames;
    int invoked = 0;
    RoutineHandle handle;

    Routine WaitThenMark(float seconds) {
        co_await WaitSeconds(seconds);
        resumedAt.push_back(world().Time());
        frames.push_back(world().FrameCount());
    }
    Routine EveryFrame() {
        for (;;) {
            frames.push_back(world().FrameCount());
            co_await NextFrame();
        }
    }
    // Restarts itself at its end, storing the fresh routine in the same handle.
    Routine Cycle() {
        co_await WaitSeconds(1.0f);
        resumedAt.push_back(world().Time());
        StopRoutine(handle);
        handle = StartRoutine(Cycle());
    }
    void Ping() { ++invoked; }
};
MUNCH_REGISTER(Waiter, ops.Add("Ping", &Waiter::Ping));

constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

TEST(Routine, ThreeSecondWaitResumesInFirstFrameAtOrAfterThreeSeconds) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    w.StartRoutine(w.WaitThenMark(3.0f));
    int frames = 0;
    while (w.resumedAt.empty() && frames < 1000) {
        world.Step(kFrame);
        ++frames;
    }
    ASSERT_EQ(w.resumedAt.size(), 1u);
    EXPECT_EQ(frames, 180);
    EXPECT_NEAR(w.resumedAt[0], 3.0, 1e-4);
}

TEST(Routine, WaitStartedMidFrameCountsFromThatFramesTime) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    for (int i = 0; i < 10; ++i) world.Step(0.1f);  // t = 1.0
    w.StartRoutine(w.WaitThenMark(0.25f));
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_TRUE(w.resumedAt.empty());
    world.Step(0.1f);  // t = 1.3 >= 1.25
    ASSERT_EQ(w.resumedAt.size(), 1u);
}

TEST(Routine, ZeroWaitAndNextFrameNeverResumeInTheStartingFrame) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    world.Step(kFrame);
    w.StartRoutine(w.WaitThenMark(0.0f));
    w.StartRoutine(w.EveryFrame());
    EXPECT_TRUE(w.resumedAt.empty());
    EXPECT_EQ(w.frames, (std::vector<uint64_t>{1}));
    world.Step(kFrame);
    EXPECT_EQ(w.resumedAt.size(), 1u);
    EXPECT_EQ(w.frames, (std::vector<uint64_t>{1, 2, 2}));
}

TEST(Routine, StoppedByHandleByDeactivationAndByDestruction) {
    World world;
    GameObject& o = world.CreateObject("w");
    auto& w = o.AddComponent<Waiter>();
    RoutineHandle h = w.StartRoutine(w.EveryFrame());
    world.Step(kFrame);
    w.StopRoutine(h);
    EXPECT_FALSE(h);
    world.Step(kFrame);
    EXPECT_EQ(w.frames.size(), 2u);

    w.frames.clear();
    w.StartRoutine(w.EveryFrame());
    o.SetActive(false);
    o.SetActive(true);
    world.Step(kFrame);
    EXPECT_EQ(w.frames.size(), 1u) << "deactivation stops routines for good";

    w.frames.clear();
    w.StartRoutine(w.EveryFrame());
    world.Destroy(o);
    world.Step(kFrame);
    world.Step(kFrame);  // the routine must not touch the freed behaviour
}

TEST(Routine, DisablingTheBehaviourKeepsItsRoutines) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    w.StartRoutine(w.EveryFrame());
    w.SetEnabled(false);
    world.Step(kFrame);
    EXPECT_EQ(w.frames.size(), 2u);
}

TEST(Routine, RoutineThatRestartsItselfKeepsOnePeriodEach) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    w.handle = w.StartRoutine(w.Cycle());
    for (int i = 0; i < 60 * 5; ++i) world.Step(kFrame);
    ASSERT_EQ(w.resumedAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(w.resumedAt[i], static_cast<double>(i + 1), 1e-3);
    EXPECT_TRUE(world.IsRoutineRunning(w.handle));
}

TEST(Routine, CannotStartOnInactiveObject) {
    World world;
    GameObject& o = world.CreateObject("w");
    auto& w = o.AddComponent<Waiter>();
    o.SetActive(false);
    LogCapture log;
    EXPECT_FALSE(w.StartRoutine(w.EveryFrame()));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(Routine, WaitUntilAndNestedRoutine) {
    World world;
    struct Nest : Behaviour {
        bool flag = false;
        std::vector<std::string> seen;
        Routine Inner() {
            co_await WaitSeconds(0.5f);
            seen.push_back("inner");
        }
        Routine Outer() {
            co_await WaitUntil([this] { return flag; });
            seen.push_back("flag");
            co_await Inner();
            seen.push_back("outer");
        }
    };
    auto& n = world.CreateObject("n").AddComponent<Nest>();
    n.StartRoutine(n.Outer());
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    EXPECT_TRUE(n.seen.empty());
    n.flag = true;
    world.Step(0.1f);
    EXPECT_EQ(n.seen, (std::vector<std::string>{"flag"}));
    for (int i = 0; i < 6; ++i) world.Step(0.1f);
    EXPECT_EQ(n.seen, (std::vector<std::string>{"flag", "inner", "outer"}));
}

TEST(Invoke, DelayedCallByNameRepeatsAndCancels) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    w.Invoke("Ping", 0.5f);
    EXPECT_TRUE(w.IsInvoking("Ping"));
    for (int i = 0; i < 4; ++i) world.Step(0.1f);
    EXPECT_EQ(w.invoked, 0);
    world.Step(0.1f);
    EXPECT_EQ(w.invoked, 1);
    EXPECT_FALSE(w.IsInvoking("Ping"));

    w.InvokeRepeating("Ping", 0.1f, 0.2f);
    for (int i = 0; i < 6; ++i) world.Step(0.1f);  // at 0.1, 0.3, 0.5
    EXPECT_EQ(w.invoked, 4);
    w.CancelInvoke("Ping");
    for (int i = 0; i < 6; ++i) world.Step(0.1f);
    EXPECT_EQ(w.invoked, 4);
}

TEST(Invoke, UnknownOperationLogsOneError) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    LogCapture log;
    w.Invoke("Nope", 0.0f);
    world.Step(0.1f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Nope"));
}
