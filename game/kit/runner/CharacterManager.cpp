/*
 * Keeps the selected character as a name in the preferences and resolves it against the Characters
 * list on request. Nothing is cached, so a new selection counts from the next call.
 */
#include "game/kit/runner/CharacterManager.h"

#include "engine/Preferences.h"
#include "engine/Registry.h"

namespace ZPEngine::Scripts::Managers {

std::string CharacterManager::CurrentCharacterName() const {
    // Used while no choice is stored: the first character's name, or an empty string without one.
    std::string fallback =
        !Characters.empty() && Characters[0] ? Characters[0]->CharacterName : std::string();
    return engine::Preferences::GetString(PpkCharacter, fallback);
}

void CharacterManager::SetCurrentCharacterName(const std::string& name) {
    engine::Preferences::SetString(PpkCharacter, name);
    engine::Preferences::Save();
}

// Returns null when no listed character has the stored name. The comparison is case-sensitive, and
// Character upper-cases its names at creation.
Characters::Character* CharacterManager::CurrentCharacter() const {
    std::string name = CurrentCharacterName();
    for (auto& c : Characters)
        if (c && c->CharacterName == name) return c.get();
    return nullptr;
}

MUNCH_REGISTER(CharacterManager,
               ops.Add("SetCurrentCharacterName", &CharacterManager::SetCurrentCharacterName));

}  // namespace ZPEngine::Scripts::Managers
