#pragma once
// One food of the shop, filled in by designers. The shop's views share the shop's record, so a state
// change through a view is a change of the shop's entry.
#include <string>

#include "engine/Fields.h"
#include "engine/Render.h"
#include "game/economy/ItemStatus.h"

struct ShopItem {
    std::string Id;
    std::string Name;
    float Price = 0;
    float MultiplyValue = 0;
    engine::SpriteRef Sprite;
    int Order = 0;
    ItemStatus Status = ItemStatus::Locked;

    void Fields(engine::FieldVisitor& v) {
        v("Id", Id);
        v("Name", Name);
        v("Price", Price);
        v("MultiplyValue", MultiplyValue);
        v("Sprite", Sprite);
        v("Order", Order);
        v("Status", Status);
    }
};
