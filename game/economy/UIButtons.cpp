/*
 * Switches interface panels on and off, passing over a panel that is not set.
 */
#include "game/economy/UIButtons.h"

#include "engine/Registry.h"

// Looks at the panel's own switch, not at whether it can be seen: under a hidden parent, a panel
// switched on still counts as open and is not switched again.
void UIButtons::SetPanel(const engine::Ref<engine::GameObject>& panel, bool status) {
    if (!panel) return;
    if (!panel->activeSelf() && status)
        panel->SetActive(true);
    else if (panel->activeSelf() && !status)
        panel->SetActive(false);
}

void UIButtons::SetUpgradePanel(bool status) {
    SetPanel(_upgradeToggleMenu, status);
}

void UIButtons::SetBagPanel(bool status) {
    SetPanel(_bagScroolMenu, status);
}

void UIButtons::CroosButton(engine::GameObject* panel) {
    if (panel) panel->SetActive(false);
}

MUNCH_REGISTER(UIButtons, ops.Add("SetUpgradePanel", &UIButtons::SetUpgradePanel);
               ops.Add("SetBagPanel", &UIButtons::SetBagPanel);
               ops.Add("CroosButton", &UIButtons::CroosButton));
