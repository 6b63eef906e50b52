#pragma once
// Scene glue for a loadout's character buttons: picks a character by name when it is unlocked or
// can be unlocked, remembers it through the character manager, and shows only the chosen one.
#include <string>

#include "engine/Component.h"

namespace ZPEngine::Scripts::Characters {

class CharacterSelector : public engine::Behaviour {
public:
    // The chosen character's name afterwards; a locked one that cannot be afforded is not chosen.
    void Select(const std::string& name);
    // Shows the chosen character and hides the others of the character manager's list.
    void ShowCurrent();

    void OnFirstFrame() override { ShowCurrent(); }
};

}  // namespace ZPEngine::Scripts::Characters
