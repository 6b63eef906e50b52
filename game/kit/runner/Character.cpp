/*
 * Ties a character's name and price to the saved unlock state and passes physics contacts on to
 * overridable hooks. The name is the key into the save record, so it is normalised at creation,
 * before lookups use it. Dying deactivates the object and then switches the game to GameOver.
 */
#include "game/kit/runner/Character.h"

#include <algorithm>
#include <cctype>

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateName.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;

namespace ZPEngine::Scripts::Characters {

void Character::OnCreate() {
    // The unsigned char parameter matters: toupper is undefined for negative char values.
    std::transform(CharacterName.begin(), CharacterName.end(), CharacterName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

bool Character::IsUnlocked() const {
    // A free character never reaches the save record.
    return Price == 0 || DataManager::Instance()->CheckPlayer(CharacterName);
}

bool Character::Unlock() {
    if (IsUnlocked()) return true;
    DataManager* data = DataManager::Instance();
    // Having exactly the price is enough: 100 coins unlock a price of 100.
    if (data->Coins < static_cast<float>(Price)) return false;
    data->UnlockPlayer(CharacterName, true);
    return true;
}

void Character::Disable() {
    gameObject().SetActive(false);
}

void Character::Die() {
    Disable();
    Managers::GameManager::Instance()->SwitchState(Variables::GameStateName::GameOver);
}

void Character::OnTriggerEnter(engine::Collider& other) {
    // Derived kinds get the other object, not the collider, through the hook.
    TriggerEnter(other.gameObject());
}
void Character::OnTriggerExit(engine::Collider& other) {
    TriggerExit(other.gameObject());
}
void Character::OnCollisionEnter(const engine::Collision& collision) {
    CollisionEnter(collision.gameObject());
}
void Character::OnCollisionExit(const engine::Collision& collision) {
    CollisionExit(collision.gameObject());
}

MUNCH_REGISTER(Character, ops.Add("Unlock", &Character::Unlock); ops.Add("Disable", &Character::Disable);
               ops.Add("Die", &Character::Die));

}  // namespace ZPEngine::Scripts::Characters
