#pragma once
// The scene's own sounds, all played through the sound manager: cues that buttons and animation
// events play by name, the scene's tune, the sounds of the economy (a sale, an upgrade, a food bought
// or made active) heard when they have happened, and a soft coin for each ball the money zone
// credits. The game's controllers stay silent; these listen to them.
#include <string>

#include "engine/Component.h"
#include "game/audio/Sound.h"

namespace feedback {

// One sound effect the scene plays: every play of this cue shares one Sound, so the manager's cap
// and volume division hold for a burst of them.
class SoundCue : public engine::Behaviour {
public:
    ZPEngine::Scripts::Managers::Sound Sound;
    float Volume = 1;  // the loudest a play is; overlapping plays are quieter
    bool Special = false;
    bool AutoScale = true;

    void Play();

    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Sound", Sound);
        v("Volume", Volume);
        v("Special", Special);
        v("AutoScale", AutoScale);
    }
};

// Starts the scene's tune through the manager before the first frame. With music switched off it
// waits paused, so switching music on starts it.
class SceneMusic : public engine::Behaviour {
public:
    ZPEngine::Scripts::Managers::Sound Music;
    bool Loop = true;

    void OnFirstFrame() override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Music", Music);
        v("Loop", Loop);
    }
};

// Watches the ledger, the upgrades and the food shop and plays a cue for what has just happened:
// what the money did not cover made no change and so makes no sound.
class EconomySounds : public engine::Behaviour {
public:
    engine::Ref<SoundCue> Sale;
    engine::Ref<SoundCue> Upgrade;
    engine::Ref<SoundCue> FoodBought;
    engine::Ref<SoundCue> FoodActivated;

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Sale", Sale);
        v("Upgrade", Upgrade);
        v("FoodBought", FoodBought);
        v("FoodActivated", FoodActivated);
    }

private:
    // What one look finds; the active food's name is the shop's own, read before the shop changes.
    struct Seen {
        float weight = 0;
        int upgradeLevels = 0;
        int foodsOwned = 0;
        const std::string* activeFood = nullptr;  // none active: null
    };
    static Seen Look();
    bool looked_ = false;
    float lastWeight_ = 0;
    int lastUpgradeLevels_ = 0;
    int lastFoodsOwned_ = 0;
    std::string lastActiveFood_;  // copied only when it changes
};

// On the money zone: a ball that enters it is credited, and the cue (soft) says so.
class CreditSound : public engine::Behaviour {
public:
    engine::Ref<SoundCue> Cue;

    void OnTriggerEnter(engine::Collider& other) override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Cue", Cue);
    }
};

}  // namespace feedback
