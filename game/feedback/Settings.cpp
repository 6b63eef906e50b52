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

bool SwitchLabel::IsOn() const {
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
    if (engine::Image* background = _background.get()) background->color = on ? OnColor : OffColor;
}

void SafeCorner::Place() {
    auto* rect = GetComponent<engine::RectTransform>();
    const engine::Canvas* root = nullptr;
    for (engine::Transform* t = transform().Parent(); t; t = t->Parent())
        if (auto* c = t->GetComponent<engine::Canvas>(); c && c->isRootCanvas()) root = c;
    if (!rect || !root) return;
    // World x and y under a root canvas are screen pixels from the bottom-left corner.
    const engine::Vector2 screen = root->ScreenSize();
    const float scale = root->transform().LossyScale().x;
    const engine::Input::Insets safe = engine::Input::SafeAreaInsets();
    const engine::Rect own = rect->rect();
    const float w = own.width * scale, h = own.height * scale;
    const float left = safe.left + Margin.x * scale, right = screen.x - safe.right - Margin.x * scale - w;
    const float bottom = safe.bottom + Margin.y * scale, top = screen.y - safe.top - Margin.y * scale - h;
    const float x = left + (std::max(left, right) - left) * std::clamp(Corner.x, 0.0f, 1.0f);
    const float y = bottom + (std::max(bottom, top) - bottom) * std::clamp(Corner.y, 0.0f, 1.0f);
    // From the rectangle's lower-left corner to its pivot.
    engine::Vector3 at{x + rect->pivot.x * w, y + rect->pivot.y * h, transform().Position().z};
    transform().SetPosition(at);
}

MUNCH_REGISTER(Vibration, ops.Add("ToggleVibration", &Vibration::ToggleVibration);
               ops.Add("Pulse", &Vibration::Pulse));
MUNCH_REGISTER(SettingsMenu, ops.Add("Toggle", &SettingsMenu::Toggle);
               ops.Add("Close", &SettingsMenu::Close));
MUNCH_REGISTER(SwitchLabel);
MUNCH_REGISTER(SafeCorner);

}  // namespace feedback
