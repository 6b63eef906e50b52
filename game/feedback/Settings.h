#pragma once
// The settings control: a gear that opens a small panel of switches (music, sound, vibration), the
// labels that show each switch's state, and the vibration switch itself.
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ui.h"

namespace feedback {

// The player's vibration switch, kept in the preferences; a tap on the food asks for a short pulse
// when it is on.
class Vibration : public engine::Behaviour {
public:
    static constexpr const char* PpkVibration = "VibrationPreference";
    static constexpr int VibrationOff = 0;
    static constexpr int VibrationOn = 1;
    static constexpr int PulseMilliseconds = 15;

    // A missing entry counts as on; only 0 is off.
    static bool IsVibrationOn();
    static void SetVibrationOn(bool isOn);
    void ToggleVibration();
    // One short pulse, when vibration is on.
    void Pulse();
};

// Opens and closes the settings panel; a press anywhere but on the panel or the gear closes it, and
// goes on to what it pressed.
class SettingsMenu : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> _panel;
    engine::Ref<engine::RectTransform> _gear;

    void Toggle();
    void Close();
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("_panel", _panel);
        v("_gear", _gear);
    }
};

// Shows a switch's state on its label ("MUSIC ON" / "MUSIC OFF") and dims the button when off.
// Switch: "Music", "Sound" or "Vibration".
class SwitchLabel : public engine::Behaviour {
public:
    std::string Switch = "Music";
    std::string Title = "MUSIC";
    engine::Ref<engine::TextLabel> _label;
    engine::Ref<engine::Image> _background;
    engine::Color OnColor{0.25f, 0.66f, 0.35f, 1};
    engine::Color OffColor{0.45f, 0.45f, 0.5f, 1};

    bool IsOn() const;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("Switch", Switch);
        v("Title", Title);
        v("_label", _label);
        v("_background", _background);
        v("OnColor", OnColor);
        v("OffColor", OffColor);
    }
};

}  // namespace feedback
