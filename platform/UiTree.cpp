/*
 * Flattens the enabled root canvases into one list in drawing order and answers pointer queries
 * against it. CollectUi sorts the roots and gives each to a Walker, which goes down the hierarchy
 * carrying the matrix, the parent's rectangle and the clip, and appends an element per enabled
 * graphic. HitTest reads the list backwards, so what is drawn last is hit first; ButtonOf and
 * ScrollOf then search upwards from the graphic. Elements hold plain pointers, so a list must not
 * outlive the objects it was collected from.
 */
#include "platform/UiTree.h"

#include <algorithm>

#include "engine/EnabledList.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace platform {

using engine::Vector2;
using engine::Vector3;

// Rectangles that do not meet give an inverted result, not a zeroed one: x from 0 to 10 against 20
// to 30 gives x0 = 20 and x1 = 10. Empty() is then true and Contains() fails for every point, and
// further intersections keep it so.
ScreenRect ScreenRect::Intersect(const ScreenRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// Climbs to the root on each call; the Walker multiplies on the way down instead and needs this
// only for starting points.
Mat4 WorldMatrix(const engine::Transform& t) {
    Mat4 local = Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    return t.Parent() ? WorldMatrix(*t.Parent()) * local : local;
}

namespace {

struct Walker {
    std::vector<UiElement>& out;
    engine::Canvas* canvas;
    bool worldSpace;

    // Starts from a corner, not from zero, or a box away from the origin would stretch to reach
    // it. The corners may come in any order.
    static ScreenRect BoundsOf(const Vector2 (&c)[4]) {
        ScreenRect r{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const Vector2& p : c) {
            r.x0 = std::min(r.x0, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.x1 = std::max(r.x1, p.x);
            r.y1 = std::max(r.y1, p.y);
        }
        return r;
    }

    // `parentRect` is the parent's rectangle (none for the canvas itself): below a root canvas each
    // rectangle follows from its parent's, without asking up to the root for every object.
    void Visit(const engine::GameObject& go, const Mat4& parent, const engine::Rect* parentRect,
               std::optional<ScreenRect> clip) {
        // Leaves out the whole subtree, so the children of an inactive object need no check of
        // their ancestors.
        if (!go.activeSelf()) return;
        const engine::Transform& t = go.transform();
        Mat4 m = parent * Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
        const engine::RectTransform* rt = go.GetComponent<engine::RectTransform>();
        engine::Rect rect = !rt ? engine::Rect{} : parentRect ? rt->RectIn(*parentRect) : rt->rect();
        auto place = [&](UiElement& e) {
            e.toScreen = m;
            e.rect = rect;
            Vector3 c[4] = {m.TransformPoint({rect.xMin(), rect.yMin(), 0}),
                            m.TransformPoint({rect.xMin(), rect.yMax(), 0}),
                            m.TransformPoint({rect.xMax(), rect.yMax(), 0}),
                            m.TransformPoint({rect.xMax(), rect.yMin(), 0})};
            for (int i = 0; i < 4; ++i) e.corners[i] = {c[i].x, c[i].y};
        };
        for (const auto& component : go.Components()) {
            if (!component->IsBehaviour()) continue;  // every graphic is one; rectangles are not
            auto* g = dynamic_cast<engine::Graphic*>(component.get());
            if (!g || !g->enabled()) continue;
            UiElement e;
            e.graphic = g;
            e.canvas = canvas;
            // The object's own graphics take the clip from above; the clip of a scroll view on
            // this same object starts with its children.
            e.clip = clip;
            e.worldSpace = worldSpace;
            place(e);
            out.push_back(e);
        }
        // A scroll view clips its content to its viewport (or to itself).
        std::optional<ScreenRect> childClip = clip;
        // Clips are in screen pixels, while matrices on a world-space canvas lead to world units,
        // so no clip is made there.
        if (const auto* scroll = go.GetComponent<engine::ScrollRect>();
            scroll && scroll->enabled() && !worldSpace) {
            const engine::RectTransform* view = scroll->viewport ? scroll->viewport.get() : rt;
            if (view) {
                // A viewport on another object has not been placed by this walk, so its matrix is
                // composed from the root.
                Mat4 vm = view == rt ? m : WorldMatrix(view->transform());
                engine::Rect r = view->rect();
                Vector2 c[4];
                // Two opposite corners define the box of an unrotated viewport; BoundsOf puts them
                // in order if a negative scale swaps them.
                Vector3 p0 = vm.TransformPoint({r.xMin(), r.yMin(), 0}),
                        p1 = vm.TransformPoint({r.xMax(), r.yMax(), 0});
                c[0] = {p0.x, p0.y};
                c[1] = {p1.x, p1.y};
                c[2] = {p0.x, p1.y};
                c[3] = {p1.x, p0.y};
                ScreenRect box = BoundsOf(c);
                childClip = clip ? clip->Intersect(box) : box;
            }
        }
        for (engine::Transform* child : t.Children()) Visit(child->gameObject(), m, &rect, childClip);
    }
};

}  // namespace

std::vector<UiElement> CollectUi(const engine::World& world) {
    std::vector<engine::Canvas*> roots;
    // A nested canvas is not a root: the walk of its root reaches its graphics, and they sort with
    // that root.
    for (engine::Canvas* c : engine::EnabledList<engine::Canvas>::Of(world))
        if (c->enabled() && c->isRootCanvas() && !c->gameObject().IsTemplate()) roots.push_back(c);
    // Screen-space canvases by sorting order (stable: equal orders keep scene order); world-space last.
    std::stable_sort(roots.begin(), roots.end(), [](const engine::Canvas* a, const engine::Canvas* b) {
        bool wa = a->renderMode == engine::CanvasRenderMode::WorldSpace;
        bool wb = b->renderMode == engine::CanvasRenderMode::WorldSpace;
        // With a on the screen and b in the world, wb is true and a goes first; swapped, it is
        // false. Sorting order counts only within the same kind.
        if (wa != wb) return wb;
        return a->sortingOrder < b->sortingOrder;
    });
    std::vector<UiElement> out;
    for (engine::Canvas* c : roots) {
        const engine::Transform* parent = c->transform().Parent();
        // Visit applies the canvas's own transform, so the base stops at its parent; starting from
        // the canvas's matrix would apply it twice.
        Mat4 base = parent ? WorldMatrix(*parent) : Mat4::Identity();
        Walker w{out, c, c->renderMode == engine::CanvasRenderMode::WorldSpace};
        w.Visit(c->gameObject(), base, nullptr, std::nullopt);
    }
    return out;
}

namespace {

// Inside the quad (any convex corner order): the point is on the same side of every edge.
bool InsideQuad(const Vector2 (&c)[4], Vector2 p) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        Vector2 a = c[i], b = c[(i + 1) % 4];
        // For the square (0,0), (0,10), (10,10), (10,0), the point (5,5) gives -50 at each edge
        // and is inside. The point (15,5) gives -150, -50, then +50 at the third edge, and is
        // outside.
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0) continue;
        int s = cross > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

}  // namespace

const UiElement* HitTest(const std::vector<UiElement>& elements, Vector2 point) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->worldSpace || !it->graphic->raycastTarget) continue;
        if (it->clip && !it->clip->Contains(point)) continue;
        // The result points into `elements`, so it is valid only until that vector changes or goes
        // away.
        if (InsideQuad(it->corners, point)) return &*it;
    }
    return nullptr;
}

// A label and the background of one button both lead to the same button, so UiPointer still counts
// a click when the press lands on one and the release on the other.
engine::Button* ButtonOf(const UiElement& element) {
    return element.graphic->GetComponentInParent<engine::Button>();
}

engine::ScrollRect* ScrollOf(const UiElement& element) {
    return element.graphic->GetComponentInParent<engine::ScrollRect>();
}

}  // namespace platform
