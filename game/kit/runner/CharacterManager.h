#pragma once
// Lists the selectable characters and remembers the chosen one in the preference store.
#include <string>
#include <vector>

#include "game/flow/PersistentSingleton.h"
#include "game/kit/runner/Character.h"

namespace ZPEngine::Scripts::Managers {

class CharacterManager : public Tools::PersistentSingleton<CharacterManager> {
public:
    static constexpr const char* PpkCharacter = "CURRENT_CHARACTER";

    std::vector<engine::Ref<Characters::Character>> Characters;

    void Fields(engine::FieldVisitor& v) override { v("Characters", Characters); }

    // The stored name, or the first character's name when nothing is stored.
    std::string CurrentCharacterName() const;
    // Stores the name and saves the preference store at once.
    void SetCurrentCharacterName(const std::string& name);
    // The first character of that name, or nullptr.
    Characters::Character* CurrentCharacter() const;
};

}  // namespace ZPEngine::Scripts::Managers
