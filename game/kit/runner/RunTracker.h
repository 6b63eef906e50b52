#pragma once
// The figures of a runner's runs, for the game-over screen and the summary: the distance of the run
// in progress (held once the runner falls), the coins taken in it, and the falls since the scene
// started. It sits on the runner, beside its CharacterController. A run starts when the controller
// is enabled and not falling, and ends when it falls; the scene hears of both through two call
// lists (the runner scene holds the camera still while the runner drops, and lets it follow again
// on the next run).
#include <string>

#include "engine/Calls.h"
#include "engine/Component.h"
#include "engine/Ui.h"

namespace ZPEngine::Scripts::Characters {

class CharacterController;

class RunTracker : public engine::Behaviour {
public:
    // Designer texts; "{0}" stands for the number.
    std::string DistanceText = "{0} m";
    std::string CoinsText = "{0} coins";
    engine::Ref<engine::TextLabel> DistanceLabel;  // may be empty
    engine::Ref<engine::TextLabel> CoinsLabel;     // may be empty
    engine::CallList OnRunStart;
    engine::CallList OnFall;

    void Fields(engine::FieldVisitor& v) override {
        v("DistanceText", DistanceText);
        v("CoinsText", CoinsText);
        v("DistanceLabel", DistanceLabel);
        v("CoinsLabel", CoinsLabel);
        v("OnRunStart", OnRunStart.Bindings());
        v("OnFall", OnFall.Bindings());
    }

    void OnFrame() override;

    // A pick-up that counts was taken by this runner.
    void CoinTaken();

    // World units along z since the run started; the last run's once it ended, 0 before the first.
    float Distance() const { return _distance; }
    int Coins() const { return _coins; }
    int Deaths() const { return _deaths; }
    bool InRun() const { return _inRun; }

    // `text` with every "{0}" replaced by `number`.
    static std::string Fill(const std::string& text, long long number);

private:
    // Starts or ends a run as the controller says, and measures the run in progress.
    void Observe();
    void ShowFigures();

    bool _inRun = false;
    float _originZ = 0;
    float _distance = 0;
    int _coins = 0;
    int _deaths = 0;
};

}  // namespace ZPEngine::Scripts::Characters
