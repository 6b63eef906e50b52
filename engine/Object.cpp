#include "engine/Object.h"

#include <atomic>

namespace engine {
uint64_t Object::NextId() {
    // Objects are made by worlds on several threads.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace engine
