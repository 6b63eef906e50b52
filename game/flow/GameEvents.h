#pragma once
// A small typed event bus: listeners subscribe per event type; triggering a value calls every
// listener of that (static) type, in subscription order.
#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"

namespace ZPEngine::Scripts::Managers::Helpers {

// Marker base of every listener.
class EventListenerBase {
public:
    virtual ~EventListenerBase() = default;
};

template <class T>
class IEventListener : public EventListenerBase {
public:
    virtual void OnGameEvent(T eventType) = 0;
};

class EventManager {
public:
    static constexpr bool _requireListener = false;
    static constexpr bool _throwExceptions = false;

    template <class T>
    static void AddListener(IEventListener<T>* listener) {
        EventListenerBase* base = listener;
        auto& list = _subscribersList()[std::type_index(typeid(T))];
        if (SubscriptionExists(typeid(T), base)) return;
        list.push_back(base);
    }

    template <class T>
    static void RemoveListener(IEventListener<T>* listener) {
        Remove(typeid(T), listener);
    }

    template <class T>
    static void TriggerEvent(T newEvent) {
        auto& subscribers = _subscribersList();
        auto it = subscribers.find(std::type_index(typeid(T)));
        if (it == subscribers.end()) return;
        WalkGuard guard;
        // Re-read the list each step: a listener added during the walk is called in the same walk.
        for (size_t i = 0; i < it->second.size(); ++i) {
            EventListenerBase* listener = it->second[i];
            if (listener) static_cast<IEventListener<T>*>(listener)->OnGameEvent(newEvent);
        }
    }

    // Listeners subscribed to a type (for tests and tools).
    static size_t ListenerCount(std::type_index type);

private:
    static std::unordered_map<std::type_index, std::vector<EventListenerBase*>>& _subscribersList();
    static bool SubscriptionExists(std::type_index type, EventListenerBase* receiver);
    static void Remove(std::type_index type, EventListenerBase* receiver);
    // Removals during a walk leave a gap that is closed once every walk has ended, so that no
    // listener is skipped and a removed listener is not called later in the same walk.
    struct WalkGuard {
        WalkGuard();
        ~WalkGuard();
    };
};

struct EventRegister {
    template <class T>
    using Delegate = std::function<void(T eventType)>;

    template <class T>
    static void EventStartListening(IEventListener<T>* caller) {
        EventManager::AddListener<T>(caller);
    }
    template <class T>
    static void EventStopListening(IEventListener<T>* caller) {
        EventManager::RemoveListener<T>(caller);
    }
};

}  // namespace ZPEngine::Scripts::Managers::Helpers

namespace ZPEngine::Scripts::Managers {

struct GameEvent {
    std::string EventName;
    GameEvent() = default;
    explicit GameEvent(std::string newName) : EventName(std::move(newName)) {}

    static thread_local GameEvent e;
    static void Trigger(std::string newName);
};

}  // namespace ZPEngine::Scripts::Managers

namespace ZPEngine::Scripts::Tools {

// Subscribed to GameEvent while enabled.
class GameEventListener : public engine::Behaviour,
                          public Managers::Helpers::IEventListener<Managers::GameEvent> {
public:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnGameEvent(Managers::GameEvent eventType) override = 0;
};

}  // namespace ZPEngine::Scripts::Tools
