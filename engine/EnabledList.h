#pragma once
// The enabled components of one kind in one world, for the system that serves them (the platform's
// renderer, interface, particles). A component joins when it is enabled on an active object and
// leaves when disabled or destroyed, so the platform never searches the scene.
//
// Items() is in the order a scene search would give (object creation order, then the component's
// place on its object), which is also the order things are drawn in.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/World.h"

namespace engine {

template <class T>
class EnabledList {
public:
    explicit EnabledList(World& world) : world_(&world) {}

    void Add(T& item) {
        // Most joiners are new objects, which come last: the list stays in order without a sort.
        if (sorted_ && !items_.empty() &&
            !(world_->CreationPlace(*items_.back()) < world_->CreationPlace(item)))
            sorted_ = false;
        items_.push_back(&item);
    }
    // A leaver leaves a null, closed up in one pass when the list is next read: pop-ups come and go
    // by the dozen each frame among thousands, and shifting the list at each would cost the most.
    // Searched from both ends and onwards from the last leaver at once: what goes soonest was made
    // last, or (short-lived things all alike, behind long-lived ones) right after the last to go.
    void Remove(T& item) {
        const size_t n = items_.size();
        size_t lo = head_, hi = n, next = std::min(hint_, n);
        size_t at = SIZE_MAX;
        while (lo < hi) {
            if (items_[lo] == &item) {
                at = lo;
                break;
            }
            if (items_[--hi] == &item) {
                at = hi;
                break;
            }
            ++lo;
            if (next < hi && items_[next] == &item) {
                at = next;
                break;
            }
            ++next;
        }
        if (at == SIZE_MAX) return;
        items_[at] = nullptr;
        ++holes_;
        hint_ = at;
        while (head_ < items_.size() && !items_[head_]) ++head_;
        while (!items_.empty() && !items_.back()) {
            items_.pop_back();
            --holes_;
        }
        head_ = std::min(head_, items_.size());
        if (holes_ > 32 && holes_ * 2 > items_.size()) CloseHoles();
    }

    const std::vector<T*>& Items() {
        if (holes_) CloseHoles();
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
    void CloseHoles() {
        std::erase(items_, nullptr);
        holes_ = 0;
        head_ = 0;
        hint_ = 0;
    }
    std::vector<T*> items_;
    size_t holes_ = 0;
    size_t head_ = 0;  // everything before it is a hole: the oldest leave first
    size_t hint_ = 0;  // where the last leaver was
    bool sorted_ = true;
};

}  // namespace engine
