/*
 * Select asks the named character to unlock and stores its name through the manager only if that
 * succeeds. It then ends in ShowCurrent, which reads the stored choice back and switches the
 * listed objects on or off. Nothing is cached here; the stored name is the only link between the
 * two steps.
 */
#include "game/kit/runner/CharacterSelector.h"

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "game/kit/runner/Character.h"
#include "game/kit/runner/CharacterManager.h"

using ZPEngine::Scripts::Managers::CharacterManager;

namespace ZPEngine::Scripts::Characters {

void CharacterSelector::Select(const std::string& name) {
    CharacterManager* manager = CharacterManager::Instance();
    for (auto& c : manager->Characters)
        if (c && c->CharacterName == name) {
            // A refused unlock leaves the stored name alone, so the earlier choice stays on show.
            if (c->Unlock()) manager->SetCurrentCharacterName(name);
            break;
        }
    ShowCurrent();
}

void CharacterSelector::ShowCurrent() {
    CharacterManager* manager = CharacterManager::Instance();
    Character* current = manager->CurrentCharacter();
    // A stored name that matches nobody (a character since removed) shows the first one.
    if (!current && !manager->Characters.empty()) current = manager->Characters[0].get();
    // Compares pointers, not names, so of two characters sharing a name only one is shown.
    for (auto& c : manager->Characters)
        if (c) c->gameObject().SetActive(c.get() == current);
}

MUNCH_REGISTER(CharacterSelector, ops.Add("Select", &CharacterSelector::Select);
               ops.Add("ShowCurrent", &CharacterSelector::ShowCurrent));

}  // namespace ZPEngine::Scripts::Characters
