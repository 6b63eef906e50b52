#pragma once
// Test tool: the space key switches to a random theme; the C key toggles a tagger between its own
// tag and another, and a sprite between the colours of two tags; a two-line help text is drawn on
// screen.
#include <string>

#include "engine/Component.h"
#include "engine/Gui.h"
#include "engine/Render.h"
#include "game/themes/ThemeTagger.h"

namespace Quorrin::LevelDesign {

class ThemeTester : public engine::Behaviour {
public:
    engine::Ref<ThemeTagger> m_ChangeTagTarget;
    std::string m_NewTag;
    // Remembered before the first frame (not a designer field).
    std::string m_TargetOriginalTag;
    // False: the next C press gives m_NewTag; true: it gives back the original tag.
    bool m_ToggleTagTarget = false;
    engine::Ref<engine::SpriteRenderer> m_ScriptAssignedColor;
    std::string m_ScriptAssignedTagA;
    std::string m_ScriptAssignedTagB;
    // False: the next press uses tag A; true: tag B.
    bool m_ToggleColorTarget = false;

    void OnFirstFrame() override;
    void OnFrame() override;
    // The immediate-mode help text; runs whenever the interface is drawn while this is enabled.
    void OnGUI();

    void OnEnabled() override;
    void OnDisabled() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    engine::Gui::DrawerId m_Drawer = 0;
};

}  // namespace Quorrin::LevelDesign
