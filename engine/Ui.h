#pragma once
// Interface data: canvases, rectangles beside the transform, images, texts, buttons, shadow effects,
// the grid layout and scrolling. The platform draws them; the small behaviours here are the ones the
// game relies on (fill clamping, button presses, grid placement, canvas placement, scrolling).
//
// Positions stay with the Transform. A RectTransform adds the element's size, anchors and pivot:
// its rectangle is (anchorMax - anchorMin) x the parent's size + sizeDelta, placed around the
// Transform's local position (the element's pivot point, in the parent's units, relative to the
// parent's pivot). A root screen-space canvas places itself at the screen's centre scaled by its
// scale factor, so world x and y of its elements are screen pixels from the bottom-left corner.
//
// A scene lays its interface out for the canvas's reference resolution. When the canvas (or any
// element's parent) has another size, each element keeps its distance from its anchors: an element
// anchored to the top-right corner stays that far from the top-right corner on every screen.
#include <string>
#include <vector>

#include "engine/Calls.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool operator==(const Rect&) const = default;
};

class Canvas;

class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    // The layout inputs. Each setter that changes a value tells the hierarchy (a canvas lays its
    // elements out again only when something in its hierarchy changed).
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }  // the size beyond the anchors' span
    void SetAnchorMin(Vector2 v) { Change(anchorMin_, v); }
    void SetAnchorMax(Vector2 v) { Change(anchorMax_, v); }
    void SetAnchors(Vector2 min, Vector2 max) {
        Change(anchorMin_, min);
        Change(anchorMax_, max);
    }
    void SetPivot(Vector2 v) { Change(pivot_, v); }
    void SetSizeDelta(Vector2 v) { Change(sizeDelta_, v); }

    // The rectangle in the element's own space (the pivot at the origin). A root canvas's rectangle
    // is the canvas size.
    Rect rect() const;
    // The parent's rectangle, or an empty one when the parent has no RectTransform.
    Rect ParentRect() const;
    // The pivot's offset from the anchors' reference point, read from and written to the Transform.
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    // Makes the rectangle `size` long on one axis, keeping the anchors (sizeDelta absorbs it).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle this element has inside a parent rectangle `parent` (its own space).
    Rect RectIn(const Rect& parent) const;
    // Keeps the distance from the anchors when the parent's rectangle is no longer the one the
    // position was set against; the first call only remembers the parent's rectangle.
    void FollowParent(const Rect& parent);
    void SetPlacedIn(const Rect& parent);

    void Fields(FieldVisitor& v) override;

private:
    friend class SafeArea;
    friend class Canvas;
    Vector2 AnchorReference() const;
    Vector2 AnchorReferenceIn(const Rect& parent) const;
    void Change(Vector2& field, Vector2 value);
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Rect placedIn_;
    bool hasPlacedIn_ = false;
    // rect() as last worked out: it holds while the hierarchy's version is the same (every field of
    // every rectangle up the chain, the chain's shape and its components) and the root canvas at its
    // top, if any, still has the size it had.
    mutable Rect rect_;
    mutable uint64_t rectVersion_ = 0;  // 0: none yet (versions start at 1)
    mutable const Canvas* rectCanvas_ = nullptr;
    mutable Vector2 rectCanvasSize_;
    Rect ComputeRect() const;
};

// Keeps an element (a child of a root screen-space canvas) over the part of the screen that no notch,
// rounded corner or home bar covers (Input::SafeAreaInsets): the canvas sets its anchors to that part
// before each layout.
class SafeArea : public Component {
public:
    void Apply(Vector2 screen);
    // The same with the parent's rectangle already known.
    void ApplyIn(Vector2 screen, const Rect& parent);
    void Fields(FieldVisitor&) override {}
};

enum class CanvasRenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
template <>
struct EnumNames<CanvasRenderMode> {
    static const std::vector<std::string>* Get();
};

enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1 };
template <>
struct EnumNames<ScreenMatchMode> {
    static const std::vector<std::string>* Get();
};

class Canvas : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<Canvas>

public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    // Layout is made for this screen size; other screens scale it. MatchWidthOrHeight weighs width
    // and height by matchWidthOrHeight (0 width, 1 height, on a logarithmic scale); Expand scales so
    // that the reference size fits whole inside the screen's safe area, the canvas growing on the
    // other axis (a tall phone gets a taller canvas, a tablet a wider one).
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;
    int sortingOrder = 0;

    // No canvas above it.
    bool isRootCanvas() const;
    float ScaleFactor(Vector2 screenSize) const;
    // The screen (Input::ScreenSize, or the reference resolution when no screen is known yet) and
    // this canvas's size in its own units.
    Vector2 ScreenSize() const;
    Vector2 Size() const;
    // Places a root screen-space canvas over the screen and lays its elements out for its size
    // (runs when enabled and in each late step).
    void Place();

    void OnEnabled() override { Place(); }
    void OnLateFrame() override { Place(); }

    void Fields(FieldVisitor& v) override {
        v("renderMode", renderMode);
        v("referenceResolution", referenceResolution);
        v("screenMatchMode", screenMatchMode);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("sortingOrder", sortingOrder);
    }

private:
    // The scale and size as last worked out, and the inputs they were worked out from (the screen,
    // its insets and the settings above: public fields, so compared rather than told), bit for bit.
    struct Sizing {
        float values[9];
        int mode;
    };
    mutable Sizing sized_{};
    mutable bool hasSized_ = false;
    mutable uint64_t sizedInput_ = 0;  // Input::ScreenVersion() when sized_ was taken from the input
    mutable float scale_ = 1;
    mutable Vector2 size_;
    // The sizes hold for the input's screen of this version and the settings as they are.
    bool SizedFor(uint64_t input) const;
    void UpdateSizing(Vector2 screen) const;
    void UpdateSizing(Vector2 screen, const Input::Insets& insets) const;
    // Every element under the canvas (shown or not) follows its anchors for the current sizes; only
    // when one of the inputs changed since the last pass: the hierarchy (shape, anchors, pivots,
    // sizes), the canvas's size, the screen or its safe area.
    void LayOut(Vector2 screen, const Input::Insets& insets);
    bool laidOut_ = false;
    // The layout walk's order, kept while the hierarchy does not change: each object below the
    // canvas (its rectangle and safe area, if any) after its parent, with the parent's place (-1:
    // the canvas itself).
    struct Node {
        RectTransform* rect;
        SafeArea* safe;
        int parent;
    };
    std::vector<Node> nodes_;
    std::vector<Rect> rects_;
    uint64_t nodesVersion_ = 0;  // the hierarchy's version when the nodes were collected
    const Transform* nodesRoot_ = nullptr;
    // What the last pass was made for.
    uint64_t laidOutVersion_ = 0;
    Rect laidOutRoot_;
    Vector2 laidOutScreen_;
    float laidOutInsets_[4] = {};
    void CollectNodes(const Transform& node, int parent);
};

// Base of what a canvas draws: a colour and an optional material.
class Graphic : public Behaviour {
public:
    Color color = Color::White();
    MaterialRef material;  // none: the default interface material
    bool raycastTarget = true;

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    Canvas* canvas() const { return GetComponentInParent<Canvas>(); }

    void Fields(FieldVisitor& v) override {
        v("color", color);
        v("material", material);
        v("raycastTarget", raycastTarget);
    }

protected:
    Graphic() = default;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
template <>
struct EnumNames<ImageType> {
    static const std::vector<std::string>* Get();
};
template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::string>* Get();
};

class Image : public Graphic {
public:
    SpriteRef sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    // How much of a filled image shows, 0..1: values above 1 show as full, below 0 (and NaN) as empty.
    float fillAmount() const { return Clamp(fillAmount_); }
    void SetFillAmount(float amount) { fillAmount_ = Clamp(amount); }

    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v("sprite", sprite);
        v("type", type);
        v("fillMethod", fillMethod);
        v("fillAmount", fillAmount_);
        v("fillOrigin", fillOrigin);
        v("fillClockwise", fillClockwise);
        v("preserveAspect", preserveAspect);
    }

private:
    static float Clamp(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }
    float fillAmount_ = 1;
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct EnumNames<TextAnchor> {
    static const std::vector<std::string>* Get();
};

// The plain interface text.
class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    std::string font;  // font asset name; "" is the default font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // A text that does not fit its rectangle (or would break inside a word) is drawn smaller, down
    // to fontSizeMin.
    bool autoSize = true;
    float fontSizeMin = 6;

    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v("text", text_);
        v("font", font);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("autoSize", autoSize);
        v("fontSizeMin", fontSizeMin);
    }

private:
    std::string text_;
};

// The rich text label: text with inline markup, colour, size and a font material (outline, glow...).
class TextLabel : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    MaterialRef fontMaterial;  // none: the font's own material
    std::string font;
    float fontSize = 36;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    // As Text: shrinks to fit its rectangle, down to fontSizeMin.
    bool autoSize = true;
    float fontSizeMin = 6;

    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v("text", text_);
        v("font", font);
        v("fontSize", fontSize);
        v("fontMaterial", fontMaterial);
        v("alignment", alignment);
        v("richText", richText);
        v("autoSize", autoSize);
        v("fontSizeMin", fontSizeMin);
    }

private:
    std::string text_;
};

class Button : public Behaviour {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color disabledColor{0.78431374f, 0.78431374f, 0.78431374f, 0.5f};
    CallList onClick;

    // What a tap on the button does: the click calls run unless the button is not interactable or
    // not active and enabled. True when they ran.
    bool Press();
    // The tint the platform multiplies into the target graphic.
    Color Tint() const { return interactable ? normalColor : disabledColor; }

    void Fields(FieldVisitor& v) override {
        v("interactable", interactable);
        v("targetGraphic", targetGraphic);
        v("normalColor", normalColor);
        v("disabledColor", disabledColor);
        v("onClick", onClick.Bindings());
    }
};

// A drop shadow under the graphic on the same object.
class Shadow : public Behaviour {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;

    void Fields(FieldVisitor& v) override {
        v("effectColor", effectColor);
        v("effectDistance", effectDistance);
        v("useGraphicAlpha", useGraphicAlpha);
    }
};

// Layout hints of one element; a grid skips elements that ignore layout.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    void Fields(FieldVisitor& v) override {
        v("ignoreLayout", ignoreLayout);
        v("minWidth", minWidth);
        v("minHeight", minHeight);
        v("preferredWidth", preferredWidth);
        v("preferredHeight", preferredHeight);
        v("flexibleWidth", flexibleWidth);
        v("flexibleHeight", flexibleHeight);
    }
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    void Fields(FieldVisitor& v) {
        v("left", left);
        v("right", right);
        v("top", top);
        v("bottom", bottom);
    }
};

enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
template <>
struct EnumNames<GridConstraint> {
    static const std::vector<std::string>* Get();
};

// Places its active children in cells, row by row from the upper-left corner of its rectangle,
// each child's pivot where it falls in its cell; children get the cell size and top-left anchors.
class GridLayoutGroup : public Behaviour {
public:
    RectOffset padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    // Columns for this many children: fixed, derived from a fixed row count, or as many as fit the
    // width (at least one).
    int ColumnCount(int childCount) const;
    void Layout();
    void OnLateFrame() override { Layout(); }

    void Fields(FieldVisitor& v) override {
        v("padding", padding);
        v("cellSize", cellSize);
        v("spacing", spacing);
        v("constraint", constraint);
        v("constraintCount", constraintCount);
    }

private:
    // What the last layout was made for; a late frame that finds every input as it was (the
    // hierarchy's version, the rectangle, the settings, which children take part) and every child
    // still where it was put has nothing to do.
    static constexpr size_t kNoItem = SIZE_MAX;
    struct Child {
        Transform* transform;
        const GameObject* object;
        const LayoutElement* element;
        RectTransform* rect;
        size_t item;  // its place in items_ at the last layout, or kNoItem when it took no part
    };
    std::vector<Child> children_;  // this object's children with their components, for childrenVersion_
    uint64_t childrenVersion_ = 0;
    std::vector<const Child*> items_;
    std::vector<Vector2> placed_;  // where each item was put (its local x and y)
    uint64_t laidOutVersion_ = 0;
    Rect laidOutArea_;
    RectOffset laidOutPadding_;
    Vector2 laidOutCellSize_, laidOutSpacing_;
    GridConstraint laidOutConstraint_ = GridConstraint::Flexible;
    int laidOutConstraintCount_ = 0;
    bool UpToDate(uint64_t version, const Rect& area);
};

enum class ScrollMovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
template <>
struct EnumNames<ScrollMovementType> {
    static const std::vector<std::string>* Get();
};

// Scrolls `content` (a child of `viewport`, or of this object when no viewport is set) inside the
// viewport. Normalized positions: x 0 shows the content's left edge, y 1 its top edge.
class ScrollRect : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    ScrollMovementType movementType = ScrollMovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;

    // 0 on an axis where the content does not exceed the viewport.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    // Moves the content by `delta` on the enabled axes where it exceeds the viewport; unless
    // Unrestricted it stays within its range (no elastic overshoot is modelled).
    void ScrollBy(Vector2 delta);

    // A finger or mouse holds the content (no inertia while held); on letting go it glides on at
    // `velocity` (content units a second), slowing by decelerationRate each second, and stops at
    // either end.
    void BeginDrag();
    void EndDrag(Vector2 velocity);
    bool dragging() const { return dragging_; }
    Vector2 velocity() const { return velocity_; }
    void OnFrame() override;

    void Fields(FieldVisitor& v) override {
        v("content", content);
        v("viewport", viewport);
        v("horizontal", horizontal);
        v("vertical", vertical);
        v("movementType", movementType);
        v("elasticity", elasticity);
        v("inertia", inertia);
        v("decelerationRate", decelerationRate);
        v("scrollSensitivity", scrollSensitivity);
    }

private:
    struct Span {
        float viewMin, viewSize, contentMin, contentSize;
    };
    Vector2 velocity_;
    bool dragging_ = false;
    bool SpanOf(int axis, Span& out) const;
};

}  // namespace engine
