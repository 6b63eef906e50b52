#include "game/feedback/FirstMinuteHint.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Preferences.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/economy/EnhancementsController.h"
#include "game/flow/LevelManager.h"

namespace feedback {

namespace {

float Weight() {
    const EnhancementsController* ledger = LevelManager::Instance()->EnhancementsController.get();
    return ledger ? ledger->PlayerWeight : 0.0f;
}

}  // namespace

bool FirstMinuteHint::Done(const char* key) {
    return engine::Preferences::GetInt(key, 0) != 0;
}

void FirstMinuteHint::MarkDone(const char* key) {
    engine::Preferences::SetInt(key, 1);
    engine::Preferences::Save();
}

void FirstMinuteHint::FoodTapped() {
    if (Done(PpkTapDone)) return;
    if (++taps_ >= TapsToLearn) MarkDone(PpkTapDone);
}

FirstMinuteHint::Step FirstMinuteHint::Current() const {
    if (!Done(PpkTapDone)) return Step::Tap;
    if (!Done(PpkSellDone)) return Step::Sell;
    return Step::Done;
}

engine::RectTransform* FirstMinuteHint::Target() const {
    return TargetFor(Current());
}

engine::RectTransform* FirstMinuteHint::TargetFor(Step step) const {
    switch (step) {
        case Step::Tap:
            return _foodButton.get();
        case Step::Sell:
            return Weight() > 0 ? _sellButton.get() : nullptr;
        case Step::Done:
            break;
    }
    return nullptr;
}

void FirstMinuteHint::OnFirstFrame() {
    lastWeight_ = Weight();
    Show();
}

void FirstMinuteHint::OnLateFrame() {
    // A sale is the weight going back to nothing; the player has sold once.
    float weight = Weight();
    if (lastWeight_ > 0 && weight <= 0 && !Done(PpkSellDone)) MarkDone(PpkSellDone);
    lastWeight_ = weight;
    Show();
}

void FirstMinuteHint::Show() {
    engine::RectTransform* bubble = _bubble.get();
    if (!bubble) return;
    // A panel over the hint hides it whatever the step, which is then not asked for.
    bool covered = false;
    for (const engine::Ref<engine::GameObject>& panel : _coveredBy)
        if (panel && panel->activeInHierarchy()) covered = true;
    // The step is read once: it comes from the preferences, asked for every frame.
    const Step step = covered ? Step::Done : Current();
    engine::RectTransform* target = TargetFor(step);
    // A target the player cannot see now (a closed panel) gets no hint either.
    bool shown = target && target->gameObject().activeInHierarchy();
    if (bubble->gameObject().activeSelf() != shown) {
        bubble->gameObject().SetActive(shown);
        shownSince_ = world().Time();
    }
    if (engine::RectTransform* pointer = _pointer.get();
        pointer && pointer->gameObject().activeSelf() != shown)
        pointer->gameObject().SetActive(shown);
    if (!shown) return;
    if (engine::TextLabel* text = _text.get()) {
        const std::string& wanted = step == Step::Tap ? TapText : SellText;
        if (text->text() != wanted) text->SetText(wanted);
    }
    // Just above the target, bobbing a little so the eye finds it.
    engine::Rect to = target->rect();
    float bob = 10.0f * std::sin(static_cast<float>(world().Time() - shownSince_) * 5.0f);
    float above = to.yMax() + Gap + bob;
    if (engine::RectTransform* pointer = _pointer.get()) {
        const engine::Rect own = pointer->rect();
        Place(*pointer, own, target->transform().TransformPoint({to.center().x, above, 0}), false);
        above += own.height;
    }
    Place(*bubble, bubble->rect(), target->transform().TransformPoint({to.center().x, above, 0}), true);
}

void FirstMinuteHint::Place(engine::RectTransform& element, const engine::Rect& own,
                            engine::Vector3 bottomCentre, bool keepOnScreen) {
    engine::Transform& t = element.transform();
    engine::Vector3 scale = t.LossyScale();
    // Where the element's pivot goes, in world units (screen pixels under a root canvas).
    engine::Vector3 at{bottomCentre.x - own.center().x * scale.x, bottomCentre.y - own.y * scale.y, 0};
    if (keepOnScreen) {
        engine::Vector2 screen = engine::Input::ScreenSize();
        engine::Input::Insets safe = engine::Input::SafeAreaInsets();
        float half = own.width * 0.5f * scale.x, margin = 8.0f * scale.x;
        float lo = safe.left + margin + half, hi = screen.x - safe.right - margin - half;
        if (lo <= hi) at.x = std::clamp(at.x, lo, hi);
    }
    at.z = t.Position().z;
    t.SetPosition(at);
}

MUNCH_REGISTER(FirstMinuteHint, ops.Add("FoodTapped", &FirstMinuteHint::FoodTapped));

}  // namespace feedback
