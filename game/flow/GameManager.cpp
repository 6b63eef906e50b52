/*
 * Runs the game's screens as a stack of states found by name. Enabling files the configured states
 * in a dictionary and pushes the first; after that a switch replaces the top, a push covers it and
 * a pop returns to the one below. In each change the old screen's Exit runs before the new one's
 * Enter, and each is told about the other. Starting and stopping a game go to the LevelManager's
 * pools, saving and loading to the DataManager.
 */
#include "game/flow/GameManager.h"

#include "engine/Log.h"
#include "engine/Registry.h"
#include "game/flow/GameStateName.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

namespace ZPEngine::Scripts::Managers {

bool GameManager::IsGameInProgress() const {
    return CurrentState && CurrentState->GetName() == Variables::GameStateName::GameInProgress;
}

void GameManager::OnEnabled() {
    m_StateDict.clear();
    if (states.empty()) return;
    // Empty slots are skipped, and of two states with the same name the later one takes the entry.
    for (auto& state : states) {
        if (!state) continue;
        state->manager = this;
        m_StateDict[state->GetName()] = state;
    }
    // Clearing the stack first makes the push below enter the first state with no predecessor,
    // also when the manager is enabled again.
    m_StateStack.clear();
    CurrentState = states[0];
    if (states[0]) PushState(states[0]->GetName());
}

void GameManager::OnFirstFrame() {
    // Zero or a negative value leaves the world's frame rate as it is.
    if (TargetFrameRate > 0) world().SetTargetFrameRate(TargetFrameRate);
}

GameManager::GameState* GameManager::FindState(const std::string& stateName) const {
    auto it = m_StateDict.find(stateName);
    return it == m_StateDict.end() ? nullptr : it->second.get();
}

// The covered state gets its Exit but stays on the stack, so that PopState can enter it again. An
// unknown name logs an error and changes nothing.
void GameManager::PushState(const std::string& name) {
    GameState* next = FindState(name);
    if (!next) {
        engine::Log::Error("Can't find the state named " + name);
        return;
    }
    if (m_StateStack.empty() || !m_StateStack.back()) {
        next->Enter(nullptr);
    } else {
        GameState* top = m_StateStack.back().get();
        top->Exit(next);
        next->Enter(top);
    }
    m_StateStack.emplace_back(next);
}

// Replaces the top and keeps the depth: A, B switched to C gives A, C, while an empty stack gets
// its first entry. Switching to the state already on top runs its Exit and then its Enter.
void GameManager::SwitchState(const std::string& newState) {
    GameState* target = FindState(newState);
    if (!target) {
        engine::Log::Error("Can't find the state named " + newState);
        return;
    }
    GameState* top = m_StateStack.empty() ? nullptr : m_StateStack.back().get();
    if (top) top->Exit(target);
    target->Enter(top);
    // Set after Enter, so IsGameInProgress still answers for the previous state while the new one
    // is being entered.
    CurrentState = target;
    if (!m_StateStack.empty()) m_StateStack.pop_back();
    m_StateStack.emplace_back(target);
}

void GameManager::PopState() {
    // The bottom state can't be popped, which also guarantees that the index size - 2 below is
    // valid.
    if (m_StateStack.size() <= 1) {
        engine::Log::Error("Can't pop states, only one in stack.");
        return;
    }
    GameState* top = m_StateStack.back().get();
    GameState* below = m_StateStack[m_StateStack.size() - 2].get();
    if (top) top->Exit(below);
    if (below) below->Enter(top);
    m_StateStack.pop_back();
}

void GameManager::StartGame() { LevelManager::Instance()->Reset(); }

void GameManager::StopGame() { LevelManager::Instance()->FreePools(); }

void GameManager::Save() {
    if (DataManager* data = DataManager::Instance()) data->SaveData();
}

void GameManager::Load() {
    if (DataManager* data = DataManager::Instance()) data->LoadData();
}

MUNCH_REGISTER(GameManager, ops.Add("SwitchState", &GameManager::SwitchState);
               ops.Add("PushState", &GameManager::PushState); ops.Add("PopState", &GameManager::PopState);
               ops.Add("StartGame", &GameManager::StartGame); ops.Add("StopGame", &GameManager::StopGame);
               ops.Add("PauseGame", &GameManager::PauseGame); ops.Add("Save", &GameManager::Save);
               ops.Add("Load", &GameManager::Load));

}  // namespace ZPEngine::Scripts::Managers
