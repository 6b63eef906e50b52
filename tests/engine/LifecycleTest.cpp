/*
 * Drives small behaviours through a World and checks which callbacks run, in what order, and when
 * references start to test null. Recorder components append "tag:callback" to the shared g_calls,
 * which is compared with an exact list after a Step or a change of state. Tests often clear that
 * list midway to drop the set-up calls. A fixed delta equal to the step length makes one physics
 * step due in the frame, and a fixed delta of zero keeps physics out of the expected lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"

using namespace engine;

namespace {

// One list for all objects, so that the order between objects can be checked as well as the order
// within one. Being global, it can still be read after a world is gone, which the teardown test at
// the end needs.
std::vector<std::string> g_calls;

// AddComponent runs creation and enabling before it returns, so a tag assigned to its result shows
// only from the next callback on. With tag = "new" the list reads r:create, r:enabled, then
// new:first.
class Recorder : public Behaviour {
public:
    std::string tag = "r";
    void OnCreate() override { g_calls.push_back(tag + ":create"); }
    void OnEnabled() override { g_calls.push_back(tag + ":enabled"); }
    void OnDisabled() override { g_calls.push_back(tag + ":disabled"); }
    void OnFirstFrame() override { g_calls.push_back(tag + ":first"); }
    void OnFrame() override { g_calls.push_back(tag + ":frame"); }
    void OnLateFrame() override { g_calls.push_back(tag + ":late"); }
    void OnPhysicsStep() override { g_calls.push_back(tag + ":physics"); }
    void OnDestroyed() override { g_calls.push_back(tag + ":destroyed"); }
    void Fields(FieldVisitor& v) override { v("tag", tag); }
};
MUNCH_REGISTER(Recorder);

// Only creation and first-frame work: it must not be called every frame.
class Quiet : public Behaviour {
public:
    int firsts = 0;
    void OnFirstFrame() override { ++firsts; }
};
MUNCH_REGISTER(Quiet);

struct LifecycleTest : ::testing::Test {
    // The world of the previous test is destroyed after that test's body, and its recorders may
    // still add lines then. Clearing here keeps them out of the next test.
    void SetUp() override { g_calls.clear(); }
    World world;
};

}  // namespace

TEST_F(LifecycleTest, WholeLifeOfOneObjectInOrder) {
    world.SetFixedDeltaTime(0.02f);
    GameObject& o = world.CreateObject("o");
    o.AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:create", "r:enabled"}));

    g_calls.clear();
    world.Step(0.02f);  // the start pass comes before the frame's physics step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:first", "r:physics", "r:frame", "r:late"}));

    g_calls.clear();
    // The same frame again, without the first-frame call: that one is spent.
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:physics", "r:frame", "r:late"}));

    g_calls.clear();
    world.Destroy(o);
    EXPECT_TRUE(g_calls.empty()) << "destruction waits for the end of the frame";
    // 0.01 is half of the fixed step of 0.02. The object still gets its frame and late calls in
    // the frame it was marked in, and goes after them.
    world.Step(0.01f);  // no physics step due this time
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:frame", "r:late", "r:disabled", "r:destroyed"}));
}

TEST_F(LifecycleTest, CreatedInactiveRunsCreationOnFirstActivation) {
    GameObject& parent = world.CreateObject("parent");
    parent.SetActive(false);
    // The child's own flag is on, but its parent is already inactive, so adding the component
    // calls nothing yet, not even creation.
    GameObject& child = world.CreateObject("child", &parent.transform());
    child.AddComponent<Recorder>();
    EXPECT_TRUE(g_calls.empty());
    world.Step(0.016f);
    EXPECT_TRUE(g_calls.empty());
    parent.SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:create", "r:enabled"}));
    g_calls.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:disabled", "r:enabled"})) << "creation runs once";
}

TEST_F(LifecycleTest, DisabledBehaviourIsCreatedButNotEnabledNorCalled) {
    GameObject& o = world.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    // Creation and enabling have already run inside AddComponent, and this call adds the
    // disabling; the clear below drops all three. The first-frame call is still owed, and it stays
    // owed through the step until the behaviour is enabled again.
    r.SetEnabled(false);
    g_calls.clear();
    world.Step(0.016f);
    EXPECT_TRUE(g_calls.empty());
    r.SetEnabled(true);
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:enabled", "r:first", "r:physics", "r:frame", "r:late"}));
}

TEST_F(LifecycleTest, FirstFrameRunsForBehavioursWithoutFrameWorkAndOnlyOnce) {
    GameObject& o = world.CreateObject("o");
    auto& q = o.AddComponent<Quiet>();
    for (int i = 0; i < 5; ++i) world.Step(0.016f);
    EXPECT_EQ(q.firsts, 1);
    // Switching off and on does not bring the first-frame call back; it belongs to the component's
    // life, not to each enabling.
    q.SetEnabled(false);
    q.SetEnabled(true);
    world.Step(0.016f);
    EXPECT_EQ(q.firsts, 1);
}

TEST_F(LifecycleTest, DestroyedTargetTestsNullAndDestroyedChildrenToo) {
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent.transform());
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Recorder> rec(child.AddComponent<Recorder>());
    Ref<Transform> t(child.transform());
    // Only the parent is named, yet the child, its recorder and its transform must go with it. The
    // references are taken beforehand, so this checks that existing ones turn null.
    world.Destroy(parent);
    EXPECT_TRUE(parentRef && childRef && rec) << "still alive until the end of the frame";
    world.Step(0.016f);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(rec);
    EXPECT_FALSE(t);
    EXPECT_TRUE(rec == nullptr);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

// Asks, as it goes, whether it and its object still count as alive.
class LastLook : public Behaviour {
public:
    // Static because the component is gone by the time the test reads it. -1 means the destructor
    // has not run, which keeps that apart from 0, both references null.
    static inline int alive = -1;
    ~LastLook() override {
        // Adds up two yes-or-no answers: 0 when both references test null, 1 or 2 when something
        // still counts as alive.
        alive = static_cast<bool>(Ref<GameObject>(&gameObject())) + static_cast<bool>(Ref<LastLook>(this));
    }
};
MUNCH_REGISTER(LastLook);

TEST_F(LifecycleTest, AReferenceFirstTakenWhileAnObjectGoesTestsNull) {
    GameObject& o = world.CreateObject("o");
    // No reference to the object or the component is taken before the destructor takes its own, so
    // being null cannot depend on a reference that existed earlier.
    o.AddComponent<LastLook>();
    LastLook::alive = -1;
    world.Destroy(o);
    world.Step(0.016f);
    EXPECT_EQ(LastLook::alive, 0);
}

TEST_F(LifecycleTest, DestroyImmediateAndComponentDestroy) {
    GameObject& o = world.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    Ref<Recorder> ref(r);
    // Destroying one component also waits for the end of the frame, and the object stays without
    // it. DestroyImmediate below needs no step: the reference is null as soon as it returns.
    world.Destroy(r);
    world.Step(0.016f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    Ref<GameObject> obj(o);
    world.DestroyImmediate(o);
    EXPECT_FALSE(obj);
}

TEST_F(LifecycleTest, DelayedDestroyHappensAtTheDueFrame) {
    GameObject& o = world.CreateObject("o");
    Ref<GameObject> ref(o);
    world.Destroy(o, 0.5f);
    // 29 steps of 1/60 make about 0.483 seconds, short of the 0.5 asked for. The thirtieth reaches
    // it, and the object goes within that same step.
    for (int i = 0; i < 29; ++i) world.Step(1.0f / 60.0f);
    EXPECT_TRUE(ref);
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, BehaviourCreatedDuringFrameStartsNextFrame) {
    struct Spawner : Behaviour {
        bool done = false;
        void OnFrame() override {
            if (done) return;
            // Set so that the second step does not spawn another recorder, whose lines would mix
            // with those of the first.
            done = true;
            gameObject().world().CreateObject("late").AddComponent<Recorder>().tag = "new";
        }
    };
    world.SetFixedDeltaTime(0.0f);
    world.CreateObject("s").AddComponent<Spawner>();
    world.Step(0.016f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:create", "r:enabled"}))
        << "created and enabled at once; no frame or late callback before its first frame";
    g_calls.clear();
    world.Step(0.016f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"new:first", "new:frame", "new:late"}));
}

// The start pass: every pending first-frame step of the frame runs before any physics or
// every-frame step, in creation order, whatever the enabling order.
TEST_F(LifecycleTest, StartPassRunsEveryPendingFirstFrameStepBeforeAnyFrameWork) {
    struct Peer : Recorder {
        Ref<Behaviour> other;
        bool otherStartedAtFirstFrame = false;
        void OnFrame() override {
            // A full frame of three recorders writes twelve lines, so the limit keeps the answer
            // to the first frame. When a's frame call comes, six lines are there: three
            // first-frame and three physics calls.
            if (g_calls.size() < 12) otherStartedAtFirstFrame = other && other->HasStarted();
            Recorder::OnFrame();
        }
    };
    world.SetFixedDeltaTime(0.02f);
    auto& a = world.CreateObject("a").AddComponent<Peer>();
    a.tag = "a";
    auto& b = world.CreateObject("b").AddComponent<Recorder>();
    b.tag = "b";
    auto& c = world.CreateObject("c").AddComponent<Recorder>();
    c.tag = "c";
    // Enabling again moves b behind c for physics, frame and late work, giving a, c, b. The start
    // pass goes by creation and gives a, b, c. The expected list below shows both orders side by
    // side.
    b.SetEnabled(false);  // enabled after c: it still starts before c
    b.SetEnabled(true);
    a.other = &c;
    g_calls.clear();
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:first", "b:first", "c:first", "a:physics", "c:physics",
                                                 "b:physics", "a:frame", "c:frame", "b:frame", "a:late",
                                                 "c:late", "b:late"}));
    EXPECT_TRUE(a.otherStartedAtFirstFrame) << "a later component is started before an earlier one's frame";
}

TEST_F(LifecycleTest, BehaviourCreatedDuringAFirstFrameStepStartsInTheSamePass) {
    struct Maker : Recorder {
        void OnFirstFrame() override {
            // Called first so that "m:first" is recorded before the lines of the object made next.
            Recorder::OnFirstFrame();
            // The new component joins the pass that is running, behind n which was already
            // waiting, and so gets its frame and late calls in this very frame. One made during
            // OnFrame has to wait for the next frame.
            world().CreateObject("made").AddComponent<Recorder>().tag = "made";
        }
    };
    world.SetFixedDeltaTime(0.0f);
    world.CreateObject("m").AddComponent<Maker>().tag = "m";
    world.CreateObject("n").AddComponent<Recorder>().tag = "n";
    g_calls.clear();
    world.Step(0.016f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"m:first", "r:create", "r:enabled", "n:first", "made:first",
                                                 "m:frame", "n:frame", "made:frame", "m:late", "n:late",
                                                 "made:late"}));
}

TEST_F(LifecycleTest, BehaviourCreatedDuringAPhysicsStepWaitsForTheNextStartPass) {
    struct PhysicsMaker : Behaviour {
        bool done = false;
        void OnPhysicsStep() override {
            // exchange returns the old value while setting the new one, so only the first physics
            // step gets past this line.
            if (std::exchange(done, true)) return;
            world().CreateObject("made").AddComponent<Recorder>().tag = "made";
        }
    };
    world.SetFixedDeltaTime(0.02f);
    world.CreateObject("p").AddComponent<PhysicsMaker>();
    // Frame and late work still follow the physics step here, but the start pass is over, so the
    // new recorder gets neither. A behaviour is not called before its first-frame step has run.
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:create", "r:enabled"}));
    g_calls.clear();
    world.Step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"made:first", "made:physics", "made:frame", "made:late"}));
}

// Which callbacks a behaviour gets comes from what its class overrides: an override that calls the
// base first still runs every time, and a protected override counts too.
TEST_F(LifecycleTest, OverridesThatCallTheBaseStillRunEveryFrame) {
    struct CallsBase : Behaviour {
        int frames = 0, lates = 0, physics = 0;
        void OnFrame() override {
            Behaviour::OnFrame();
            ++frames;
        }
        void OnLateFrame() override {
            Behaviour::OnLateFrame();
            ++lates;
        }
        void OnPhysicsStep() override {
            Behaviour::OnPhysicsStep();
            ++physics;
        }
    };
    class Hidden : public Behaviour {
    public:
        int frames = 0;

    protected:
        void OnFrame() override { ++frames; }
    };
    // Overrides nothing itself: its callbacks must be found through the class it derives from.
    struct Inherits : CallsBase {};
    world.SetFixedDeltaTime(0.02f);
    auto& direct = world.CreateObject("d").AddComponent<CallsBase>();
    auto& inherited = world.CreateObject("i").AddComponent<Inherits>();
    auto& hidden = world.CreateObject("h").AddComponent<Hidden>();
    for (int i = 0; i < 3; ++i) world.Step(0.02f);
    EXPECT_EQ(direct.frames, 3);
    EXPECT_EQ(direct.lates, 3);
    EXPECT_EQ(direct.physics, 3);
    EXPECT_EQ(inherited.frames, 3);
    EXPECT_EQ(hidden.frames, 3);
    // Quiet does override OnFirstFrame, but that call sets no bit here. The mask covers repeated
    // work, with one bit per kind, so Hidden has just the bit at kFrame.
    EXPECT_EQ(Behaviour::CallbacksOf<Quiet>(), 0) << "no override, no list";
    EXPECT_EQ(Behaviour::CallbacksOf<Hidden>(), 1u << Behaviour::kFrame);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndInactiveChildrenStayUntouched) {
    GameObject& parent = world.CreateObject("p");
    parent.AddComponent<Recorder>().tag = "p";
    GameObject& a = world.CreateObject("a", &parent.transform());
    a.AddComponent<Recorder>().tag = "a";
    GameObject& b = world.CreateObject("b", &parent.transform());
    b.AddComponent<Recorder>().tag = "b";
    // Already disabled by this, with the line cleared below, so the parent's deactivation must not
    // disable it a second time. The parent reports before its child.
    b.SetActive(false);
    g_calls.clear();
    parent.SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p:disabled", "a:disabled"}));
    EXPECT_FALSE(a.activeInHierarchy());
    // The object's own flag is untouched by the parent; it is what decides whether the object
    // comes back when the parent does.
    EXPECT_TRUE(a.activeSelf());
}

TEST_F(LifecycleTest, ApplicationPauseAndQuitReachEnabledBehaviours) {
    struct App : Behaviour {
        // Kept per component instead of in g_calls, so that the calls to the active and the
        // inactive one can be told apart.
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto& app = world.CreateObject("a").AddComponent<App>();
    GameObject& off = world.CreateObject("off");
    auto& offApp = off.AddComponent<App>();
    off.SetActive(false);
    world.ApplicationPause(true);
    world.ApplicationPause(false);
    world.ApplicationQuit();
    EXPECT_EQ(app.seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(offApp.seen.empty());
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveAndReturnsFirstCreated) {
    GameObject& a = world.CreateObject("a");
    auto& ra = a.AddComponent<Recorder>();
    auto& rb = world.CreateObject("b").AddComponent<Recorder>();
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), &ra);
    // With a inactive the plain search moves on to b, while passing true counts inactive objects
    // and finds a again, as the first created. The plural search skips inactive objects by default
    // too.
    a.SetActive(false);
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), &rb);
    EXPECT_EQ(world.FindObjectOfType<Recorder>(true), &ra);
    EXPECT_EQ(world.FindObjectsOfType<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, ComponentLookupOnObjectParentAndChildren) {
    GameObject& root = world.CreateObject("root");
    auto& top = root.AddComponent<Quiet>();
    GameObject& mid = world.CreateObject("mid", &root.transform());
    GameObject& leaf = world.CreateObject("leaf", &mid.transform());
    auto& deep = leaf.AddComponent<Recorder>();
    // The search climbs two levels, past mid, which has no such component.
    EXPECT_EQ(leaf.GetComponentInParent<Quiet>(), &top);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &deep);
    leaf.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &deep);
    // The leaf is still inactive here: lookup by path finds it all the same, and takes the names
    // from the root down, joined by slashes.
    EXPECT_EQ(world.Find("root/mid/leaf"), &leaf);
    EXPECT_EQ(leaf.Path(), "root/mid/leaf");
}

// Without the fixture, since the world has to end inside the test body; that is why the list is
// cleared by hand.
TEST(WorldTeardown, ObjectsMadeByDestructionCallbacksAreDestroyedToo) {
    struct Maker : Behaviour {
        void OnDisabled() override {
            // Runs while the world is being torn down, so the world must still accept new objects
            // then and go on until those are gone too. If it left this one out, the last line
            // would not be its destruction.
            world().CreateObject("made during teardown").AddComponent<Recorder>().tag = "made";
        }
    };
    g_calls.clear();
    {
        World world;
        world.CreateObject("m").AddComponent<Maker>();
    }
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back(), "made:destroyed");
}
