#include "engine/Object.h"

#include <atomic>
#include <new>

namespace engine {

namespace {

// Sizes in steps of 16 up to 1 KiB (every object and component the engine and game define); larger
// ones go straight to the general allocator. Blocks are never handed back while their thread
// runs; what is left on the lists goes back when it ends.
constexpr std::size_t kStep = 16, kSizes = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Plain thread-locals, valid for the thread's whole life: an object freed after the thread's
// lists were handed back (a static destroyed at exit) goes straight back as well.
thread_local FreeBlock* freeLists[kSizes] = {};
thread_local bool listsArmed = false, listsGone = false;

struct ListsRelease {
    bool made = false;
    ~ListsRelease() {
        listsGone = true;
        for (FreeBlock*& head : freeLists)
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};
thread_local ListsRelease listsRelease;

#if defined(__SANITIZE_ADDRESS__)
// Under the address checker every object is its own allocation, so a use after free is still caught.
constexpr bool kKeepFreed = false;
#else
constexpr bool kKeepFreed = true;
#endif

}  // namespace

void* Object::operator new(std::size_t size) {
    const std::size_t index = (size + kStep - 1) / kStep;
    if (!kKeepFreed || index >= kSizes) return ::operator new(size);
    if (FreeBlock* block = freeLists[index]) {
        freeLists[index] = block->next;
        // The list's blocks have gone cold since they were freed: the next one is asked for now,
        // so that taking it does not wait.
        __builtin_prefetch(block->next);
        return block;
    }
    return ::operator new(kStep* index);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t index = (size + kStep - 1) / kStep;
    if (!kKeepFreed || index >= kSizes || listsGone) {
        ::operator delete(p);
        return;
    }
    if (!listsArmed) {
        listsArmed = true;
        listsRelease.made = true;  // made now, so that it runs at the thread's end
    }
    auto* block = static_cast<FreeBlock*>(p);
    block->next = freeLists[index];
    freeLists[index] = block;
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
