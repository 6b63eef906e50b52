/*
 * Switches themes and toggles a tagger and a sprite from the keyboard. The tagger's starting tag
 * is recorded before the first frame, and OnFrame hands it back on alternate C presses. Each
 * target has its own flag for which side comes next, and a flag flips only while its target
 * exists. The help text is drawn separately, through a drawer registered for as long as the
 * component is enabled.
 */
#include "game/themes/ThemeTester.h"

#include "engine/Input.h"
#include "engine/Registry.h"
#include "game/themes/ThemeTagReferenceAttribute.h"
#include "game/themes/ThemesManager.h"

namespace Quorrin::LevelDesign {

namespace {
constexpr float kGuiScale = 3.5f;
}

void ThemeTester::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    v("m_ChangeTagTarget", m_ChangeTagTarget);
    ThemeTagReferenceAttribute::Field(v, "m_NewTag", m_NewTag);
    v("m_ScriptAssignedColor", m_ScriptAssignedColor);
    ThemeTagReferenceAttribute::Field(v, "m_ScriptAssignedTagA", m_ScriptAssignedTagA);
    ThemeTagReferenceAttribute::Field(v, "m_ScriptAssignedTagB", m_ScriptAssignedTagB);
}

void ThemeTester::OnEnabled() {
    // The callback holds a bare this, so OnDisabled has to remove it through the stored id.
    m_Drawer = engine::Gui::AddDrawer(*this, [this] { OnGUI(); });
}

void ThemeTester::OnDisabled() {
    engine::Gui::RemoveDrawer(m_Drawer);
    m_Drawer = 0;
}

void ThemeTester::OnFirstFrame() {
    if (m_ChangeTagTarget) m_TargetOriginalTag = m_ChangeTagTarget->m_Tag;
}

void ThemeTester::OnFrame() {
    if (engine::Input::GetKeyDown("space")) ThemesManager::ChangeTheme();
    if (!engine::Input::GetKeyDown("c")) return;
    if (m_ChangeTagTarget) {
        m_ChangeTagTarget->ChangeTag(m_ToggleTagTarget ? m_TargetOriginalTag : m_NewTag);
        m_ToggleTagTarget = !m_ToggleTagTarget;
    }
    if (m_ScriptAssignedColor) {
        m_ScriptAssignedColor->color =
            ThemesManager::GetColor(m_ToggleColorTarget ? m_ScriptAssignedTagB : m_ScriptAssignedTagA);
        m_ToggleColorTarget = !m_ToggleColorTarget;
    }
}

void ThemeTester::OnGUI() {
    engine::Gui::SetScale(kGuiScale);
    // Layout is in scaled units: a screen 1400 wide gives 1400 / 3.5 = 400.
    engine::Gui::BeginVertical(engine::Gui::ScreenSize().x / kGuiScale);
    Theme* current = ThemesManager::s_CurrentTheme();
    engine::Gui::Label("Spacebar: switch to a random theme\nCurrent theme: " +
                       (current ? current->name() : std::string()));
    engine::Gui::Label("C: change the tag/color of the top objects");
    engine::Gui::EndVertical();
    engine::Gui::ResetTransform();
}

MUNCH_REGISTER(ThemeTester);

}  // namespace Quorrin::LevelDesign
