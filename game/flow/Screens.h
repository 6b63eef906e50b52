/*
 * Declares the states that GameManager keeps in its list, each pairing references to interface
 * parts with the actions its screen offers. On enabling, GameManager sets their manager and files
 * them under GetName, after which Enter and Exit drive them. The win and game-over screens move on
 * by asking the manager for another state by name, while the loadout's own actions stay inside its
 * screen. References come in through Fields.
 */
#pragma once
// The four screens of the game. Each sits on the scene object that holds its interface: entering a
// screen shows that object, leaving hides it.
#include <string>

#include "engine/GameObject.h"
#include "engine/Ui.h"
#include "game/flow/GameManager.h"

class LoadoutState : public ZPEngine::Scripts::Managers::GameManager::GameState {
public:
    engine::Ref<engine::TextLabel> LevelText;
    engine::Ref<engine::GameObject> StartZone;
    engine::Ref<engine::TextLabel> StartText;
    engine::Ref<engine::Button> StartButton;
    // Put on StartText once loading is done, replacing the loading message.
    std::string PlayText = "Tap to Start";
    engine::Ref<engine::GameObject> UpgradeMarket;

    void Fields(engine::FieldVisitor& v) override {
        v("LevelText", LevelText);
        v("StartZone", StartZone);
        v("StartText", StartText);
        v("StartButton", StartButton);
        v("PlayText", PlayText);
        v("UpgradeMarket", UpgradeMarket);
    }

    // This is the key in GameManager's dictionary, so it has to differ from the other states'
    // names and stay the same after registration.
    std::string GetName() const override;
    void Enter(GameState* from) override;
    void Exit(GameState* to) override;
    void Tick() override {}

    // Run by Enter, and also registered as an operation of its own, so it must work while the
    // screen is already visible.
    void LoadLevel();
    void StartGame();
};

class GameInProgressState : public ZPEngine::Scripts::Managers::GameManager::GameState {
public:
    // Shows the hand only while the pointer is pressed; ignored when _showHandAlways is set.
    bool _showHand = false;
    bool _showHandAlways = false;
    // With _showHandAlways its first two children are the released and the pressed picture, in
    // that order. When unset, OnFrame does nothing.
    engine::Ref<engine::GameObject> _handImage;

    void Fields(engine::FieldVisitor& v) override {
        v("_showHand", _showHand);
        v("_showHandAlways", _showHandAlways);
        v("_handImage", _handImage);
    }

    std::string GetName() const override;
    void Enter(GameState* from) override;
    void Exit(GameState* to) override;
    void Tick() override {}

    void OnFrame() override;
};

class WinState : public ZPEngine::Scripts::Managers::GameManager::GameState {
public:
    engine::Ref<engine::Button> NextLevelButton;
    engine::Ref<engine::Button> GoLoadoutButton;
    engine::Ref<engine::TextLabel> LevelComplate;

    void Fields(engine::FieldVisitor& v) override {
        v("NextLevelButton", NextLevelButton);
        v("GoLoadoutButton", GoLoadoutButton);
        v("LevelComplate", LevelComplate);
    }

    std::string GetName() const override;
    void Enter(GameState* from) override;
    void Exit(GameState* to) override;
    void Tick() override {}

    void GoLoadout();
    void NextLevel();
};

class GameOverState : public ZPEngine::Scripts::Managers::GameManager::GameState {
public:
    engine::Ref<engine::Text> GameOverText;
    engine::Ref<engine::Button> RestartButton;

    void Fields(engine::FieldVisitor& v) override {
        v("GameOverText", GameOverText);
        v("RestartButton", RestartButton);
    }

    std::string GetName() const override;
    void Enter(GameState* from) override;
    void Exit(GameState* to) override;
    void Tick() override {}

    void Restart();
};
