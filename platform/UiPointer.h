#pragma once
// What the primary pointer does to the interface: a press on a button holds it (drawn darker), a
// release over the same button clicks it, and a drag inside a scroll view scrolls the view instead
// (and lets go of the button); let go, the view glides on for a moment. It reads the engine's input state
// once a frame, before the world's step, so presses from the window, from scripts and from tests all reach
// the buttons the same way.
#include <vector>

#include "engine/Object.h"
#include "engine/Ui.h"
#include "platform/UiTree.h"

namespace platform {

class UiPointer {
public:
    // Pixels a press may travel before it counts as a drag.
    static constexpr float kDragThreshold = 10;

    // Content units one wheel step scrolls.
    static constexpr float kWheelStep = 120;

    // Reads engine::Input's pointer and wheel of this frame against the interface the player sees.
    void Update(const std::vector<UiElement>& ui);
    // Mouse wheel steps over a scroll view (positive shows what is above).
    void Scroll(const std::vector<UiElement>& ui, engine::Vector2 at, float steps);

    // The button held under the pointer, or nullptr.
    engine::Button* Held() const;
    // Clicks delivered so far (Press calls that ran).
    int clicks() const { return clicks_; }

private:
    void Down(const std::vector<UiElement>& ui, engine::Vector2 at);
    void Drag(engine::Vector2 at);
    void Up(const std::vector<UiElement>& ui, engine::Vector2 at);

    engine::Ref<engine::Button> held_;
    engine::Ref<engine::ScrollRect> scroll_;
    engine::Vector2 downAt_, lastAt_;
    engine::Vector2 velocity_;  // of the drag, content units a second, smoothed
    bool down_ = false, dragging_ = false;
    int clicks_ = 0;
};

}  // namespace platform
