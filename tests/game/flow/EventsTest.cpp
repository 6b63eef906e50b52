/*
 * Checks how events reach their listeners, first with a small event of its own and then with the
 * game's named events. Listeners are registered by event type and called when an event of that
 * type is triggered. The registrations are shared by all tests in the process, so each test
 * removes what it added, and two of them end by checking that the count is back to zero.
 */
#include <gtest/gtest.h>

#include "engine/Registry.h"
#include "engine/World.h"
#include "game/flow/GameEvents.h"

using namespace engine;
using namespace ZPEngine::Scripts::Managers;
using namespace ZPEngine::Scripts::Managers::Helpers;
using ZPEngine::Scripts::Tools::GameEventListener;

namespace {

struct Ping {
    int n;
};

struct PingListener : IEventListener<Ping> {
    std::vector<int> seen;
    void OnGameEvent(Ping p) override { seen.push_back(p.n); }
};

// A component that never subscribes itself in the code here; it gets its events through
// GameEventListener, whose subscription follows the enabled state.
class NameCollector : public GameEventListener {
public:
    std::vector<std::string> names;
    void OnGameEvent(GameEvent e) override { names.push_back(e.EventName); }
};
MUNCH_REGISTER(NameCollector);

}  // namespace

TEST(EventBus, TriggerWithoutSubscribersDoesNothing) {
    // A type local to this test, so no other code can have subscribed to it.
    struct Never {};
    EventManager::TriggerEvent(Never{});
    EXPECT_EQ(EventManager::ListenerCount(typeid(Never)), 0u);
}

TEST(EventBus, ListenerSubscribedTwiceIsCalledOnce) {
    PingListener l;
    EventRegister::EventStartListening<Ping>(&l);
    EventRegister::EventStartListening<Ping>(&l);
    EventManager::TriggerEvent(Ping{7});
    EXPECT_EQ(l.seen, std::vector<int>{7});
    EventRegister::EventStopListening<Ping>(&l);
    EventManager::TriggerEvent(Ping{8});
    EXPECT_EQ(l.seen, std::vector<int>{7});
    EventRegister::EventStopListening<Ping>(&l);  // not subscribed any more: harmless
}

TEST(EventBus, ListenerAddedDuringTheWalkIsCalledInTheSameWalkAndRemovalSkipsNobody) {
    struct Adder : IEventListener<Ping> {
        IEventListener<Ping>* toAdd = nullptr;
        IEventListener<Ping>* toRemove = nullptr;
        int calls = 0;
        void OnGameEvent(Ping) override {
            ++calls;
            if (toAdd) EventManager::AddListener<Ping>(toAdd);
            if (toRemove) EventManager::RemoveListener<Ping>(toRemove);
            // Cleared after the first call, so a later event would not add or remove anything
            // again.
            toAdd = toRemove = nullptr;
        }
    };
    Adder first;
    PingListener removed, kept, late;
    first.toAdd = &late;
    first.toRemove = &removed;
    EventManager::AddListener<Ping>(&first);
    EventManager::AddListener<Ping>(&removed);
    EventManager::AddListener<Ping>(&kept);
    // The walk starts with first, removed, kept. During its call, first appends late and takes out
    // removed, leaving first, kept, late. Both kept and late must still get the 1, although kept
    // has moved up one place.
    EventManager::TriggerEvent(Ping{1});
    EXPECT_TRUE(removed.seen.empty());
    EXPECT_EQ(kept.seen, std::vector<int>{1});
    EXPECT_EQ(late.seen, std::vector<int>{1});
    EventManager::RemoveListener<Ping>(&first);
    EventManager::RemoveListener<Ping>(&kept);
    EventManager::RemoveListener<Ping>(&late);
    EXPECT_EQ(EventManager::ListenerCount(typeid(Ping)), 0u);
}

TEST(EventBus, GameEventTriggerPassesEachNameAndListenersFollowEnabling) {
    World world;
    GameObject& o = world.CreateObject("listener");
    auto& c = o.AddComponent<NameCollector>();
    GameEvent::Trigger("first");
    GameEvent::Trigger("second");
    EXPECT_EQ(c.names, (std::vector<std::string>{"first", "second"}));
    c.SetEnabled(false);
    GameEvent::Trigger("while disabled");
    c.SetEnabled(true);
    GameEvent::Trigger("again");
    EXPECT_EQ(c.names, (std::vector<std::string>{"first", "second", "again"}));
    // Destroyed while still enabled, so destruction itself has to end the subscription.
    world.DestroyImmediate(o);
    GameEvent::Trigger("after destruction");  // must not reach the freed listener
    EXPECT_EQ(EventManager::ListenerCount(typeid(GameEvent)), 0u);
}
