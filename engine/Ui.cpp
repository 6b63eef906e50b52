#include "engine/Ui.h"

#include <cmath>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

namespace {

Vector2 LerpUnclamped(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

}  // namespace

// ---------------------------------------------------------------- rectangles

Rect RectTransform::ParentRect() const {
    const Transform* parent = transform().Parent();
    if (!parent) return {};
    const RectTransform* rt = parent->gameObject().GetComponent<RectTransform>();
    return rt ? rt->rect() : Rect{};
}

Rect RectTransform::rect() const {
    Vector2 size;
    const Canvas* canvas = GetComponent<Canvas>();
    if (canvas && canvas->isRootCanvas()) {
        size = canvas->Size();
    } else {
        Vector2 parent = ParentRect().size();
        size = {(anchorMax.x - anchorMin.x) * parent.x + sizeDelta.x,
                (anchorMax.y - anchorMin.y) * parent.y + sizeDelta.y};
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    Rect p = ParentRect();
    Vector2 anchor = LerpUnclamped(anchorMin, anchorMax, pivot);
    return {p.x + p.width * anchor.x, p.y + p.height * anchor.y};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 local = transform().LocalPosition();
    Vector2 ref = AnchorReference();
    return {local.x - ref.x, local.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    Vector2 ref = AnchorReference();
    Vector3 local = transform().LocalPosition();
    transform().SetLocalPosition({ref.x + position.x, ref.y + position.y, local.z});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parent = ParentRect().size();
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parent.x;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parent.y;
}

// ---------------------------------------------------------------- canvas

const std::vector<std::string>* EnumNames<CanvasRenderMode>::Get() {
    static const std::vector<std::string> names{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
    return &names;
}

bool Canvas::isRootCanvas() const {
    const Transform* parent = transform().Parent();
    return !parent || !parent->gameObject().GetComponentInParent<Canvas>();
}

float Canvas::ScaleFactor(Vector2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, Mathf::Clamp01(matchWidthOrHeight)));
}

Vector2 Canvas::ScreenSize() const {
    Vector2 s = Input::ScreenSize();
    return s.x > 0 && s.y > 0 ? s : referenceResolution;
}

Vector2 Canvas::Size() const {
    Vector2 screen = ScreenSize();
    return screen / ScaleFactor(screen);
}

void Canvas::Place() {
    if (renderMode == CanvasRenderMode::WorldSpace || !isRootCanvas()) return;
    Vector2 screen = ScreenSize();
    float f = ScaleFactor(screen);
    transform().SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
    transform().SetRotation(Quaternion::Identity());
    transform().SetLocalScale({f, f, f});
}

// ---------------------------------------------------------------- graphics

const std::vector<std::string>* EnumNames<ImageType>::Get() {
    static const std::vector<std::string> names{"Simple", "Sliced", "Tiled", "Filled"};
    return &names;
}

const std::vector<std::string>* EnumNames<FillMethod>::Get() {
    static const std::vector<std::string> names{"Horizontal", "Vertical", "Radial90", "Radial180",
                                                "Radial360"};
    return &names;
}

const std::vector<std::string>* EnumNames<TextAnchor>::Get() {
    static const std::vector<std::string> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                "LowerLeft",  "LowerCenter",  "LowerRight"};
    return &names;
}

// ---------------------------------------------------------------- button

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

// ---------------------------------------------------------------- grid

const std::vector<std::string>* EnumNames<GridConstraint>::Get() {
    static const std::vector<std::string> names{"Flexible", "FixedColumnCount", "FixedRowCount"};
    return &names;
}

int GridLayoutGroup::ColumnCount(int childCount) const {
    switch (constraint) {
        case GridConstraint::FixedColumnCount:
            return std::max(1, constraintCount);
        case GridConstraint::FixedRowCount: {
            int rows = std::max(1, constraintCount);
            return std::max(1, (childCount + rows - 1) / rows);
        }
        case GridConstraint::Flexible:
            break;
    }
    const RectTransform* rt = GetComponent<RectTransform>();
    float width = (rt ? rt->rect().width : 0.0f) - static_cast<float>(padding.left + padding.right);
    float step = cellSize.x + spacing.x;
    if (step <= 0) return std::max(1, childCount);
    // A small allowance so that an exact fit is not lost to rounding.
    int fit = static_cast<int>(std::floor((width + spacing.x) / step + 1e-4f));
    return std::max(1, fit);
}

void GridLayoutGroup::Layout() {
    std::vector<Transform*> items;
    for (Transform* child : transform().Children()) {
        GameObject& go = child->gameObject();
        if (!go.activeSelf()) continue;
        if (const LayoutElement* le = go.GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        items.push_back(child);
    }
    if (items.empty()) return;
    int columns = ColumnCount(static_cast<int>(items.size()));
    const RectTransform* own = GetComponent<RectTransform>();
    Rect area = own ? own->rect() : Rect{};
    float left = area.xMin() + static_cast<float>(padding.left);
    float top = area.yMax() - static_cast<float>(padding.top);
    for (size_t i = 0; i < items.size(); ++i) {
        int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        Transform* t = items[i];
        Vector2 pivot{0.5f, 0.5f};
        if (RectTransform* rt = t->gameObject().GetComponent<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0, 1};
            rt->sizeDelta = cellSize;
            pivot = rt->pivot;
        }
        float x = left + static_cast<float>(col) * (cellSize.x + spacing.x) + cellSize.x * pivot.x;
        float y = top - static_cast<float>(row) * (cellSize.y + spacing.y) - cellSize.y * (1.0f - pivot.y);
        t->SetLocalPosition({x, y, t->LocalPosition().z});
    }
}

// ---------------------------------------------------------------- scrolling

const std::vector<std::string>* EnumNames<ScrollMovementType>::Get() {
    static const std::vector<std::string> names{"Unrestricted", "Elastic", "Clamped"};
    return &names;
}

bool ScrollRect::SpanOf(int axis, Span& out) const {
    const RectTransform* c = content.get();
    const RectTransform* view = viewport ? viewport.get() : GetComponent<RectTransform>();
    if (!c || !view) return false;
    Rect v = view->rect(), r = c->rect();
    Vector3 at = c->transform().LocalPosition();
    if (axis == 0)
        out = {v.xMin(), v.width, at.x + r.xMin(), r.width};
    else
        out = {v.yMin(), v.height, at.y + r.yMin(), r.height};
    return out.contentSize > out.viewSize;
}

Vector2 ScrollRect::normalizedPosition() const {
    Vector2 n;
    Span s;
    // x: 0 with the content's left edge at the viewport's; y: 1 with the top edges together.
    if (SpanOf(0, s)) n.x = (s.viewMin - s.contentMin) / (s.contentSize - s.viewSize);
    if (SpanOf(1, s)) n.y = (s.contentMin - s.viewMin) / (s.viewSize - s.contentSize);
    return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector3 at = c->transform().LocalPosition();
    Rect r = c->rect();
    Span s;
    if (SpanOf(0, s)) at.x = s.viewMin - position.x * (s.contentSize - s.viewSize) - r.xMin();
    if (SpanOf(1, s)) at.y = s.viewMin + position.y * (s.viewSize - s.contentSize) - r.yMin();
    c->transform().SetLocalPosition(at);
}

void ScrollRect::ScrollBy(Vector2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    Span s;
    Vector3 at = c->transform().LocalPosition();
    if (horizontal && SpanOf(0, s)) at.x += delta.x;
    if (vertical && SpanOf(1, s)) at.y += delta.y;
    c->transform().SetLocalPosition(at);
    if (movementType == ScrollMovementType::Unrestricted) return;
    Vector2 n = normalizedPosition();
    SetNormalizedPosition({Mathf::Clamp01(n.x), Mathf::Clamp01(n.y)});
}

// ---------------------------------------------------------------- registration

MUNCH_REGISTER(RectTransform);
MUNCH_REGISTER(Canvas);
MUNCH_REGISTER(Graphic);
MUNCH_REGISTER_DERIVED(Image, Graphic);
MUNCH_REGISTER_DERIVED(Text, Graphic);
MUNCH_REGISTER_DERIVED(TextLabel, Graphic);
MUNCH_REGISTER(Button);
MUNCH_REGISTER(Shadow);
MUNCH_REGISTER(LayoutElement);
MUNCH_REGISTER(GridLayoutGroup, ops.Add("Layout", &GridLayoutGroup::Layout));
MUNCH_REGISTER(ScrollRect);

void Canvas::RegisterWithSystems(bool enabled) {
    EnabledList<Canvas>::Track(*this, enabled);
}

}  // namespace engine
