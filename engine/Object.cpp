#include "engine/Object.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace engine {

namespace {

// Freed object memory, per thread, in lists by size (steps of 16 bytes). A pop-up's dozen objects
// freed at the end of one frame are the memory of the next frame's pop-ups. Each list keeps at most
// a bounded amount; beyond it, and for large objects, memory goes back to the heap. Under the
// address sanitizer everything goes to the heap, so a use after destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

constexpr size_t kStep = 16, kLargest = 1024, kClasses = kLargest / kStep;
constexpr size_t kKeptBytes = size_t{1} << 20;  // per size class and thread

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays usable while the thread's other thread-locals are torn
// down: objects freed after that (by a world owned by a thread-local) go to the heap.
struct Pool {
    FreeBlock* lists[kClasses];
    size_t kept[kClasses];
    bool started;
    bool closed;
};
constinit thread_local Pool pool{};

size_t ClassOf(size_t size) {
    return (size + kStep - 1) / kStep - 1;
}

struct PoolCloser {
    ~PoolCloser() {
        pool.closed = true;
        for (size_t c = 0; c < kClasses; ++c)
            while (FreeBlock* b = pool.lists[c]) {
                pool.lists[c] = b->next;
                ::operator delete(b, (c + 1) * kStep);
            }
    }
};

}  // namespace

// Every block of a pooled size is asked of the heap and given back to it at its rounded size,
// whichever thread or state of the pool it meets, so the sizes always match.
void* Object::operator new(size_t size) {
    if (!kPooling || size > kLargest || size == 0) return ::operator new(size);
    const size_t c = ClassOf(size);
    if (pool.closed) return ::operator new((c + 1) * kStep);
    if (FreeBlock* b = pool.lists[c]) {
        pool.lists[c] = b->next;
        pool.kept[c] -= (c + 1) * kStep;
        return b;
    }
    if (!pool.started) {
        thread_local PoolCloser closer;  // frees what is kept when the thread ends
        pool.started = true;
    }
    return ::operator new((c + 1) * kStep);
}

void Object::operator delete(void* p, size_t size) noexcept {
    if (!p) return;
    if (!kPooling || size > kLargest || size == 0) return ::operator delete(p, size);
    const size_t c = ClassOf(size), bytes = (c + 1) * kStep;
    // A block made on another thread has the same rounded size, so it can join this one's list.
    if (pool.closed || !pool.started || pool.kept[c] + bytes > kKeptBytes) return ::operator delete(p, bytes);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.lists[c];
    pool.lists[c] = b;
    pool.kept[c] += bytes;
}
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
