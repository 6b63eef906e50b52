/*
 * Keeps one set of listener lists per thread and defines how GameEvent is raised and subscribed
 * to. A trigger holds a WalkGuard while it steps through a list by index; a removal in that time
 * only blanks its slot, and the last guard to end closes the gaps. The lists hold plain pointers
 * and own nothing, so a listener must be removed before it is destroyed.
 */
#include "game/flow/GameEvents.h"

#include <algorithm>

namespace ZPEngine::Scripts::Managers::Helpers {
namespace {
// Per thread, as the listener lists: worlds on other threads raise their own events.
thread_local int g_walks = 0;
thread_local bool g_gaps = false;
}  // namespace

std::unordered_map<std::type_index, std::vector<EventListenerBase*>>& EventManager::_subscribersList() {
    thread_local std::unordered_map<std::type_index, std::vector<EventListenerBase*>> list;
    return list;
}

bool EventManager::SubscriptionExists(std::type_index type, EventListenerBase* receiver) {
    auto& subscribers = _subscribersList();
    auto it = subscribers.find(type);
    return it != subscribers.end() &&
           std::find(it->second.begin(), it->second.end(), receiver) != it->second.end();
}

void EventManager::Remove(std::type_index type, EventListenerBase* receiver) {
    auto& subscribers = _subscribersList();
    auto it = subscribers.find(type);
    if (it == subscribers.end()) return;  // never subscribed: nothing to do
    auto pos = std::find(it->second.begin(), it->second.end(), receiver);
    if (pos == it->second.end()) return;
    // Erasing during a walk would shift the later listeners: with A, B, C and A removing itself at
    // index 0, B would move to 0 and the walk would go on to C.
    if (g_walks > 0) {
        *pos = nullptr;
        g_gaps = true;
    } else {
        it->second.erase(pos);
    }
}

size_t EventManager::ListenerCount(std::type_index type) {
    auto& subscribers = _subscribersList();
    auto it = subscribers.find(type);
    if (it == subscribers.end()) return 0;
    return static_cast<size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](auto* l) { return l != nullptr; }));
}

EventManager::WalkGuard::WalkGuard() {
    ++g_walks;
}

EventManager::WalkGuard::~WalkGuard() {
    // Triggers can nest, so the count may go 2, 1, 0; only at 0 is no loop still indexing into a
    // list.
    if (--g_walks == 0 && g_gaps) {
        for (auto& [type, list] : _subscribersList()) std::erase(list, nullptr);
        g_gaps = false;
    }
}

}  // namespace ZPEngine::Scripts::Managers::Helpers

namespace ZPEngine::Scripts::Managers {

thread_local GameEvent GameEvent::e;

void GameEvent::Trigger(std::string newName) {
    // TriggerEvent takes the event by value, so a listener that triggers again overwrites e
    // without changing what the outer walk still hands out.
    e.EventName = std::move(newName);
    Helpers::EventManager::TriggerEvent<GameEvent>(e);
}

}  // namespace ZPEngine::Scripts::Managers

namespace ZPEngine::Scripts::Tools {

void GameEventListener::OnEnabled() {
    Managers::Helpers::EventRegister::EventStartListening<Managers::GameEvent>(this);
}

void GameEventListener::OnDisabled() {
    Managers::Helpers::EventRegister::EventStopListening<Managers::GameEvent>(this);
}

}  // namespace ZPEngine::Scripts::Tools
