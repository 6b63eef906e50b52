#include "game/economy/MoneyTrigger.h"

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/eating/Mergeable.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/flow/LevelManager.h"

void MoneyTrigger::OnTriggerEnter(engine::Collider& other) {
    int ballLayer = engine::Layers::NameToLayer(BallLayer);
    if (ballLayer < 0 || other.gameObject().layer() != ballLayer) return;
    // Something on the balls' layer that is not a ball has no tier to earn with.
    Mergeable* ball = other.GetComponent<Mergeable>();
    if (!ball) return;
    int tier = ball->Tier();

    LevelManager* hub = LevelManager::Instance();
    EnhancementsController* ledger = hub->EnhancementsController.get();
    if (!ledger) return;
    ledger->SetMoney(static_cast<float>(tier), false);

    // The pop-up shows income x tier; the ledger's money multiplier is not in the shown amount.
    if (!hub->MoneyPartical) return;
    MoneyParticle& popup = world().Instantiate(*hub->MoneyPartical);
    popup.SetText(ledger->Income() * static_cast<float>(tier));
    popup.transform().SetParent(&transform());
    popup.transform().SetLocalPosition(PopupPosition);
}

MUNCH_REGISTER(MoneyTrigger);
