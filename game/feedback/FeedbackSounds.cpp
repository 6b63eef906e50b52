/*
 * Plays the scene's sounds by watching the game's state. EconomySounds looks at the ledger and the
 * shop each frame, compares the result with the values kept from the frame before, and plays cues
 * for the differences. Its cues and the one for a credited ball are SoundCue objects, which pass
 * their settings to the sound manager, while SceneMusic hands its tune to the manager directly.
 */
#include "game/feedback/FeedbackSounds.h"

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "game/audio/SoundManager.h"
#include "game/eating/Mergeable.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyTrigger.h"
#include "game/economy/ShopController.h"
#include "game/flow/LevelManager.h"

namespace feedback {

using ZPEngine::Scripts::Managers::SoundManager;

void SoundCue::Play() {
    SoundManager::Instance()->PlaySound(Sound, Special, AutoScale, Volume);
}

void SceneMusic::OnFirstFrame() {
    SoundManager* manager = SoundManager::Instance();
    manager->PlayMusic(Music, Loop);
    if (manager->IsMusicOff()) manager->PauseMusic();
}

// A missing ledger or shop leaves its values at zero or null.
EconomySounds::Seen EconomySounds::Look() {
    Seen seen;
    LevelManager* hub = LevelManager::Instance();
    if (const EnhancementsController* ledger = hub->EnhancementsController.get()) {
        seen.weight = ledger->PlayerWeight;
        for (const auto& enhancement : ledger->AllEnhancements)
            if (enhancement) seen.upgradeLevels += enhancement->_upgradeLevel;
    }
    if (const ShopController* shop = hub->ShopController.get()) {
        for (const ShopItem& item : shop->_shopItems) {
            if (item.Status == ItemStatus::Purchased || item.Status == ItemStatus::Activated)
                ++seen.foodsOwned;
            // Points into the shop's list, so no string is copied each frame. If several foods are
            // active, the last in the list counts.
            if (item.Status == ItemStatus::Activated) seen.activeFood = &item.Id;
        }
    }
    return seen;
}

void EconomySounds::OnFrame() {
    const Seen now = Look();
    static const std::string kNone;
    const std::string& active = now.activeFood ? *now.activeFood : kNone;
    // Compared and kept before any cue plays, while the shop's name is certainly still there.
    const bool sold = now.weight < lastWeight_ && now.weight <= 0;
    // Levels are compared as a sum, so a rise from 4 to 6 within one frame plays the cue once.
    const bool upgraded = now.upgradeLevels > lastUpgradeLevels_;
    const bool bought = now.foodsOwned > lastFoodsOwned_;
    const bool activated = active != lastActiveFood_ && !active.empty();
    // Having no active food is remembered too, though it plays nothing, so activating the same
    // food again afterwards counts as a change.
    if (active != lastActiveFood_) lastActiveFood_ = active;
    lastWeight_ = now.weight;
    lastUpgradeLevels_ = now.upgradeLevels;
    lastFoodsOwned_ = now.foodsOwned;
    // The first look is what the save brought back, not something the player did.
    const bool first = !looked_;
    looked_ = true;
    // The values are already stored by now, so the next frame compares with the save and not with
    // the zeros the fields start from.
    if (first) return;
    auto play = [](const engine::Ref<SoundCue>& cue) {
        if (SoundCue* c = cue.get()) c->Play();
    };
    if (sold) play(Sale);
    if (upgraded) play(Upgrade);
    // Buying a food also makes it active, so both flags can be true in one frame; the purchase cue
    // then plays alone.
    if (bought)
        play(FoodBought);
    else if (activated)
        play(FoodActivated);
}

void CreditSound::OnTriggerEnter(engine::Collider& other) {
    // The same test the money zone makes before it credits a ball.
    int ballLayer = engine::Layers::NameToLayer(MoneyTrigger::BallLayer);
    // A negative number means the ball layer is not known, and then nothing counts as a ball.
    if (ballLayer < 0 || other.gameObject().layer() != ballLayer || !other.GetComponent<Mergeable>()) return;
    if (SoundCue* cue = Cue.get()) cue->Play();
}

MUNCH_REGISTER(SoundCue, ops.Add("Play", &SoundCue::Play));
MUNCH_REGISTER(SceneMusic);
MUNCH_REGISTER(EconomySounds);
MUNCH_REGISTER(CreditSound);

}  // namespace feedback
