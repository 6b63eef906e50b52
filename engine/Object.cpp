#include "engine/Object.h"

#include <atomic>

namespace engine {
uint64_t Object::NextId() {
    // Objects are made by worlds on several threads, balls and pop-ups many times a second: each
    // thread takes a block of ids at a time, so they do not all write one counter at every object.
    constexpr uint64_t kBlock = 4096;
    static std::atomic<uint64_t> next{1};
    thread_local uint64_t id = 0, end = 0;
    if (id == end) {
        id = next.fetch_add(kBlock, std::memory_order_relaxed);
        end = id + kBlock;
    }
    return id++;
}
}  // namespace engine
