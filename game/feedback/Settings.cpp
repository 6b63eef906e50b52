/*
 * Keeps the vibration preference, opens and closes the settings panel, and shows the state of a
 * switch on its label. SwitchLabel is not told of changes: it asks the preference or the sound
 * manager afresh each frame, so a change made elsewhere shows up by itself. SettingsMenu also
 * works by frame, looking for a press while its panel is open.
 */
#include "game/feedback/Settings.h"

#include <algorithm>

#include "engine/Haptics.h"
#include "engine/Input.h"
#include "engine/Preferences.h"
#include "engine/Registry.h"
#include "game/audio/SoundManager.h"

namespace feedback {

using ZPEngine::Scripts::Managers::SoundManager;

bool Vibration::IsVibrationOn() {
    return engine::Preferences::GetInt(PpkVibration, VibrationOn) != VibrationOff;
}

void Vibration::SetVibrationOn(bool isOn) {
    engine::Preferences::SetInt(PpkVibration, isOn ? VibrationOn : VibrationOff);
    engine::Preferences::Save();
}

void Vibration::ToggleVibration() {
    SetVibrationOn(!IsVibrationOn());
}

void Vibration::Pulse() {
    if (IsVibrationOn()) engine::Haptics::Pulse(PulseMilliseconds);
}

void SettingsMenu::Toggle() {
    if (engine::GameObject* panel = _panel.get()) panel->SetActive(!panel->activeSelf());
}

void SettingsMenu::Close() {
    if (engine::GameObject* panel = _panel.get()) panel->SetActive(false);
}

namespace {

// Whether a screen point (pixels from the bottom-left corner, the world units under a root canvas)
// falls on an element's rectangle.
bool Covers(const engine::RectTransform& element, engine::Vector2 point) {
    // Two opposite corners are enough for an element that is not rotated. They are ordered by min
    // and max because a negative scale swaps them, and a point on the edge counts as inside.
    engine::Rect r = element.rect();
    engine::Vector3 a = element.transform().TransformPoint({r.xMin(), r.yMin(), 0});
    engine::Vector3 b = element.transform().TransformPoint({r.xMax(), r.yMax(), 0});
    return point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) && point.y >= std::min(a.y, b.y) &&
           point.y <= std::max(a.y, b.y);
}

}  // namespace

void SettingsMenu::OnFrame() {
    engine::GameObject* panel = _panel.get();
    if (!panel || !panel->activeSelf() || !engine::Input::GetPointerDown()) return;
    engine::Vector2 at = engine::Input::PointerPosition();
    const auto* area = panel->GetComponent<engine::RectTransform>();
    // The gear is left out because its own press toggles the panel: closing it here as well could
    // let that same press open it again. A panel without a rectangle has no area to spare, so a
    // press on it closes it.
    if ((area && Covers(*area, at)) || (_gear && Covers(*_gear, at))) return;
    panel->SetActive(false);
}

bool SwitchLabel::IsOn() const {
    // Any name other than these two is read as the music switch.
    if (Switch == "Sound") return !SoundManager::Instance()->IsSoundOff();
    if (Switch == "Vibration") return Vibration::IsVibrationOn();
    return !SoundManager::Instance()->IsMusicOff();
}

void SwitchLabel::OnFrame() {
    bool on = IsOn();
    if (engine::TextLabel* label = _label.get()) {
        std::string text = Title + (on ? " ON" : " OFF");
        if (label->text() != text) label->SetText(std::move(text));
    }
    // The colour is simply written each frame, while the text above is set only when it differs.
    if (engine::Image* background = _background.get()) background->color = on ? OnColor : OffColor;
}

MUNCH_REGISTER(Vibration, ops.Add("ToggleVibration", &Vibration::ToggleVibration);
               ops.Add("Pulse", &Vibration::Pulse));
MUNCH_REGISTER(SettingsMenu, ops.Add("Toggle", &SettingsMenu::Toggle);
               ops.Add("Close", &SettingsMenu::Close));
MUNCH_REGISTER(SwitchLabel);

}  // namespace feedback
