#include "engine/Layers.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace engine::Layers {
namespace {
// The layer numbers are the process's (scenes loaded by worlds on several threads define them, and
// game code may keep a number). Names are only ever added, so readers look them up without the lock:
// a slot is written before the count that shows it is published, and never written again. Trigger
// callbacks on every world's thread ask for a layer by name, so a lock here is shared by them all.
constexpr size_t kMaxLayers = 32;
struct Table {
    std::array<std::string, kMaxLayers> names{"Default"};
    std::atomic<size_t> count{1};
    std::mutex adding;
};

Table& TheTable() {
    static Table table;
    return table;
}

int Find(const Table& t, std::string_view name, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (t.names[i] == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

int NameToLayer(std::string_view name) {
    const Table& t = TheTable();
    return Find(t, name, t.count.load(std::memory_order_acquire));
}

int Define(std::string_view name) {
    Table& t = TheTable();
    std::lock_guard lock(t.adding);
    const size_t count = t.count.load(std::memory_order_relaxed);
    if (int existing = Find(t, name, count); existing >= 0) return existing;
    if (count >= kMaxLayers) throw std::runtime_error("too many layers (at most 32)");
    t.names[count] = std::string(name);
    t.count.store(count + 1, std::memory_order_release);
    return static_cast<int>(count);
}

std::string LayerToName(int layer) {
    const Table& t = TheTable();
    const size_t count = t.count.load(std::memory_order_acquire);
    return layer >= 0 && static_cast<size_t>(layer) < count ? t.names[static_cast<size_t>(layer)] : "";
}

}  // namespace engine::Layers
