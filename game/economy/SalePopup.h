#pragma once
// Shows what a sale made: a "+" pop-up of the money, copied from the hub's pop-up template and
// placed at this object's spot. It watches the ledger instead of the sell button, so a press that
// the ledger refuses (the lock after a sale) shows nothing.
#include "engine/Component.h"
#include "engine/Math.h"

class EnhancementsController;

class SalePopup : public engine::Behaviour {
public:
    engine::Ref<EnhancementsController> _ledger;
    engine::Vector3 _offset;  // local position of the pop-up under this object

    void Fields(engine::FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnLateFrame() override;

private:
    float _lastWeight = 0;
    float _lastMoney = 0;
};
