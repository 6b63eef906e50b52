#pragma once
// The enabled components of one kind in one world, for the system that serves them (the platform's
// renderer, interface, particles). A component joins when it is enabled on an active object and
// leaves when disabled or destroyed, so the platform never searches the scene.
//
// Items() is in the order a scene search would give (object creation order, then the component's
// place on its object), which is also the order things are drawn in.
#include <algorithm>
#include <vector>

#include "engine/World.h"

namespace engine {

template <class T>
class EnabledList {
public:
    explicit EnabledList(World& world) : world_(&world) {}

    void Add(T& item) {
        items_.push_back(&item);
        sorted_ = false;
    }
    void Remove(T& item) { std::erase(items_, &item); }

    const std::vector<T*>& Items() {
        if (!sorted_) {
            std::stable_sort(items_.begin(), items_.end(), [this](const T* a, const T* b) {
                return world_->CreationPlace(*a) < world_->CreationPlace(*b);
            });
            sorted_ = true;
        }
        return items_;
    }

    // The list of `world`, empty when nothing of the kind was ever enabled there.
    static const std::vector<T*>& Of(const World& world) {
        static const std::vector<T*> none;
        auto* list = world.SystemIfMade<EnabledList<T>>();
        return list ? list->Items() : none;
    }
    static void Track(T& item, bool enabled) {
        auto& list = item.world().template System<EnabledList<T>>();
        if (enabled)
            list.Add(item);
        else
            list.Remove(item);
    }

private:
    World* world_;
    std::vector<T*> items_;
    bool sorted_ = true;
};

}  // namespace engine
