/*
 * Implements what the four screens do when they are entered, left and used. GameManager calls
 * Enter and Exit, which show or hide the screen's object and do the work tied to it: the loadout
 * frees the pools and reloads the save, play resets the pools, the win screen shows the finished
 * level. Player actions lead back into GameManager through SwitchState, with the names from
 * GameStateName. While play is shown, OnFrame also moves an optional hand picture with the
 * pointer.
 */
#include "game/flow/Screens.h"

#include "engine/Input.h"
#include "engine/Registry.h"
#include "game/flow/GameStateName.h"
#include "game/flow/LevelManager.h"
#include "game/persistence/DataManager.h"

using ZPEngine::Scripts::Managers::DataManager;
using ZPEngine::Scripts::Managers::GameManager;
namespace Names = ZPEngine::Scripts::Variables;

namespace {

std::string LevelLine(int level) {
    return "LEVEL " + std::to_string(level);
}

void Show(engine::Component& screen, bool shown) {
    screen.gameObject().SetActive(shown);
}

}  // namespace

// ---------------------------------------------------------------- Loadout

std::string LoadoutState::GetName() const {
    return Names::GameStateName::Loadout;
}

// The pools are freed and the texts filled in before the object is shown, so it appears with its
// final content.
void LoadoutState::Enter(GameState*) {
    GameManager::Instance()->StopGame();
    LoadLevel();
    Show(*this, true);
}

void LoadoutState::Exit(GameState*) {
    Show(*this, false);
}

// The button is locked before the load and released after it. The level is read only after
// LoadData, so that the label shows the loaded value. Labels and button are optional; without them
// the data is still loaded.
void LoadoutState::LoadLevel() {
    if (StartText) StartText->SetText("Loading...");
    if (StartButton) StartButton->interactable = false;
    DataManager* data = DataManager::Instance();
    data->LoadData();
    if (LevelText) LevelText->SetText(LevelLine(data->Level));
    if (StartText) StartText->SetText(PlayText);
    if (StartButton) StartButton->interactable = true;
}

// Stays within this screen and does not touch GameManager: it swaps the start zone for the upgrade
// market.
void LoadoutState::StartGame() {
    if (StartZone) StartZone->SetActive(false);
    if (UpgradeMarket) UpgradeMarket->SetActive(true);
}

// ---------------------------------------------------------------- GameInProgress

std::string GameInProgressState::GetName() const {
    return Names::GameStateName::GameInProgress;
}

void GameInProgressState::Enter(GameState*) {
    Show(*this, true);
    // StartGame leads to LevelManager::Reset, so objects left in the pools from an earlier round
    // are freed on each entry. The manager is set when GameManager registers its states.
    if (manager) manager->StartGame();
}

void GameInProgressState::Exit(GameState*) {
    Show(*this, false);
}

void GameInProgressState::OnFrame() {
    namespace Input = engine::Input;
    if (!_handImage) return;
    engine::Transform& hand = _handImage->transform();
    auto follow = [&] {
        engine::Vector2 p = Input::PointerPosition();
        // Screen pixels at depth 0: the indicator lives on a screen-space interface layer.
        hand.SetPosition({p.x, p.y, 0.0f});
    };
    // This mode takes precedence over _showHand. It moves the hand every frame but never activates
    // it, so the picture has to be active in the scene already.
    if (_showHandAlways) {
        follow();
        // The two pictures: child 0 while not pressed, child 1 while pressed.
        if (hand.ChildCount() < 2) return;
        // The children change only in the frame of a press or release; until the first press they
        // stay as the scene set them.
        if (Input::GetPointerDown()) {
            hand.GetChild(0)->gameObject().SetActive(false);
            hand.GetChild(1)->gameObject().SetActive(true);
        } else if (Input::GetPointerUp()) {
            hand.GetChild(0)->gameObject().SetActive(true);
            hand.GetChild(1)->gameObject().SetActive(false);
        }
        return;
    }
    if (_showHand) {
        if (Input::GetPointerDown()) {
            _handImage->SetActive(true);
        } else if (Input::GetPointerUp()) {
            _handImage->SetActive(false);
        }
        // Checked after the press is handled, so a hand that has just appeared is placed under the
        // pointer in the same frame; a hidden one is not moved.
        if (_handImage->activeSelf()) follow();
    }
}

// ---------------------------------------------------------------- Win

std::string WinState::GetName() const {
    return Names::GameStateName::Win;
}

void WinState::Enter(GameState*) {
    if (manager) manager->PauseGame();
    Show(*this, true);
    // Level 3 reads "LEVEL 3" with "COMPLETED!" on the next line.
    if (LevelComplate) LevelComplate->SetText(LevelLine(DataManager::Instance()->Level) + "\nCOMPLETED!");
}

void WinState::Exit(GameState*) {
    Show(*this, false);
}

void WinState::GoLoadout() {
    // The save has to come before the switch: entering the loadout loads the data again and would
    // otherwise bring back the older values.
    if (LevelManager* hub = LevelManager::Instance()) hub->NextLevel();
    if (manager) manager->SwitchState(Names::GameStateName::Loadout);
}

// Saves like GoLoadout but goes straight into play, without the reload that the loadout does.
void WinState::NextLevel() {
    if (LevelManager* hub = LevelManager::Instance()) hub->NextLevel();
    if (manager) manager->SwitchState(Names::GameStateName::GameInProgress);
}

// ---------------------------------------------------------------- GameOver

std::string GameOverState::GetName() const {
    return Names::GameStateName::GameOver;
}

void GameOverState::Enter(GameState*) {
    if (manager) manager->PauseGame();
    Show(*this, true);
}

void GameOverState::Exit(GameState*) {
    Show(*this, false);
}

// Goes back into play without saving; the Enter of that screen resets the pools.
void GameOverState::Restart() {
    if (manager) manager->SwitchState(Names::GameStateName::GameInProgress);
}

MUNCH_REGISTER(LoadoutState, ops.Add("StartGame", &LoadoutState::StartGame);
               ops.Add("LoadLevel", &LoadoutState::LoadLevel));
MUNCH_REGISTER(GameInProgressState);
MUNCH_REGISTER(WinState, ops.Add("GoLoadout", &WinState::GoLoadout);
               ops.Add("NextLevel", &WinState::NextLevel));
MUNCH_REGISTER(GameOverState, ops.Add("Restart", &GameOverState::Restart));
