#include "engine/Gui.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/World.h"

namespace engine::Gui {

namespace {

struct Drawer {
    DrawerId id;
    std::shared_ptr<ObjectLife> life;
    Behaviour* owner;
    std::function<void()> draw;
};

struct State {
    std::vector<Drawer> drawers;
    DrawerId nextId = 1;
    // The drawing in progress.
    std::vector<DrawnLabel> labels;
    float scale = 1;
    std::vector<float> groups;
};

// The drawers of the current world.
State& TheState() {
    return CurrentState<State>();
}

// The screen's, not a world's: every world draws on the same screen.
std::atomic<float> thePixelRatio{1.0f};

}  // namespace

void SetPixelRatio(float devicePixelsPerPoint) {
    // A ratio that is no number or not positive would hide the labels or blow them up.
    if (!(devicePixelsPerPoint >= 1.0f / 16)) devicePixelsPerPoint = 1;
    thePixelRatio = std::min(devicePixelsPerPoint, 16.0f);
}
float PixelRatio() {
    return thePixelRatio;
}
Vector2 ScreenSize() {
    const float ratio = PixelRatio();
    const Vector2 pixels = Input::ScreenSize();
    return {pixels.x / ratio, pixels.y / ratio};
}

DrawerId AddDrawer(Behaviour& owner, std::function<void()> draw) {
    State& s = TheState();
    DrawerId id = s.nextId++;
    s.drawers.push_back({id, owner.Life(), &owner, std::move(draw)});
    return id;
}

void RemoveDrawer(DrawerId id) {
    std::erase_if(TheState().drawers, [id](const Drawer& d) { return d.id == id; });
}

size_t DrawerCount() {
    return TheState().drawers.size();
}

void SetScale(float uniformScale) {
    TheState().scale = uniformScale;
}
void ResetTransform() {
    TheState().scale = 1;
}
void BeginVertical(float width) {
    TheState().groups.push_back(width);
}
void EndVertical() {
    State& s = TheState();
    if (!s.groups.empty()) s.groups.pop_back();
}

void Label(std::string text) {
    State& s = TheState();
    DrawnLabel label;
    label.text = std::move(text);
    label.scale = s.scale * PixelRatio();
    label.groupWidth = s.groups.empty() ? 0.0f : s.groups.back();
    label.order = static_cast<int>(s.labels.size());
    s.labels.push_back(std::move(label));
}

std::vector<DrawnLabel> Draw() {
    State& s = TheState();
    // Owners that are gone can never remove their drawers.
    std::erase_if(s.drawers, [](const Drawer& d) { return !d.life->target; });
    s.labels.clear();
    s.scale = 1;
    s.groups.clear();
    // A copy: a callback may add or remove drawers.
    const std::vector<Drawer> drawers = s.drawers;
    for (const Drawer& d : drawers)
        if (d.life->target && d.owner->isActiveAndEnabled()) d.draw();
    s.scale = 1;
    s.groups.clear();
    return std::move(s.labels);
}

}  // namespace engine::Gui
