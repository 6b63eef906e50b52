#pragma once
// Ways of choosing between several pools of a spawner. Named for scenes; nothing chooses by them.
#include <string>
#include <vector>

#include "engine/Fields.h"

namespace ZPEngine::Scripts::Pooling {

enum class PoolingMethod {
    OriginalOrder = 0,
    OriginalOrderSequential = 1,
    RandomBetweenObjects = 2,
    RandomPoolSizeBased = 3
};

}  // namespace ZPEngine::Scripts::Pooling

template <>
struct engine::EnumNames<ZPEngine::Scripts::Pooling::PoolingMethod> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"OriginalOrder", "OriginalOrderSequential",
                                                    "RandomBetweenObjects", "RandomPoolSizeBased"};
        return &names;
    }
};
