#pragma once
// The first minute's hint: a bubble that points at the food button until the player has tapped it a
// few times, then, once there is weight to sell, at SELL until the first sale. Each step is shown
// until the player has done it once, kept in the preferences across runs.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ui.h"

namespace feedback {

class FirstMinuteHint : public engine::Behaviour {
public:
    static constexpr const char* PpkTapDone = "HintTapDone";
    static constexpr const char* PpkSellDone = "HintSellDone";

    enum class Step { Tap, Sell, Done };

    int TapsToLearn = 3;
    engine::Ref<engine::RectTransform> _foodButton;
    engine::Ref<engine::RectTransform> _sellButton;
    engine::Ref<engine::TextLabel> _text;
    // What the hint shows (the element that is moved and shown or hidden).
    engine::Ref<engine::RectTransform> _bubble;
    // Drawn between the bubble and the target, pointing down at it (optional).
    engine::Ref<engine::RectTransform> _pointer;
    // Panels drawn where the hint would be (the bag): while one is open the hint waits, rather than
    // lying over the panel's buttons.
    std::vector<engine::Ref<engine::GameObject>> _coveredBy;
    std::string TapText = "TAP THE FOOD!";
    std::string SellText = "SELL YOUR WEIGHT!";
    float Gap = 20;  // canvas units between the target's top and the bubble

    // Bound to the food button: one more tap.
    void FoodTapped();
    // Which step the player is on now; Sell only once there is weight to sell.
    Step Current() const;
    // What the hint points at now (nothing when it is hidden).
    engine::RectTransform* Target() const;

    void OnFirstFrame() override;
    void OnLateFrame() override;
    void Fields(engine::FieldVisitor& v) override {
        Behaviour::Fields(v);
        v("TapsToLearn", TapsToLearn);
        v("_foodButton", _foodButton);
        v("_sellButton", _sellButton);
        v("_text", _text);
        v("_bubble", _bubble);
        v("_pointer", _pointer);
        v("_coveredBy", _coveredBy);
        v("TapText", TapText);
        v("SellText", SellText);
        v("Gap", Gap);
    }

private:
    static bool Done(const char* key);
    static void MarkDone(const char* key);
    void Show();
    engine::RectTransform* TargetFor(Step step) const;
    // Puts the element's bottom centre at `bottomCentre` (world units); `own` is its rectangle.
    void Place(engine::RectTransform& element, const engine::Rect& own, engine::Vector3 bottomCentre,
               bool keepOnScreen);
    int taps_ = 0;
    float lastWeight_ = 0;
    double shownSince_ = 0;
};

}  // namespace feedback
