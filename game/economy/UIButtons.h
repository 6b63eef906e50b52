#pragma once
// Opens and closes the upgrade and bag panels, and closes any given panel, for the interface's
// buttons.
#include "engine/GameObject.h"

class UIButtons : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> _upgradeToggleMenu;
    engine::Ref<engine::GameObject> _bagScroolMenu;

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_upgradeToggleMenu", _upgradeToggleMenu);
        v("_bagScroolMenu", _bagScroolMenu);
    }

    // Shows the panel when it is hidden and `status` is true, hides it when it is shown and `status`
    // is false; otherwise nothing changes.
    void SetUpgradePanel(bool status);
    void SetBagPanel(bool status);
    // Hides the given scene object.
    void CroosButton(engine::GameObject* panel);

private:
    static void SetPanel(const engine::Ref<engine::GameObject>& panel, bool status);
};
