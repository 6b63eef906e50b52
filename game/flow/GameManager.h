#pragma once
// The screen state machine: screens register by name when the manager is enabled, the first one is
// entered, and from then on screens change by name.
#include <map>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "game/flow/PersistentSingleton.h"

namespace ZPEngine::Scripts::Managers {

class GameManager : public Tools::PersistentSingleton<GameManager> {
public:
    class GameState;

    int TargetFrameRate = 60;
    std::vector<engine::Ref<GameState>> states;
    engine::Ref<GameState> CurrentState;
    std::vector<engine::Ref<GameState>> m_StateStack;
    std::map<std::string, engine::Ref<GameState>> m_StateDict;

    void Fields(engine::FieldVisitor& v) override {
        v("TargetFrameRate", TargetFrameRate);
        v("states", states);
    }

    bool IsGameInProgress() const;
    void SwitchState(const std::string& newState);
    void PushState(const std::string& name);
    void PopState();
    GameState* FindState(const std::string& stateName) const;
    void StartGame();
    void StopGame();
    void PauseGame() {}
    virtual void Save();
    virtual void Load();

    void OnEnabled() override;
    void OnFirstFrame() override;
};

class GameManager::GameState : public engine::Behaviour {
public:
    engine::Ref<GameManager> manager;

    virtual void Enter(GameState* from) = 0;
    virtual void Exit(GameState* to) = 0;
    virtual void Tick() = 0;
    virtual std::string GetName() const = 0;

protected:
    GameState() = default;
};

}  // namespace ZPEngine::Scripts::Managers
