/*
 * Works out the sizes and positions of anchored UI rectangles under a canvas, and adds the safe
 * area, grid, scrolling and button behaviour built on them. Canvas::Place turns the screen into a
 * scale and a canvas size, then LayOut walks the objects below from parent to child, moving each
 * rectangle with its parent's. RectTransform::rect() answers the same sizes on demand by climbing
 * to the canvas. The parts share the transform hierarchy's version number: cached rectangles, node
 * lists and grid cells are reused while it and their other recorded inputs stay the same, so a
 * change to a rectangle's fields has to be reported to the hierarchy.
 */
#include "engine/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

namespace {

// Blends each axis with its own fraction and does not clamp, so a pivot outside 0..1 extends the
// line past the anchors instead of sticking to one of them.
Vector2 LerpUnclamped(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

}  // namespace

// ---------------------------------------------------------------- rectangles

void RectTransform::Change(Vector2& field, Vector2 value) {
    // Writing an equal value must not count as a change: a new hierarchy version would throw away
    // every rectangle and layout cached against the old one.
    if (field == value) return;
    field = value;
    if (attached()) transform().NoteHierarchyChanged();
}

// Records the parent rectangle that the present local position belongs to. FollowParent later
// measures its shift from this record, so setting it moves nothing by itself.
void RectTransform::SetPlacedIn(const Rect& parent) {
    if (hasPlacedIn_ && placedIn_ == parent) return;
    placedIn_ = parent;
    hasPlacedIn_ = true;
    if (attached()) transform().NoteHierarchyChanged();
}

void RectTransform::Fields(FieldVisitor& v) {
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("sizeDelta", sizeDelta_);
    // A visitor may write the fields now or later through the references it keeps (a scene being
    // read, a copy being made), so the hierarchy is told either way; neither happens every frame.
    if (attached()) transform().NoteHierarchyChanged();
}

// Without a parent, or with a parent that has no RectTransform, the result is an empty rectangle
// at the origin. Anchors then have no effect: the reference point is (0, 0) and the size is
// sizeDelta alone.
Rect RectTransform::ParentRect() const {
    const Transform* parent = transform().Parent();
    if (!parent) return {};
    const RectTransform* rt = parent->gameObject().GetComponent<RectTransform>();
    return rt ? rt->rect() : Rect{};
}

Rect RectTransform::rect() const {
    // Asked for many times a frame (hints, grids, scrolling, the layout): the chain up to the canvas
    // is walked again only when something in it changed.
    const uint64_t version = transform().HierarchyVersion();
    // The version does not cover a screen resize, so the size of the canvas at the top is compared
    // too. A rectangle with no canvas above it depends on the version alone.
    if (rectVersion_ == version && (!rectCanvas_ || SameBits(rectCanvas_->Size(), rectCanvasSize_)))
        return rect_;
    return ComputeRect();
}

// Recomputes the size from the top down by recursing through the parent's rect(), then stores it
// with the version and canvas size it was made from. A root canvas takes its size from the screen,
// not from its anchors; a nested canvas is sized like any other rectangle. Example: parent width
// 400, anchors 0 to 1 and sizeDelta -20 give a width of 380, and with pivot 0.5 the rectangle
// starts at x = -190.
Rect RectTransform::ComputeRect() const {
    Vector2 size;
    const Canvas* top = nullptr;
    const Canvas* canvas = GetComponent<Canvas>();
    if (canvas && canvas->isRootCanvas()) {
        size = canvas->Size();
        top = canvas;
    } else {
        Vector2 parent;
        if (const Transform* p = transform().Parent())
            if (const RectTransform* rt = p->gameObject().GetComponent<RectTransform>()) {
                // rect() has to run before rectCanvas_ is read, because that call is what brings
                // the parent's cached canvas up to date.
                parent = rt->rect().size();
                top = rt->rectCanvas_;
            }
        size = {(anchorMax_.x - anchorMin_.x) * parent.x + sizeDelta_.x,
                (anchorMax_.y - anchorMin_.y) * parent.y + sizeDelta_.y};
    }
    // The rectangle is relative to the pivot, which is the local origin, so x and y are zero or
    // negative for a pivot within 0..1 and a size that is not negative.
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    rectVersion_ = transform().HierarchyVersion();
    rectCanvas_ = top;
    rectCanvasSize_ = top ? top->Size() : Vector2{};
    return rect_;
}

// The same size rule as ComputeRect, but for a parent rectangle handed in, without reading or
// writing the cache. This lets a layout pass use parents it has just computed, or ones for a size
// that is not the current one.
Rect RectTransform::RectIn(const Rect& parent) const {
    Vector2 size{(anchorMax_.x - anchorMin_.x) * parent.width + sizeDelta_.x,
                 (anchorMax_.y - anchorMin_.y) * parent.height + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The point in the parent, in the parent's local units, from which the anchored position is
// measured. With stretched anchors the pivot chooses the place between them: for a parent from x =
// -200 with width 400, anchors 0 to 1 and pivot 0.25 give -200 + 400 * 0.25 = -100.
Vector2 RectTransform::AnchorReferenceIn(const Rect& p) const {
    Vector2 anchor = LerpUnclamped(anchorMin_, anchorMax_, pivot_);
    return {p.x + p.width * anchor.x, p.y + p.height * anchor.y};
}

Vector2 RectTransform::AnchorReference() const {
    return AnchorReferenceIn(ParentRect());
}

// Keeps the anchored position constant when the parent's rectangle changes. The first call just
// records the parent, taking the present position as right for it. Later calls move by the
// difference between the old and new reference points: with both anchors at 1 and a centred parent
// growing from 400 to 500 wide, the reference goes from 200 to 250, so the object moves 50 to the
// right.
void RectTransform::FollowParent(const Rect& parent) {
    if (!hasPlacedIn_) {
        SetPlacedIn(parent);
        return;
    }
    if (placedIn_ == parent) return;
    Vector2 shift = AnchorReferenceIn(parent) - AnchorReferenceIn(placedIn_);
    Vector3 local = transform().LocalPosition();
    transform().SetLocalPosition({local.x + shift.x, local.y + shift.y, local.z});
    // Stored directly and not through SetPlacedIn, so following a parent does not itself report a
    // hierarchy change through that call.
    placedIn_ = parent;
}

// ---------------------------------------------------------------- safe area

void SafeArea::Apply(Vector2 screen) {
    if (const RectTransform* rt = GetComponent<RectTransform>()) ApplyIn(screen, rt->ParentRect());
}

// Turns the insets into anchors, which makes the result independent of the canvas scale: a left
// inset of 50 on a screen 1000 wide puts the lower anchor at 0.05. The parent is taken to span the
// whole screen. A screen without size leaves everything as it was, which also keeps the divisions
// valid.
void SafeArea::ApplyIn(Vector2 screen, const Rect& parent) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || screen.x <= 0 || screen.y <= 0) return;
    Input::Insets in = Input::SafeAreaInsets();
    auto fraction = [](float v, float of) { return Mathf::Clamp01(std::max(0.0f, v) / of); };
    Vector2 lo{fraction(in.left, screen.x), fraction(in.bottom, screen.y)};
    Vector2 hi{1 - fraction(in.right, screen.x), 1 - fraction(in.top, screen.y)};
    // Insets that together exceed the screen would put the upper anchor below the lower one; this
    // gives a size of zero instead of a negative one.
    hi = {std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
    rt->SetAnchors(lo, hi);
    rt->SetSizeDelta({0, 0});
    // Read after the anchors are set, since it depends on them. Placing the object exactly on it
    // makes the anchored position zero, so with a zero sizeDelta the rectangle fills the area
    // between the anchors.
    Vector2 ref = rt->AnchorReferenceIn(parent);
    Vector3 local = transform().LocalPosition();
    transform().SetLocalPosition({ref.x, ref.y, local.z});
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 local = transform().LocalPosition();
    Vector2 ref = AnchorReference();
    return {local.x - ref.x, local.y - ref.y};
}

// The inverse of anchoredPosition(): the offset is added to the anchor reference for the parent's
// current rectangle, and the local z is kept.
void RectTransform::SetAnchoredPosition(Vector2 position) {
    Vector2 ref = AnchorReference();
    Vector3 local = transform().LocalPosition();
    transform().SetLocalPosition({ref.x + position.x, ref.y + position.y, local.z});
}

// Solves the size rule for sizeDelta, leaving the anchors and the other axis alone. Example:
// anchors 0.25 to 0.75 in a parent 400 wide already give 200, so asking for 300 stores a delta of
// 100.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parent = ParentRect().size();
    Vector2 delta = sizeDelta_;
    if (axis == Axis::Horizontal)
        delta.x = size - (anchorMax_.x - anchorMin_.x) * parent.x;
    else
        delta.y = size - (anchorMax_.y - anchorMin_.y) * parent.y;
    SetSizeDelta(delta);
}

// ---------------------------------------------------------------- canvas

const std::vector<std::string>* EnumNames<CanvasRenderMode>::Get() {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The other name lists below work the same way.
    static const std::vector<std::string> names{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
    return &names;
}

const std::vector<std::string>* EnumNames<ScreenMatchMode>::Get() {
    static const std::vector<std::string> names{"MatchWidthOrHeight", "Expand"};
    return &names;
}

// The search starts at the parent, so the canvas itself is not counted. A canvas anywhere above
// makes this one nested, and it is then sized and placed as an ordinary rectangle.
bool Canvas::isRootCanvas() const {
    const Transform* parent = transform().Parent();
    return !parent || !parent->gameObject().GetComponentInParent<Canvas>();
}

float Canvas::ScaleFactor(Vector2 screen) const {
    // Keeps zero and negative values out of the divisions and logarithms below; the canvas is then
    // unscaled.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    if (screenMatchMode == ScreenMatchMode::Expand) {
        Input::Insets in = Input::SafeAreaInsets();
        float width = screen.x - std::max(0.0f, in.left) - std::max(0.0f, in.right);
        float height = screen.y - std::max(0.0f, in.top) - std::max(0.0f, in.bottom);
        if (width <= 0 || height <= 0) return 1.0f;
        // The smaller ratio lets the whole reference area fit inside the screen less its insets;
        // the canvas gets extra room on the other axis.
        return std::min(width / referenceResolution.x, height / referenceResolution.y);
    }
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    // Blending the logarithms makes opposite ratios cancel. A screen twice as wide and half as
    // tall as the reference, matched at 0.5, gives logs 1 and -1, so the scale is 2^0 = 1, where a
    // plain average of 2 and 0.5 would give 1.25.
    return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, Mathf::Clamp01(matchWidthOrHeight)));
}

// While the input reports no usable screen size, the reference resolution stands in for it, so
// layout can still run.
Vector2 Canvas::ScreenSize() const {
    Vector2 s = Input::ScreenSize();
    return s.x > 0 && s.y > 0 ? s : referenceResolution;
}

void Canvas::UpdateSizing(Vector2 screen) const {
    UpdateSizing(screen, Input::SafeAreaInsets());
}

void Canvas::UpdateSizing(Vector2 screen, const Input::Insets& in) const {
    // The positions in this array matter: Place reads the screen and insets back from entries 0 to
    // 5, and SizedFor compares the settings with entries 6 to 8.
    const Sizing now{{screen.x, screen.y, in.left, in.top, in.right, in.bottom, referenceResolution.x,
                      referenceResolution.y, matchWidthOrHeight},
                     static_cast<int>(screenMatchMode)};
    if (hasSized_ && SameBits(now, sized_)) return;
    scale_ = ScaleFactor(screen);
    size_ = screen / scale_;
    sized_ = now;
    hasSized_ = true;
}

// Tells whether the stored size still holds for this screen version and the current settings.
// UpdateSizing does not store the version, so Size and Place set sizedInput_ themselves after
// calling it.
bool Canvas::SizedFor(uint64_t input) const {
    return hasSized_ && sizedInput_ == input && SameBits(referenceResolution.x, sized_.values[6]) &&
           SameBits(referenceResolution.y, sized_.values[7]) &&
           SameBits(matchWidthOrHeight, sized_.values[8]) && static_cast<int>(screenMatchMode) == sized_.mode;
}

Vector2 Canvas::Size() const {
    // Asked for by every rectangle's check: the screen's version and the settings stand for the
    // screen and its insets while neither changed.
    const uint64_t input = Input::ScreenVersion();
    if (SizedFor(input)) return size_;
    UpdateSizing(ScreenSize());
    sizedInput_ = input;
    return size_;
}

// Puts a root screen canvas where one world unit is one screen pixel, then lays out what is below
// it. World-space and nested canvases are left where they are.
void Canvas::Place() {
    if (renderMode == CanvasRenderMode::WorldSpace || !isRootCanvas()) return;
    const uint64_t input = Input::ScreenVersion();
    Vector2 screen;
    Input::Insets insets;
    if (SizedFor(input)) {
        // The screen and insets the sizes were worked out from are still the input's.
        screen = {sized_.values[0], sized_.values[1]};
        insets = {sized_.values[2], sized_.values[3], sized_.values[4], sized_.values[5]};
    } else {
        screen = ScreenSize();
        insets = Input::SafeAreaInsets();
        UpdateSizing(screen, insets);
        sizedInput_ = input;
    }
    float f = scale_;
    Transform& t = transform();
    // Example: a 2000 by 1000 screen at scale 2 has a canvas size of 1000 by 500, its centre at
    // (1000, 500), and covers the screen exactly once scaled.
    const Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0.0f}, scale{f, f, f};
    // At the top of its hierarchy the values are stored as given: when they are already there, bit
    // for bit, writing them again would only make everything below forget its kept world values.
    if (t.Parent() || !SameBits(t.LocalPosition(), centre) ||
        !SameBits(t.LocalRotation(), Quaternion::Normalize(Quaternion::Identity())) ||
        !SameBits(t.LocalScale(), scale)) {
        t.SetPosition(centre);
        t.SetRotation(Quaternion::Identity());
        t.SetLocalScale(scale);
    }
    // Runs even if the canvas did not move, because objects below may have changed; LayOut returns
    // early by itself when nothing did.
    LayOut(screen, insets);
}

namespace {

// The parent rectangles of the layout the scene was written for.
void Remember(const Transform& node, const Rect& nodeRect) {
    for (Transform* child : node.Children()) {
        RectTransform* rt = child->gameObject().GetComponent<RectTransform>();
        if (!rt) {
            // An object without a rectangle breaks the chain: its children are placed in an empty
            // parent, just as ParentRect() and LayOut treat them.
            Remember(*child, Rect{});
            continue;
        }
        rt->SetPlacedIn(nodeRect);
        Remember(*child, rt->RectIn(nodeRect));
    }
}

}  // namespace

// Lists the objects below depth first, each with the index of its parent, or -1 for the canvas. A
// parent therefore stands before its children, which LayOut relies on to fill rects_ in one
// forward loop. Objects without a RectTransform are listed too, so that their children have a
// parent entry.
void Canvas::CollectNodes(const Transform& node, int parent) {
    for (Transform* child : node.Children()) {
        GameObject& go = child->gameObject();
        RectTransform* rt = go.GetComponent<RectTransform>();
        nodes_.push_back({rt, rt ? go.GetComponent<SafeArea>() : nullptr, parent});
        CollectNodes(*child, static_cast<int>(nodes_.size()) - 1);
    }
}

void Canvas::LayOut(Vector2 screen, const Input::Insets& in) {
    const RectTransform* own = GetComponent<RectTransform>();
    if (!own) return;
    const bool first = !laidOut_;
    if (first) {
        // The scene's positions are written for the reference size.
        laidOut_ = true;
        Vector2 r = referenceResolution;
        Remember(transform(), {-own->pivot().x * r.x, -own->pivot().y * r.y, r.x, r.y});
    }
    const Transform* root = &transform().Root();
    // Read after Remember, whose SetPlacedIn calls report hierarchy changes; an earlier reading
    // would be out of date at once.
    const uint64_t version = transform().HierarchyVersion();
    // The root is compared along with the version, so an equal number met under a different root
    // is not taken for an unchanged hierarchy.
    if (nodesVersion_ != version || nodesRoot_ != root) {
        nodes_.clear();
        CollectNodes(transform(), -1);
        nodesVersion_ = version;
        nodesRoot_ = root;
    }
    // The canvas's own rectangle for the size just worked out in Place: kept while its hierarchy is
    // as it was and the canvas has that size (what rect() would compare, without asking the screen
    // again).
    const Rect rootRect =
        own->rectVersion_ == version && own->rectCanvas_ == this && SameBits(own->rectCanvasSize_, size_)
            ? own->rect_
            : own->rect();
    const float insets[4] = {in.left, in.top, in.right, in.bottom};
    // With the same objects, canvas rectangle, screen and insets the pass would give the same
    // result, so it is skipped. The first pass runs regardless, since it moves everything from the
    // reference size to the real one.
    if (!first && laidOutVersion_ == version && laidOutRoot_ == rootRect && laidOutScreen_ == screen &&
        std::equal(insets, insets + 4, laidOutInsets_))
        return;
    // Every rectangle follows its parent's; each is worked out from the parent's just computed
    // (below a canvas no object is a root canvas, so this is what rect() would say).
    rects_.resize(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        const Rect& parent = n.parent < 0 ? rootRect : rects_[static_cast<size_t>(n.parent)];
        if (!n.rect) {
            rects_[i] = Rect{};
            continue;
        }
        // The order matters: the shift uses the anchors the old position was made with, then a
        // safe area replaces anchors and position, and the rectangle computed last has the new
        // anchors for the children to use.
        n.rect->FollowParent(parent);
        if (n.safe) n.safe->ApplyIn(screen, parent);
        rects_[i] = n.rect->RectIn(parent);
    }
    // A safe area that took new anchors in this pass changed the hierarchy; its children were laid
    // out for them already.
    laidOutVersion_ = transform().HierarchyVersion();
    // The pass changed anchors, not which objects there are, so the node list is carried over to
    // the new version and need not be collected again.
    if (laidOutVersion_ != version) nodesVersion_ = laidOutVersion_;
    laidOutRoot_ = rootRect;
    laidOutScreen_ = screen;
    std::copy(insets, insets + 4, laidOutInsets_);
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
    // The result tells the caller whether the click was delivered; a button that is disabled,
    // inactive or not interactable invokes nothing.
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
            // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
            return std::max(1, (childCount + rows - 1) / rows);
        }
        case GridConstraint::Flexible:
            break;
    }
    const RectTransform* rt = GetComponent<RectTransform>();
    float width = (rt ? rt->rect().width : 0.0f) - static_cast<float>(padding.left + padding.right);
    float step = cellSize.x + spacing.x;
    // Cells that take no width give no count to divide by, so all children go in one row.
    if (step <= 0) return std::max(1, childCount);
    // A small allowance so that an exact fit is not lost to rounding.
    int fit = static_cast<int>(std::floor((width + spacing.x) / step + 1e-4f));
    return std::max(1, fit);
}

// Compares every input recorded by the last Layout, then the children themselves, which the
// version does not fully cover.
bool GridLayoutGroup::UpToDate(uint64_t version, const Rect& area) {
    if (version != laidOutVersion_ || !SameBits(area, laidOutArea_) || padding.left != laidOutPadding_.left ||
        padding.right != laidOutPadding_.right || padding.top != laidOutPadding_.top ||
        padding.bottom != laidOutPadding_.bottom || !SameBits(cellSize, laidOutCellSize_) ||
        !SameBits(spacing, laidOutSpacing_) || constraint != laidOutConstraint_ ||
        constraintCount != laidOutConstraintCount_)
        return false;
    // Shown or hidden and ignoring layout or not do not tell the hierarchy; a child moved by someone
    // else since is put back. One walk: each child still takes part or not as it did, in the same
    // place among the items, where it was put.
    size_t next = 0;
    for (const Child& c : children_) {
        if (!c.object->activeSelf() || (c.element && c.element->ignoreLayout)) {
            if (c.item != kNoItem) return false;
            continue;
        }
        // Also catches a child that takes part now but did not before, since its item is still
        // kNoItem. Past this check, next is a valid index into placed_, which has one entry for
        // each item.
        if (c.item != next) return false;
        const Vector3 at = c.transform->LocalPosition();
        if (!SameBits(Vector2{at.x, at.y}, placed_[next])) return false;
        ++next;
    }
    return next == items_.size();
}

void GridLayoutGroup::Layout() {
    const uint64_t version = transform().HierarchyVersion();
    if (version != childrenVersion_) {
        // The children and their components stay as they are while the version does.
        children_.clear();
        for (Transform* child : transform().Children()) {
            GameObject& go = child->gameObject();
            children_.push_back(
                {child, &go, go.GetComponent<LayoutElement>(), go.GetComponent<RectTransform>(), kNoItem});
        }
        childrenVersion_ = version;
        // The items point into children_, so they must not outlive the list just rebuilt.
        items_.clear();
    }
    const RectTransform* own = GetComponent<RectTransform>();
    Rect area = own ? own->rect() : Rect{};
    if (UpToDate(version, area)) return;
    items_.clear();
    for (Child& c : children_) {
        c.item = kNoItem;
        if (!c.object->activeSelf()) continue;
        if (c.element && c.element->ignoreLayout) continue;
        c.item = items_.size();
        items_.push_back(&c);
    }
    placed_.clear();
    if (!items_.empty()) {
        int columns = ColumnCount(static_cast<int>(items_.size()));
        float left = area.xMin() + static_cast<float>(padding.left);
        // Rows are filled from the top down while y grows upwards, so each row's offset is
        // subtracted.
        float top = area.yMax() - static_cast<float>(padding.top);
        for (size_t i = 0; i < items_.size(); ++i) {
            int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
            Transform* t = items_[i]->transform;
            Vector2 pivot{0.5f, 0.5f};
            if (RectTransform* rt = items_[i]->rect) {
                // Both anchors sit on the parent's top left corner, so the parent's size drops out
                // and sizeDelta is the cell size itself.
                rt->SetAnchors({0, 1}, {0, 1});
                rt->SetSizeDelta(cellSize);
                pivot = rt->pivot();
            }
            // The position is that of the pivot, not of the cell's corner. With cells 100 wide,
            // gaps of 10 and pivot 0.5, column 1 lands at left + 110 + 50. Vertically the pivot is
            // measured from the top, hence 1 - pivot.y.
            float x = left + static_cast<float>(col) * (cellSize.x + spacing.x) + cellSize.x * pivot.x;
            float y =
                top - static_cast<float>(row) * (cellSize.y + spacing.y) - cellSize.y * (1.0f - pivot.y);
            t->SetLocalPosition({x, y, t->LocalPosition().z});
            placed_.push_back({x, y});
        }
    }
    // The cells given above changed only the children's rectangles, not who the children are; the
    // rectangle is read again in case they did (a grid inside its own children's sizes).
    const uint64_t after = transform().HierarchyVersion();
    if (childrenVersion_ == version) childrenVersion_ = after;
    // The version after the writes is stored; the one read at the start would make the grid's own
    // changes look like someone else's on the next call.
    laidOutVersion_ = after;
    laidOutArea_ = own ? own->rect() : Rect{};
    laidOutPadding_ = padding;
    laidOutCellSize_ = cellSize;
    laidOutSpacing_ = spacing;
    laidOutConstraint_ = constraint;
    laidOutConstraintCount_ = constraintCount;
}

// ---------------------------------------------------------------- scrolling

const std::vector<std::string>* EnumNames<ScrollMovementType>::Get() {
    static const std::vector<std::string> names{"Unrestricted", "Elastic", "Clamped"};
    return &names;
}

// Measures view and content along one axis (0 is x, otherwise y). The content's local position is
// used as a position in the view's space, which fits content that is a direct child of the view.
// Without a viewport the object's own rectangle serves. True means the content is larger than the
// view, so callers may divide by the difference of the sizes.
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
    // The inverse of normalizedPosition(). Subtracting the rectangle's own minimum turns the
    // wanted edge into a pivot position: 0.25 in the example there wants the edge at -50, and a
    // centred pivot (minimum -150) gives x = 100. An axis that cannot scroll keeps its position.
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
    // Clamping the fraction brings the content back to its end: at 0.9 of a 200 range, a move of
    // -50 gives 1.15, which becomes 1. This applies to every movement type other than
    // Unrestricted.
    SetNormalizedPosition({Mathf::Clamp01(n.x), Mathf::Clamp01(n.y)});
}

void ScrollRect::BeginDrag() {
    dragging_ = true;
    // Drops any glide still running, so it does not resume from the old speed.
    velocity_ = {};
}

void ScrollRect::EndDrag(Vector2 velocity) {
    dragging_ = false;
    velocity_ = inertia ? velocity : Vector2{};
}

void ScrollRect::OnFrame() {
    if (dragging_) return;
    // Below one unit per second the glide counts as finished and is set to exactly zero.
    if (!inertia || velocity_.Magnitude() < 1.0f) {
        velocity_ = {};
        return;
    }
    const float dt = Time::deltaTime();
    const Vector2 before = normalizedPosition();
    ScrollBy(velocity_ * dt);
    const Vector2 after = normalizedPosition();
    // Stopped by an end: the glide ends there.
    if (after.x == before.x) velocity_.x = 0;
    if (after.y == before.y) velocity_.y = 0;
    // The rate is the share of speed left after one second, and the power makes it independent of
    // the frame rate: at 0.25, two frames of half a second each keep 0.5, together 0.25.
    velocity_ = velocity_ * std::pow(Mathf::Clamp01(decelerationRate), dt);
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
MUNCH_REGISTER(SafeArea);

void Canvas::RegisterWithSystems(bool enabled) {
    EnabledList<Canvas>::Track(*this, enabled);
}

}  // namespace engine
