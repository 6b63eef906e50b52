#include "platform/UiPointer.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/World.h"

namespace platform {

using engine::Vector2;

engine::Button* UiPointer::Held() const {
    return down_ && !dragging_ ? held_.get() : nullptr;
}

void UiPointer::Update(const std::vector<UiElement>& ui) {
    namespace In = engine::Input;
    Vector2 at = In::PointerPosition();
    bool wentDown = In::GetPointerDown(), wentUp = In::GetPointerUp(), held = In::GetPointer();
    // A press and release inside one frame (a quick tap, or a script's tap) is a whole click.
    if (wentDown && !down_) Down(ui, at);
    if (down_ && held && !wentUp) Drag(at);
    if (wentUp && down_) Up(ui, at);
    Scroll(ui, at, In::ScrollDelta());
    if (!held && !wentUp && down_) {
        // The pointer was let go without this frame noticing (focus lost): forget the press.
        down_ = false;
        held_.reset();
        if (engine::ScrollRect* s = scroll_.get()) s->EndDrag({});
        scroll_.reset();
    }
}

void UiPointer::Down(const std::vector<UiElement>& ui, Vector2 at) {
    down_ = true;
    dragging_ = false;
    downAt_ = lastAt_ = at;
    held_.reset();
    scroll_.reset();
    if (const UiElement* hit = HitTest(ui, at)) {
        held_ = ButtonOf(*hit);
        scroll_ = ScrollOf(*hit);
    }
}

void UiPointer::Drag(Vector2 at) {
    if (!dragging_ && scroll_ && (at - downAt_).Magnitude() > kDragThreshold) {
        dragging_ = true;
        lastAt_ = downAt_;
        velocity_ = {};
        if (engine::ScrollRect* s = scroll_.get()) s->BeginDrag();
    }
    if (dragging_) {
        if (engine::ScrollRect* s = scroll_.get()) {
            // Screen pixels into the units of the content's parent, where the scroll view moves it.
            Vector2 d = (at - lastAt_) * s->scrollSensitivity;
            const engine::Transform* space = s->content ? s->content->transform().Parent() : nullptr;
            if (space) {
                engine::Vector3 local = WorldMatrix(*space).Inverse().TransformDirection({d.x, d.y, 0});
                d = {local.x, local.y};
            }
            s->ScrollBy(d);
            // The last frame's length (a 60th of a second before the first).
            const engine::World* world = engine::World::CurrentOrNull();
            float dt = world ? world->DeltaTime() : 0.0f;
            if (!(dt > 0)) dt = 1.0f / 60.0f;
            velocity_ = velocity_ * 0.5f + d * (0.5f / dt);
        }
        lastAt_ = at;
    }
}

void UiPointer::Up(const std::vector<UiElement>& ui, Vector2 at) {
    if (!dragging_) {
        if (engine::Button* b = held_.get()) {
            const UiElement* hit = HitTest(ui, at);
            if (hit && ButtonOf(*hit) == b && b->Press()) ++clicks_;
        }
    } else {
        Drag(at);
        if (engine::ScrollRect* s = scroll_.get()) s->EndDrag(velocity_);
    }
    down_ = dragging_ = false;
    held_.reset();
    scroll_.reset();
}

void UiPointer::Scroll(const std::vector<UiElement>& ui, Vector2 at, float steps) {
    if (steps == 0) return;
    const UiElement* hit = HitTest(ui, at);
    if (!hit) return;
    if (engine::ScrollRect* s = ScrollOf(*hit))
        s->ScrollBy(Vector2{0, -steps * kWheelStep} * s->scrollSensitivity);
}

}  // namespace platform
