/*
 * Turns a food's state into its name by using the enumerator's value as an index, so the names
 * must stay in the enum's order.
 */
#include "game/economy/ItemStatus.h"

const std::vector<std::string>* engine::EnumNames<ItemStatus>::Get() {
    static const std::vector<std::string> names{"Locked", "Purchasable", "Purchased", "Activated"};
    return &names;
}

std::string ItemStatusName(ItemStatus status) {
    const auto& names = *engine::EnumNames<ItemStatus>::Get();
    // A negative value wraps to a huge index, so the one comparison below catches both ends.
    auto index = static_cast<size_t>(status);
    return index < names.size() ? names[index] : std::to_string(static_cast<int>(status));
}
