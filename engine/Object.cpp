#include "engine/Object.h"

namespace engine {
uint64_t Object::NextId() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace engine
