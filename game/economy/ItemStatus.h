#pragma once
// The state of a food shop entry.
#include <string>
#include <vector>

#include "engine/Fields.h"

enum class ItemStatus { Locked = 0, Purchasable = 1, Purchased = 2, Activated = 3 };

namespace engine {
template <>
struct EnumNames<ItemStatus> {
    static const std::vector<std::string>* Get();
};
}  // namespace engine

// "Locked", "Purchasable", ...; the number for a value outside the four.
std::string ItemStatusName(ItemStatus status);
