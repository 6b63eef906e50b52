/*
 * Exercises the engine's interface layer from the outside: bound calls, buttons, images,
 * rectangles, canvases, scroll views and grids. The call tests bind operations to a probe
 * component that appends a line to one shared log, then compare the log with the expected order of
 * calls. The layout tests build objects in a world, set the screen through static Input calls,
 * step a frame so that layout runs, and then read positions and rectangles. Later tests read a
 * result, change one input, and compare the new result with one worked out from scratch or built
 * fresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Calls.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Ui.h"
#include "engine/World.h"

using namespace engine;

namespace {

// The log of calls in the order they ran. It sits at file scope so that probe components and
// lambdas without captures can all append to it. It outlives a single test, so the fixture has to
// empty it.
std::vector<std::string> g_uiCalls;

// Stands in for a game script that buttons call. There is one method for each kind of argument a
// binding can carry, and each writes its name and value to the log, so a wrong argument shows up
// as a wrong string.
class UiProbe : public Behaviour {
public:
    void Tap() { Record("Tap"); }
    void Buy(bool quick) { Record(std::string("Buy:") + (quick ? "true" : "false")); }
    void Count(int n) { Record("Count:" + std::to_string(n)); }
    // std::to_string gives six decimals, so 0.5 becomes "0.500000", and the first four characters
    // leave "0.50".
    void Scale(float f) { Record("Scale:" + std::to_string(f).substr(0, 4)); }
    void Say(std::string s) { Record("Say:" + s); }
    // Logs before it looks at the argument, so the log shows the call even when the object is
    // null. The null check keeps such a call from dereferencing nothing.
    void Hide(GameObject* go) {
        Record("Hide");
        if (go) go->SetActive(false);
    }

private:
    // Prefixes the name of the owning object as it is at the time of the call, for example
    // "Target.Tap". The clone test relies on this to tell two copies of one template apart.
    void Record(const std::string& what) { g_uiCalls.push_back(gameObject().name() + "." + what); }
};
// The strings given here are the ones bindings use, both in the scene text and in Bind. Renaming
// one without the other turns the call into an unknown operation.
MUNCH_REGISTER(UiProbe, ops.Add("Tap", &UiProbe::Tap); ops.Add("Buy", &UiProbe::Buy);
               ops.Add("Count", &UiProbe::Count); ops.Add("Scale", &UiProbe::Scale);
               ops.Add("Say", &UiProbe::Say); ops.Add("Hide", &UiProbe::Hide));

// Adds no behaviour of its own. It exists so that a binding naming the base can be tried on an
// object that holds only the derived component.
class UiProbeChild : public UiProbe {};
MUNCH_REGISTER_DERIVED(UiProbeChild, UiProbe);

struct UiTest : ::testing::Test {
    // The log is shared by the whole process, so without this the lines of one test would count in
    // the next.
    void SetUp() override { g_uiCalls.clear(); }
    World world;
};

// Fills in only whom to call and what. The argument kind keeps its default, so a caller whose
// operation takes a value must set the kind and the value afterwards. The binding is given the
// target's address, not a copy of the object.
CallBinding Bind(GameObject& target, std::string component, std::string operation) {
    CallBinding b;
    b.target = &target;
    b.component = std::move(component);
    b.operation = std::move(operation);
    return b;
}

// Compares each axis to within a thousandth, for positions that come out of several float steps
// where exact equality would be too strict.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

}  // namespace

TEST_F(UiTest, APressRunsTheBoundCallsInOrderWithTheirArgumentsThenCodeListeners) {
    // One binding for each argument kind, in a fixed order. Each names its kind in "argument" and
    // carries the value under a key of that kind, such as "int": 3; the first has no argument at
    // all.
    world.LoadSceneFromText(R"({"objects": [
        {"name": "Target", "components": [{"type": "UiProbe"}]},
        {"name": "Panel"},
        {"name": "Button", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Target", "component": "UiProbe", "operation": "Tap"},
            {"target": "Target", "component": "UiProbe", "operation": "Buy", "argument": "Bool", "bool": true},
            {"target": "Target", "component": "UiProbe", "operation": "Count", "argument": "Int", "int": 3},
            {"target": "Target", "component": "UiProbe", "operation": "Scale", "argument": "Float", "float": 0.5},
            {"target": "Target", "component": "UiProbe", "operation": "Say", "argument": "String", "string": "hi"},
            {"target": "Target", "component": "UiProbe", "operation": "Hide", "argument": "Object",
             "object": "Panel"}]}}]}]})",
                            "buttons");
    auto* button = world.Find("Button")->GetComponent<Button>();
    // Added after the scene has set the bound calls. The log below must show it last, behind all
    // six of them.
    button->onClick.AddListener([] { g_uiCalls.push_back("listener"); });
    EXPECT_TRUE(button->Press());
    EXPECT_EQ(g_uiCalls,
              (std::vector<std::string>{"Target.Tap", "Target.Buy:true", "Target.Count:3",
                                        "Target.Scale:0.50", "Target.Say:hi", "Target.Hide", "listener"}));
    // The log only proves that Hide ran. This proves that the name "Panel" in the scene was
    // resolved to the object that was passed in.
    EXPECT_FALSE(world.Find("Panel")->activeSelf());
}

TEST_F(UiTest, PressesAreIgnoredUnlessTheButtonIsInteractableActiveAndEnabled) {
    GameObject& parent = world.CreateObject("Parent");
    GameObject& go = world.CreateObject("Button", &parent.transform());
    GameObject& target = world.CreateObject("Target");
    target.AddComponent<UiProbe>();
    auto& button = go.AddComponent<Button>();
    button.onClick.Add(Bind(target, "UiProbe", "Tap"));

    // Each row breaks exactly one of the four conditions and leaves the other three true, so a
    // press that gets through points to the condition that was not checked.
    struct Case {
        const char* what;
        bool interactable, enabled, objectActive, parentActive;
    } cases[] = {
        {"not interactable", false, true, true, true},
        {"button disabled", true, false, true, true},
        {"object inactive", true, true, false, true},
        {"parent inactive", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button.interactable = c.interactable;
        button.SetEnabled(c.enabled);
        go.SetActive(c.objectActive);
        parent.SetActive(c.parentActive);
        EXPECT_FALSE(button.Press());
        EXPECT_TRUE(g_uiCalls.empty());
        // Puts all four conditions back, so that the next row is tested on its own fault alone.
        button.interactable = true;
        button.SetEnabled(true);
        go.SetActive(true);
        parent.SetActive(true);
    }
    // With everything restored the same button works. The log holds a single Tap, so the four
    // refused presses were dropped and not saved up for later.
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"Target.Tap"}));
    // Tint follows the interactable flag as soon as it is read; no frame is stepped in between.
    button.interactable = false;
    EXPECT_EQ(button.Tint(), button.disabledColor);
}

TEST_F(UiTest, BrokenBindingsAreReportedOneByOneAndTheOthersStillRun) {
    GameObject& target = world.CreateObject("Target");
    target.AddComponent<UiProbe>();
    GameObject& gone = world.CreateObject("Gone");
    gone.AddComponent<UiProbe>();
    CallList list;
    list.Add(CallBinding{});                                 // no target
    list.Add(Bind(gone, "UiProbe", "Tap"));                  // target destroyed below
    list.Add(Bind(target, "Button", "Press"));               // no such component on the target
    list.Add(Bind(target, "UiProbe", "Dance"));              // no such operation
    // The argument kind is left at its default while Buy expects a bool, so this binding names a
    // real component and a real operation and fails on the argument alone.
    CallBinding wrongKind = Bind(target, "UiProbe", "Buy");  // takes a bool, given none
    list.Add(wrongKind);
    list.Add(Bind(target, "UiProbe", "Tap"));
    // Destroyed after the binding was added, so the list holds a binding whose target has gone.
    // Invoke has to notice this rather than use the old address.
    world.DestroyImmediate(gone);

    // The capture starts after the destruction, so what it counts comes from the Invoke below.
    LogCapture log;
    list.Invoke();
    // One error for each of the five broken bindings. The good one was added last, so its Tap in
    // the log shows that none of the failures ended the run early.
    EXPECT_EQ(log.Count(LogLevel::Error), 5u);
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"Target.Tap"}));
}

TEST_F(UiTest, TheComponentIsFoundByItsRegisteredBaseOrByTheOperation) {
    GameObject& target = world.CreateObject("Target");
    // The Button goes on first, so a lookup that simply took the first component would pick the
    // wrong one in both halves of this test.
    target.AddComponent<Button>();
    target.AddComponent<UiProbeChild>();
    // The object has no component of exactly this type. The call reaches UiProbeChild through the
    // base it was registered with.
    CallBinding byBase = Bind(target, "UiProbe", "Count");
    byBase.argument = CallArgument::Int;
    byBase.intValue = 7;
    EXPECT_TRUE(byBase.Invoke());
    // With the component name empty, the operation name decides: the component that offers Tap is
    // the one found.
    CallBinding byOperation = Bind(target, "", "Tap");
    EXPECT_EQ(byOperation.FindComponent(), target.GetComponent<UiProbeChild>());
    EXPECT_TRUE(byOperation.Invoke());
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"Target.Count:7", "Target.Tap"}));
}

TEST_F(UiTest, AClonedButtonCallsTheComponentOfItsClone) {
    // The binding sits on a child of the template and points back at the template's root through
    // "$Item". Each copy has to have that reference turned to its own root, not to the template or
    // to another copy.
    world.LoadSceneFromText(R"({"templates": [{"name": "Item", "components": [{"type": "UiProbe"}],
        "children": [{"name": "Buy", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "$Item", "component": "UiProbe", "operation": "Buy", "argument": "Bool", "bool": false}]}}]}]}]})",
                            "item template");
    GameObject& first = world.Instantiate(*world.FindTemplate("Item"));
    // The copies are renamed so that their log lines differ; the probe uses the name at the time
    // of the call.
    first.SetName("First");
    GameObject& second = world.Instantiate(*world.FindTemplate("Item"));
    second.SetName("Second");
    // Pressed in the reverse order of creation, so a binding stuck on the first or on the latest
    // copy would give the wrong name in one of the two lines.
    second.transform().Find("Buy")->gameObject().GetComponent<Button>()->Press();
    first.transform().Find("Buy")->gameObject().GetComponent<Button>()->Press();
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"Second.Buy:false", "First.Buy:false"}));
}

TEST_F(UiTest, ACallThatChangesTheListDoesNotChangeTheRunningInvocation) {
    GameObject& target = world.CreateObject("Target");
    target.AddComponent<UiProbe>();
    CallList list;
    list.AddListener([&] {
        g_uiCalls.push_back("first");
        // This removes the listener that is running right now, and the next line still uses its
        // captures. Invoke must therefore keep the callables of the current run alive and separate
        // from the list being edited.
        list.RemoveAllListeners();
        list.Add(Bind(target, "UiProbe", "Tap"));
    });
    list.AddListener([] { g_uiCalls.push_back("second"); });
    list.Invoke();
    // The second listener still runs although it was removed, and the Tap added midway does not
    // run yet. Both changes count only from the next Invoke.
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"first", "second"}));
    g_uiCalls.clear();
    list.Invoke();
    EXPECT_EQ(g_uiCalls, (std::vector<std::string>{"Target.Tap"}));
}

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
    GameObject& go = world.CreateObject("Bar");
    auto& image = go.AddComponent<Image>();
    EXPECT_EQ(image.fillAmount(), 1.0f);
    // NaN needs its own row because it compares false with both limits, so a clamp made of plain
    // comparisons can let it through. Here it has to show as empty, while infinity shows as full.
    struct Case {
        float given, shown;
    } cases[] = {{0.25f, 0.25f},
                 {1.7f, 1.0f},
                 {-0.5f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        image.SetFillAmount(c.given);
        EXPECT_EQ(image.fillAmount(), c.shown) << c.given;
    }
    // A value from scene text must come under the same limits as one set from code: 3 in the file
    // reads back as 1.
    world.LoadSceneFromText(R"({"objects": [{"name": "Scene", "components": [{"type": "Image",
        "fields": {"fillAmount": 3, "type": "Filled", "fillMethod": "Horizontal"}}]}]})",
                            "fill");
    auto* loaded = world.Find("Scene")->GetComponent<Image>();
    EXPECT_EQ(loaded->fillAmount(), 1.0f) << "a designer's value above 1 shows as full";
    EXPECT_EQ(loaded->fillMethod, FillMethod::Horizontal);
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndSizeDelta) {
    GameObject& parentGo = world.CreateObject("Panel");
    auto& parent = parentGo.AddComponent<RectTransform>();
    // With the pivot in the middle the panel's rectangle runs from (-200, -150) to (200, 150). The
    // numbers for both children below are worked out from these edges.
    parent.SetSizeDelta({400, 300});

    GameObject& fillGo = world.CreateObject("Fill", &parentGo.transform());
    auto& fill = fillGo.AddComponent<RectTransform>();
    // Stretched over the whole parent, the size is the parent's size plus the delta: 400 - 20 =
    // 380 and 300 - 20 = 280. The middle pivot then puts the lower-left corner at (-190, -140).
    fill.SetAnchorMin({0, 0});
    fill.SetAnchorMax({1, 1});
    fill.SetSizeDelta({-20, -20});
    EXPECT_EQ(fill.rect(), (Rect{-190, -140, 380, 280}));

    // The panel's height set from code keeps its width (the shop's panel, one row per three foods).
    fill.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 990);
    EXPECT_EQ(fill.rect().height, 990.0f);
    EXPECT_EQ(fill.rect().width, 380.0f);
    // Anchors stay as they were, so the height is reached through the delta: 990 - 300 = 690. The
    // x delta of -20 is untouched, and so the width is too.
    EXPECT_EQ(fill.sizeDelta(), Vector2(-20, 690));

    GameObject& cornerGo = world.CreateObject("Corner", &parentGo.transform());
    auto& corner = cornerGo.AddComponent<RectTransform>();
    // The anchor is the parent's top-left corner at (-200, 150). With the transform at (-190, 140)
    // the offset from it is (10, -10).
    corner.SetAnchors({0, 1}, {0, 1});
    corner.SetPivot({0, 1});
    cornerGo.transform().SetLocalPosition({-190, 140, 3});
    ExpectNear(corner.anchoredPosition(), {10, -10}, "offset from the top-left anchor");
    corner.SetAnchoredPosition({5, -5});
    // The anchor at (-200, 150) plus (5, -5) gives (-195, 145). The depth of 3 must survive, since
    // an anchored position says nothing about z.
    EXPECT_EQ(cornerGo.transform().LocalPosition(), Vector3(-195, 145, 3)) << "written through the transform";
    // With the pivot at the top-left the rectangle runs right and down from the origin, hence y =
    // -100 for a height of 100.
    EXPECT_EQ(corner.rect(), (Rect{0, -100, 100, 100}));

    GameObject& looseGo = world.CreateObject("Loose");
    auto& loose = looseGo.AddComponent<RectTransform>();
    EXPECT_EQ(loose.ParentRect(), Rect{}) << "no parent rectangle";
    EXPECT_EQ(loose.rect().size(), Vector2(100, 100));
}

TEST_F(UiTest, RootCanvasesScaleToTheScreenAndSitOverIt) {
    GameObject& canvasGo = world.CreateObject("Canvas");
    canvasGo.AddComponent<RectTransform>();
    auto& canvas = canvasGo.AddComponent<Canvas>();
    // A screen of zero size has no usable ratio, so the factor falls back to 1. A factor of 0
    // would make the size, which is screen divided by factor, meaningless.
    EXPECT_EQ(canvas.ScaleFactor({0, 0}), 1.0f);
    Input::SetScreenSize({0, 0});
    EXPECT_EQ(canvas.Size(), Vector2(800, 600)) << "no screen known: the reference resolution";

    // The reference is 800 x 600. For a 1600 x 600 screen the width ratio is 2 and the height
    // ratio 1; a weight of 0 takes the first and a weight of 1 the second. Halfway gives the
    // square root of 2, a blend of powers, where a plain average would give 1.5. When both ratios
    // agree, as with 400 x 300, the weight makes no difference.
    struct Case {
        Vector2 screen;
        float match, factor;
    } cases[] = {{{1600, 1200}, 0, 2},
                 {{1600, 600}, 0, 2},
                 {{1600, 600}, 1, 1},
                 {{1600, 600}, 0.5f, std::sqrt(2.0f)},
                 {{400, 300}, 0.3f, 0.5f}};
    for (const Case& c : cases) {
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(c.screen), c.factor, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " " << c.match;
    }

    canvas.matchWidthOrHeight = 0;
    Input::SetScreenSize({1600, 1200});
    GameObject& child = world.CreateObject("Hand", &canvasGo.transform());
    child.transform().SetLocalPosition({100, 0, 0});
    // The canvas takes its place and scale during the step, so the world positions below are
    // meaningful only after it.
    world.Step(0.016f);
    EXPECT_EQ(canvas.Size(), Vector2(800, 600));
    EXPECT_EQ(canvasGo.GetComponent<RectTransform>()->rect().size(), Vector2(800, 600));
    // This is half of the 1600 x 1200 screen in pixels. It only happens to equal the canvas size
    // above, which is in canvas units: the screen divided by the scale of 2.
    EXPECT_EQ(canvasGo.transform().Position(), Vector3(800, 600, 0));
    // The child stands 100 units to the right; at scale 2 that is 200 pixels, and 800 + 200 =
    // 1000.
    EXPECT_EQ(child.transform().Position(), Vector3(1000, 600, 0)) << "world x and y are screen pixels";
}

// Whatever moves, turns or scales a root canvas (or -0 where it stands at 0), the next late frame
// puts it back over the screen, and what is below it follows.
TEST_F(UiTest, ARootCanvasMovedBySomeoneElseIsPutBackOverTheScreen) {
    Input::SetScreenSize({1600, 1200});
    GameObject& canvasGo = world.CreateObject("Canvas");
    canvasGo.AddComponent<RectTransform>();
    canvasGo.AddComponent<Canvas>();
    GameObject& child = world.CreateObject("Hand", &canvasGo.transform());
    child.transform().SetLocalPosition({100, 0, 0});
    world.Step(0.016f);
    Transform& t = canvasGo.transform();
    // Taken as a copy after the first step, so it is the place the canvas gave itself and stays
    // fixed while the cases move the transform.
    const Vector3 placed = t.Position();
    ASSERT_EQ(child.transform().Position(), Vector3(1000, 600, 0));
    // The changes are plain function pointers, so their lambdas cannot capture and get the
    // transform as an argument.
    struct Case {
        const char* what;
        void (*change)(Transform& canvas);
    } cases[] = {
        {"moved",
         [](Transform& canvas) {
             canvas.SetPosition({5, 6, 7});
         }},
        {"moved to -0 depth",
         [](Transform& canvas) {
             // -0 equals 0 under ==, so a check by value would think that nothing had changed
             // here.
             canvas.SetLocalPosition({800, 600, -0.0f});
         }},
        {"turned",
         [](Transform& canvas) {
             canvas.SetRotation(Quaternion::Euler({0, 0, 30}));
         }},
        {"scaled",
         [](Transform& canvas) {
             canvas.SetLocalScale({3, 3, 3});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(t);
        (void)child.transform().Position();  // kept below the canvas while it is out of place
        world.Step(0.016f);
        // Compared bit by bit because == could not tell -0 from 0. The expected scale of 2 is the
        // 1600-pixel width over the 800-unit reference.
        EXPECT_TRUE(SameBits(t.LocalPosition(), placed));
        EXPECT_TRUE(SameBits(t.LocalRotation(), Quaternion::Identity()));
        EXPECT_TRUE(SameBits(t.LocalScale(), Vector3(2, 2, 2)));
        EXPECT_EQ(child.transform().Position(), Vector3(1000, 600, 0));
    }
    Input::SetScreenSize({0, 0});
}

TEST_F(UiTest, AGridPlacesActiveChildrenRowByRowFromTheTopLeft) {
    GameObject& gridGo = world.CreateObject("Grid");
    gridGo.AddComponent<RectTransform>().SetSizeDelta({320, 400});
    auto& grid = gridGo.AddComponent<GridLayoutGroup>();
    // Cell positions are measured from the top-left of a 320 x 400 rectangle with its pivot in the
    // middle, at (-160, 200). The first cell's middle is x = -160 + 10 + 50 = -100 and y = 200 -
    // 20 - 25 = 155. Columns are 100 + 5 = 105 apart and rows 50 + 5 = 55.
    grid.padding.left = 10;
    grid.padding.top = 20;
    grid.cellSize = {100, 50};
    grid.spacing = {5, 5};
    grid.constraint = GridConstraint::FixedColumnCount;
    grid.constraintCount = 3;
    std::vector<GameObject*> kids;
    for (int i = 0; i < 6; ++i) {
        GameObject& k = world.CreateObject("Item" + std::to_string(i), &gridGo.transform());
        k.AddComponent<RectTransform>();
        kids.push_back(&k);
    }
    // A hidden child takes up no cell, so Item3 moves into the third column and Item4 starts the
    // second row.
    kids[2]->SetActive(false);
    kids[5]->AddComponent<LayoutElement>().ignoreLayout = true;
    // An odd position that no cell has, so any attempt by the grid to place this child would show.
    kids[5]->transform().SetLocalPosition({7, 7, 7});
    world.Step(0.016f);  // the grid lays out in its late step

    // The empty entry belongs to the hidden child and only keeps the indices in step; the loop
    // below leaves index 2 out.
    Vector3 expected[] = {{-100, 155, 0}, {5, 155, 0}, {}, {110, 155, 0}, {-100, 100, 0}, {7, 7, 7}};
    for (int i : {0, 1, 3, 4, 5})
        EXPECT_EQ(kids[static_cast<size_t>(i)]->transform().LocalPosition(), expected[i]) << i;
    EXPECT_EQ(kids[0]->GetComponent<RectTransform>()->sizeDelta(), Vector2(100, 50));

    grid.constraint = GridConstraint::Flexible;
    EXPECT_EQ(grid.ColumnCount(4), 3) << "(320 - 10 + 5) / 105 cells fit";
    grid.constraint = GridConstraint::FixedRowCount;
    grid.constraintCount = 2;
    // Five cells in two rows need three columns: 5 / 2 rounded up. Rounding down would need a
    // third row.
    EXPECT_EQ(grid.ColumnCount(5), 3);
    // With no cell width and no spacing the column step is 0. The answer is then the number of
    // cells, all in one row.
    grid.cellSize = {0, 50};
    grid.spacing = {0, 0};
    grid.constraint = GridConstraint::Flexible;
    EXPECT_EQ(grid.ColumnCount(4), 4) << "zero-width cells do not divide by zero";
}

TEST_F(UiTest, ScrollingMovesTheContentWithinItsRange) {
    GameObject& viewGo = world.CreateObject("View");
    viewGo.AddComponent<RectTransform>().SetSizeDelta({300, 300});
    auto& scroll = viewGo.AddComponent<ScrollRect>();
    GameObject& contentGo = world.CreateObject("Content", &viewGo.transform());
    auto& content = contentGo.AddComponent<RectTransform>();
    // The pivot is at the content's top edge, so its local y is the height of that edge. At y =
    // 150 it meets the top of the 300-unit view, which is normalized position 1.
    content.SetPivot({0.5f, 1});
    content.SetSizeDelta({300, 900});
    contentGo.transform().SetLocalPosition({0, 150, 0});
    scroll.content = &content;

    ExpectNear(scroll.normalizedPosition(), {0, 1}, "top shown; no horizontal range");
    // Content of 900 in a view of 300 leaves a range of 600, so 300 units is half of it. Scrolling
    // down raises the content: y goes from 150 to 450.
    scroll.ScrollBy({50, 300});
    ExpectNear(scroll.normalizedPosition(), {0, 0.5f}, "half way down");
    EXPECT_EQ(contentGo.transform().LocalPosition().x, 0.0f) << "no horizontal range, no horizontal move";
    scroll.ScrollBy({0, 1000});
    ExpectNear(scroll.normalizedPosition(), {0, 0}, "clamped at the bottom");
    // The start at 150 plus the full range of 600. The request for 1000 more is cut off there.
    EXPECT_NEAR(contentGo.transform().LocalPosition().y, 750.0f, 1e-3f);
    scroll.SetNormalizedPosition({0, 1});
    EXPECT_NEAR(contentGo.transform().LocalPosition().y, 150.0f, 1e-3f);
    scroll.movementType = ScrollMovementType::Unrestricted;
    scroll.ScrollBy({0, -100});
    EXPECT_NEAR(contentGo.transform().LocalPosition().y, 50.0f, 1e-3f) << "unrestricted: past the top";
    // The movement type is still unrestricted, so what holds the content still here is the
    // switched-off axis and not the range.
    scroll.vertical = false;
    scroll.ScrollBy({0, 100});
    EXPECT_NEAR(contentGo.transform().LocalPosition().y, 50.0f, 1e-3f) << "axis switched off";
}

TEST_F(UiTest, SceneFilesSetInterfaceKindsByFieldNames) {
    // Covers the kinds of value a field can take from scene text: number lists, enum names, hex
    // colours with alpha as the last pair, resources given by name, and an object path that stands
    // for one of its components.
    world.LoadSceneFromText(R"({"objects": [{"name": "Canvas", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [10, 20], "anchorMin": [0, 0], "pivot": [0, 1]}},
        {"type": "Canvas", "fields": {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 1}}],
        "children": [
          {"name": "Icon", "components": [{"type": "Image", "fields": {"sprite": {"name": "Apple"},
                                           "color": "#FF000080", "material": {"name": "UiGlow"}}},
                                          {"type": "Shadow", "fields": {"effectColor": "#00000040",
                                           "effectDistance": [2, -3]}}]},
          {"name": "Price", "components": [{"type": "TextLabel", "fields": {"text": "250$", "fontSize": 48,
                                           "fontMaterial": {"name": "Outline"}, "alignment": "MiddleLeft"}}]},
          {"name": "Plain", "components": [{"type": "Text", "fields": {"text": "GAME OVER", "fontSize": 20}}]},
          {"name": "Buy", "components": [{"type": "Button", "fields": {"interactable": false,
                                           "targetGraphic": "Canvas/Icon"}}]}]}]})",
                            "interface kinds");
    auto* canvas = world.Find("Canvas")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->referenceResolution, Vector2(1080, 1920));
    auto* image = world.Find("Canvas/Icon")->GetComponent<Image>();
    EXPECT_EQ(image->sprite->name(), "Apple");
    // The last two hex digits are the alpha: 80 is 128 of 255. The shadow's 40 below is 64 of 255.
    EXPECT_NEAR(image->color.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(image->material->name(), "UiGlow");
    EXPECT_EQ(image->canvas(), canvas);
    auto* shadow = world.Find("Canvas/Icon")->GetComponent<Shadow>();
    EXPECT_EQ(shadow->effectDistance, Vector2(2, -3));
    EXPECT_NEAR(shadow->effectColor.a, 64.0f / 255.0f, 1e-6f);
    auto* label = world.Find("Canvas/Price")->GetComponent<TextLabel>();
    EXPECT_EQ(label->text(), "250$");
    EXPECT_EQ(label->fontMaterial->name(), "Outline");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleLeft);
    EXPECT_EQ(world.Find("Canvas/Plain")->GetComponent<Text>()->text(), "GAME OVER");
    auto* button = world.Find("Canvas/Buy")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable);
    // The field holds an object path, while the button must end up with that object's Image
    // component.
    EXPECT_EQ(button->targetGraphic.get(), image);
}

namespace {

// A canvas laid out for 1080 x 1920 that fits that size into the safe area, with one element.
struct Anchored {
    // The members are initialized in this order, and canvas is built from canvasGo, so their order
    // matters. All three are references to things held elsewhere, so the world must outlive this
    // helper.
    World& world;
    GameObject& canvasGo;
    Canvas& canvas;
    explicit Anchored(World& w)
        : world(w), canvasGo(w.CreateObject("Canvas")), canvas(canvasGo.AddComponent<Canvas>()) {}
    // The place is given as a local position from the parent's pivot, not as an offset from the
    // anchor. The distance to the anchor therefore follows from the parent's size at the time, and
    // that distance is what the tests expect to be kept.
    GameObject& Element(const std::string& name, Transform& parent, Vector2 at, Vector2 size,
                        Vector2 anchor) {
        GameObject& go = world.CreateObject(name, &parent);
        auto& rt = go.AddComponent<RectTransform>();
        rt.SetAnchors(anchor, anchor);
        rt.SetSizeDelta(size);
        go.transform().SetLocalPosition({at.x, at.y, 0});
        return go;
    }
};

// The element's rectangle in screen pixels: lower-left and upper-right corners.
std::pair<Vector2, Vector2> OnScreen(const GameObject& go) {
    Rect r = go.GetComponent<RectTransform>()->rect();
    Vector3 lo = go.transform().TransformPoint({r.xMin(), r.yMin(), 0});
    Vector3 hi = go.transform().TransformPoint({r.xMax(), r.yMax(), 0});
    return {{lo.x, lo.y}, {hi.x, hi.y}};
}

}  // namespace

TEST_F(UiTest, ElementsKeepTheirDistanceFromTheirAnchorsOnEveryScreen) {
    // Laid out for the reference size: a corner button 20 units in from the top-right corner, a bar
    // at the bottom's middle, an unanchored badge in the middle.
    Input::SetScreenSize({0, 0});
    Anchored a(world);
    a.canvasGo.AddComponent<RectTransform>();
    a.canvas.referenceResolution = {1080, 1920};
    a.canvas.screenMatchMode = ScreenMatchMode::Expand;
    GameObject& hud = a.Element("Hud", a.canvasGo.transform(), {0, 0}, {0, 0}, {0, 0});
    // Element set both anchors to the lower-left corner. Moving the upper one to the far corner,
    // with a size delta of zero, makes the Hud cover its whole parent.
    hud.GetComponent<RectTransform>()->SetAnchorMax({1, 1});
    hud.AddComponent<SafeArea>();
    // The canvas's half size is 540 x 960. The corner's right edge is 445 + 75 = 520 and its top
    // 865 + 75 = 940, each 20 short. The bar's bottom is -900 - 50 = -950, which is 10 above -960.
    GameObject& corner = a.Element("Corner", hud.transform(), {445, 865}, {150, 150}, {1, 1});
    GameObject& bar = a.Element("Bar", hud.transform(), {0, -900}, {600, 100}, {0.5f, 0});
    GameObject& middle = a.Element("Middle", hud.transform(), {0, 100}, {200, 200}, {0.5f, 0.5f});
    // This step has to come before the first real screen size, because the distances to the
    // anchors are to be taken at the reference size.
    world.Step(0.016f);

    // On 768 x 1024 the height decides the scale: 1024 / 1920 is about 0.53 against 768 / 1080 at
    // about 0.71. The first size comes back at the end, so errors that build up from one resize to
    // the next would show.
    struct Case {
        Vector2 screen;
        Input::Insets insets;
    } cases[] = {
        {{540, 960}, {}}, {{390, 844}, {}}, {{768, 1024}, {}}, {{360, 640}, {}}, {{390, 844}, {0, 47, 0, 34}},
        {{412, 915}, {}}, {{540, 960}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y) + " top inset " +
                     std::to_string(c.insets.top));
        Input::SetScreenSize(c.screen);
        Input::SetSafeAreaInsets(c.insets);
        world.Step(0.016f);
        const float unit = a.canvas.ScaleFactor(c.screen);
        EXPECT_LE(1080 * unit, c.screen.x - c.insets.left - c.insets.right + 1e-3f)
            << "the layout fits across";
        EXPECT_LE(1920 * unit, c.screen.y - c.insets.top - c.insets.bottom + 1e-3f) << "and down";
        const float top = c.screen.y - c.insets.top;
        auto [lo, hi] = OnScreen(corner);
        EXPECT_NEAR(hi.x, c.screen.x - 20 * unit, 0.01f) << "20 units from the right edge";
        EXPECT_NEAR(hi.y, top - 20 * unit, 0.01f) << "20 units below the safe top";
        auto [barLo, barHi] = OnScreen(bar);
        EXPECT_NEAR(barLo.y, c.insets.bottom + 10 * unit, 0.01f) << "10 units above the safe bottom";
        // Checked against the middle of the full screen, which holds only while the left and right
        // insets are equal. A case with uneven ones would need the middle of the safe area.
        EXPECT_NEAR((barLo.x + barHi.x) / 2, c.screen.x / 2, 0.01f);
        auto [midLo, midHi] = OnScreen(middle);
        EXPECT_NEAR((midLo.y + midHi.y) / 2, (c.insets.bottom + top) / 2 + 100 * unit, 0.01f);
        EXPECT_NEAR(midHi.x - midLo.x, 200 * unit, 0.01f) << "sizes scale with the canvas";
    }
}

// The canvas lays out again only when something it depends on changed: every way of changing a
// panel's size must reach it, and the next frame puts the panel's corner child back at its distance.
TEST_F(UiTest, AnElementFollowsItsParentsNewSizeOnTheNextFrameHoweverTheSizeChanged) {
    Input::SetScreenSize({540, 960});
    Input::SetSafeAreaInsets({});
    struct Case {
        const char* how;
        void (*change)(RectTransform& panel);
    } cases[] = {
        {"size delta",
         [](RectTransform& p) {
             p.SetSizeDelta({500, 320});
         }},
        {"size on one axis",
         [](RectTransform& p) { p.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 90); }},
        {"anchors",
         [](RectTransform& p) {
             p.SetAnchors({0, 0}, {1, 0.5f});
         }},
        {"pivot",
         [](RectTransform& p) {
             p.SetPivot({0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A world for each case, so that no change carries over. The reference equals the screen
        // set above, so the scale is 1 and the distances are plain units.
        World w;
        Anchored a(w);
        a.canvasGo.AddComponent<RectTransform>();
        a.canvas.referenceResolution = {540, 960};
        GameObject& panel = a.Element("Panel", a.canvasGo.transform(), {0, 0}, {300, 200}, {0.5f, 0.5f});
        // The panel's top-right corner is at (150, 100), so an element at (120, 80) stands (-30,
        // -20) from it.
        GameObject& corner = a.Element("Corner", panel.transform(), {120, 80}, {40, 40}, {1, 1});
        GameObject& elsewhere = w.CreateObject("Elsewhere");
        w.Step(0.016f);
        // Nothing changes before this second frame, so the layout has come to rest and only the
        // change below can set it going again.
        w.Step(0.016f);
        auto* rt = corner.GetComponent<RectTransform>();
        ASSERT_EQ(rt->anchoredPosition(), Vector2(-30, -20));

        c.change(*panel.GetComponent<RectTransform>());
        // A change in another hierarchy on the same frame must not hide this one.
        w.CreateObject("Pop-up", &elsewhere.transform());
        w.Step(0.016f);
        ExpectNear(rt->anchoredPosition(), {-30, -20}, "the corner keeps its distance");
        // The panel's corner is read back instead of being written out for each case. With the
        // size delta of (500, 320) it is (250, 160), so the child belongs at (220, 140); with the
        // pivot at (0, 0) it is (300, 200), giving (270, 180).
        const Rect p = panel.GetComponent<RectTransform>()->rect();
        const Vector3 local = corner.transform().LocalPosition();
        ExpectNear({local.x, local.y}, {p.xMax() - 30, p.yMax() - 20}, "from the panel's top-right corner");
    }
}

// The same for a child that joins a laid-out canvas, and for a panel that gets a new parent.
TEST_F(UiTest, ElementsMovedIntoALaidOutCanvasFollowTheirNewParent) {
    Input::SetScreenSize({540, 960});
    Input::SetSafeAreaInsets({});
    Anchored a(world);
    a.canvasGo.AddComponent<RectTransform>();
    a.canvas.referenceResolution = {540, 960};
    GameObject& small = a.Element("Small", a.canvasGo.transform(), {0, 0}, {100, 100}, {0.5f, 0.5f});
    GameObject& big = a.Element("Big", a.canvasGo.transform(), {0, 0}, {400, 400}, {0.5f, 0.5f});
    // The small panel's corner is at (50, 50), so the child stands (-10, -10) from it.
    GameObject& corner = a.Element("Corner", small.transform(), {40, 40}, {20, 20}, {1, 1});
    world.Step(0.016f);
    corner.transform().SetParent(&big.transform(), false);
    world.Step(0.016f);
    ExpectNear(corner.GetComponent<RectTransform>()->anchoredPosition(), {-10, -10},
               "at the same distance from the new parent's corner");
    // A second change after the move shows that the child is now tied to the new parent: half of
    // 200 is 100, less 10 gives 90.
    big.GetComponent<RectTransform>()->SetSizeDelta({200, 200});
    world.Step(0.016f);
    ExpectNear({corner.transform().LocalPosition().x, corner.transform().LocalPosition().y}, {90, 90},
               "and follows its size");
}

TEST_F(UiTest, ALetGoScrollViewGlidesSlowsDownAndStopsAtTheEnd) {
    GameObject& viewGo = world.CreateObject("View");
    viewGo.AddComponent<RectTransform>().SetSizeDelta({300, 300});
    auto& scroll = viewGo.AddComponent<ScrollRect>();
    GameObject& contentGo = world.CreateObject("Content", &viewGo.transform());
    auto& content = contentGo.AddComponent<RectTransform>();
    content.SetPivot({0.5f, 1});
    // A range of 3300 - 300 = 3000 units, long enough for the first glide to end by slowing down
    // and not by reaching the end.
    content.SetSizeDelta({300, 3300});
    contentGo.transform().SetLocalPosition({0, 150, 0});
    scroll.content = &content;
    scroll.horizontal = false;
    world.Step(1.0f / 60);

    scroll.BeginDrag();
    scroll.EndDrag({0, 600});
    // Read after the release, so the first difference holds only the glide of one frame: 600 / 60
    // = 10 units.
    float y0 = contentGo.transform().LocalPosition().y;
    world.Step(1.0f / 60);
    float y1 = contentGo.transform().LocalPosition().y;
    EXPECT_NEAR(y1 - y0, 10, 0.5f) << "600 units a second for a 60th of a second";
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    float y2 = contentGo.transform().LocalPosition().y;
    EXPECT_LT(scroll.velocity().y, 600 * 0.2f) << "slowed to about decelerationRate in a second";
    EXPECT_GT(y2 - y1, 200);
    // Ten seconds of frames. The velocity must become exactly zero and not just small, or the view
    // would keep moving a little on each frame.
    for (int i = 0; i < 600; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(scroll.velocity(), Vector2(0, 0)) << "comes to rest";
    EXPECT_LT(contentGo.transform().LocalPosition().y, 1000)
        << "a glide of about 300 units, not the whole way";

    // A fast flick stops at the end, however fast.
    scroll.EndDrag({0, 100000});
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
    ExpectNear(scroll.normalizedPosition(), {0, 0}, "at the bottom");
    EXPECT_EQ(scroll.velocity(), Vector2(0, 0));
    // While held, nothing glides; without inertia a let-go view stands still.
    scroll.SetNormalizedPosition({0, 1});
    scroll.inertia = false;
    scroll.EndDrag({0, 600});
    world.Step(1.0f / 60);
    ExpectNear(scroll.normalizedPosition(), {0, 1}, "no inertia");
}

namespace {

// What a rectangle is, worked out from scratch up the chain to the root canvas (the canvas's size
// from its public scale), for comparing with what rect() keeps between reads.
Rect RectFromScratch(const RectTransform& rt) {
    Vector2 size;
    const Canvas* canvas = rt.GetComponent<Canvas>();
    if (canvas && canvas->isRootCanvas()) {
        Vector2 screen = canvas->ScreenSize();
        size = screen / canvas->ScaleFactor(screen);
    } else {
        Vector2 parent;
        if (const Transform* p = rt.transform().Parent())
            if (const RectTransform* prt = p->gameObject().GetComponent<RectTransform>())
                parent = RectFromScratch(*prt).size();
        size = {(rt.anchorMax().x - rt.anchorMin().x) * parent.x + rt.sizeDelta().x,
                (rt.anchorMax().y - rt.anchorMin().y) * parent.y + rt.sizeDelta().y};
    }
    return {-rt.pivot().x * size.x, -rt.pivot().y * size.y, size.x, size.y};
}

}  // namespace

// A rectangle read once (and so kept) is read again as new after any change of what it depends on:
// its own fields, its parents', the chain's shape and components, the screen, its safe area, and the
// root canvas's settings written directly.
TEST_F(UiTest, ARectangleReadBeforeAChangeIsReadAfterItAsNew) {
    struct Scene {
        GameObject* canvas;
        GameObject* panel;
        GameObject* other;
        GameObject* item;
    };
    struct Case {
        const char* what;
        void (*change)(World& world, Scene& s);
    } cases[] = {
        {"its own size",
         [](World&, Scene& s) {
             s.item->GetComponent<RectTransform>()->SetSizeDelta({7, 9});
         }},
        {"its own pivot",
         [](World&, Scene& s) {
             s.item->GetComponent<RectTransform>()->SetPivot({0, 1});
         }},
        {"its parent's anchors",
         [](World&, Scene& s) {
             s.panel->GetComponent<RectTransform>()->SetAnchors({0.25f, 0}, {1, 0.5f});
         }},
        {"a new parent",
         [](World&, Scene& s) { s.item->transform().SetParent(&s.other->transform(), false); }},
        {"its parent's rectangle removed",
         [](World& w, Scene& s) { w.DestroyImmediate(*s.panel->GetComponent<RectTransform>()); }},
        {"the canvas removed",
         [](World& w, Scene& s) { w.DestroyImmediate(*s.canvas->GetComponent<Canvas>()); }},
        {"the screen",
         [](World&, Scene&) {
             Input::SetScreenSize({390, 844});
         }},
        {"the safe area",
         [](World&, Scene&) {
             Input::SetSafeAreaInsets({0, 47, 0, 34});
         }},
        {"the reference resolution",
         [](World&, Scene& s) {
             s.canvas->GetComponent<Canvas>()->referenceResolution = {720, 1280};
         }},
        {"the match mode",
         [](World&, Scene& s) {
             Canvas& c = *s.canvas->GetComponent<Canvas>();
             c.screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
             c.matchWidthOrHeight = 0.5f;
         }},
        {"the match weight",
         [](World&, Scene& s) {
             // Two writes with a read between them. Weight 1 gives the height's scale of 0.5,
             // which is also what Expand gave, so only the second write changes the size. A
             // rectangle kept from the read in between would be wrong.
             Canvas& c = *s.canvas->GetComponent<Canvas>();
             c.screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
             c.matchWidthOrHeight = 1;
             (void)s.item->GetComponent<RectTransform>()->rect();  // kept for the height's scale
             c.matchWidthOrHeight = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input::SetScreenSize({600, 960});  // not the reference's shape: every match mode differs
        Input::SetSafeAreaInsets({});
        Scene s;
        s.canvas = &world.CreateObject("Canvas");
        s.canvas->AddComponent<RectTransform>();
        Canvas& canvas = s.canvas->AddComponent<Canvas>();
        canvas.referenceResolution = {1080, 1920};
        canvas.screenMatchMode = ScreenMatchMode::Expand;
        auto add = [&](const char* name, GameObject& parent, Vector2 min, Vector2 max, Vector2 delta) {
            GameObject& go = world.CreateObject(name, &parent.transform());
            auto& rt = go.AddComponent<RectTransform>();
            rt.SetAnchors(min, max);
            rt.SetSizeDelta(delta);
            return &go;
        };
        // At scale 0.5 the canvas is 1200 x 1920, so the panel is 1200 - 40 = 1160 by 960. The
        // item then is 1160 / 2 + 10 = 590 by 960 - 20 = 940.
        s.panel = add("Panel", *s.canvas, {0, 0}, {1, 0.5f}, {-40, 0});
        s.other = add("Other", *s.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200});
        s.item = add("Item", *s.panel, {0, 0}, {0.5f, 1}, {10, -20});
        world.Step(0.016f);
        const RectTransform& item = *s.item->GetComponent<RectTransform>();
        // This read is what puts a kept value in place; without it the read after the change would
        // have nothing stale to return.
        const Rect before = item.rect();
        ASSERT_EQ(before, RectFromScratch(item));

        c.change(world, s);
        // Read straight after the change with no frame between, so a value refreshed only by the
        // next step would fail here.
        const Rect after = item.rect();
        EXPECT_EQ(after, RectFromScratch(item));
        // Guards the case itself: a change that left the rectangle alone would pass the check
        // above even with a stale value.
        EXPECT_NE(after, before) << "the case changes the rectangle";
        world.Step(0.016f);
        EXPECT_EQ(item.rect(), RectFromScratch(item)) << "and after a frame's layout";
        world.DestroyImmediate(*s.canvas);  // and everything under it
    }
    Input::SetScreenSize({0, 0});
    Input::SetSafeAreaInsets({});
}

// A canvas's size is worked out from the input of the world that is current when it is asked for;
// each world's input has its own screen, so a size kept for one is not taken for another's.
TEST_F(UiTest, ACanvasReadWhileAnotherWorldIsCurrentTakesThatWorldsScreen) {
    World other;
    other.MakeCurrent();
    // Input goes to the world that is current, so each MakeCurrent has to come before the sizes
    // meant for that world.
    Input::SetScreenSize({390, 844});
    world.MakeCurrent();
    Input::SetScreenSize({600, 960});
    Input::SetSafeAreaInsets({});
    GameObject& go = world.CreateObject("Canvas");
    const RectTransform& rt = go.AddComponent<RectTransform>();
    Canvas& canvas = go.AddComponent<Canvas>();
    canvas.referenceResolution = {1080, 1920};
    canvas.screenMatchMode = ScreenMatchMode::Expand;
    world.Step(0.016f);
    const Rect here = rt.rect();
    EXPECT_EQ(here, RectFromScratch(rt));
    // Switches there, back and there again, so that a size kept from either world is put to the
    // test. It ends with the other world current, which the check after the loop depends on.
    for (World* current : {&other, &world, &other}) {
        current->MakeCurrent();
        EXPECT_EQ(rt.rect(), RectFromScratch(rt)) << (current == &world ? "its own world" : "the other");
    }
    // The smaller ratio is 390 / 1080 on one screen and 960 / 1920 on the other, so the canvas is
    // 1080 units wide in one and 1200 in the other.
    EXPECT_NE(rt.rect(), here) << "the two screens give two sizes";
    // Makes the fixture's world current again before the local one is destroyed at the end of the
    // test.
    world.MakeCurrent();
    EXPECT_EQ(rt.rect(), here);
    Input::SetScreenSize({0, 0});
}

// A grid laid out once lays out again for whatever changed since (a child shown, hidden, added,
// removed or told to ignore layout, its settings, its width, a child moved by something else), and
// puts its children where a grid built fresh in that state puts them.
TEST_F(UiTest, AGridLaidOutOnceFollowsEveryChangeOfWhatItPlaces) {
    // All that decides where a grid puts its children. A case changes the live grid and records
    // the same change here, so that a second grid can be built in the final state; the two must
    // agree or the comparison means nothing.
    struct State {
        int children = 5;
        std::vector<int> hidden, ignoring;
        Vector2 cell{100, 50}, spacing{5, 5};
        int padLeft = 10;
        float width = 320;
    };
    struct Built {
        GameObject* grid;
        std::vector<GameObject*> kids;
    };
    // Used for both the grid that lives through the change and the fresh one. Each child gets a
    // LayoutElement from the start, so a case can set its flag without adding a component, which
    // would be a change of its own.
    auto build = [&](const State& st) {
        Built b;
        b.grid = &world.CreateObject("Grid");
        b.grid->AddComponent<RectTransform>().SetSizeDelta({st.width, 400});
        auto& grid = b.grid->AddComponent<GridLayoutGroup>();
        grid.cellSize = st.cell;
        grid.spacing = st.spacing;
        grid.padding.left = st.padLeft;
        for (int i = 0; i < st.children; ++i) {
            GameObject& k = world.CreateObject("Item", &b.grid->transform());
            k.AddComponent<RectTransform>();
            k.AddComponent<LayoutElement>();
            b.kids.push_back(&k);
        }
        for (int i : st.hidden) b.kids[static_cast<size_t>(i)]->SetActive(false);
        for (int i : st.ignoring)
            b.kids[static_cast<size_t>(i)]->GetComponent<LayoutElement>()->ignoreLayout = true;
        return b;
    };
    struct Case {
        const char* what;
        void (*change)(World& w, Built& b, State& st);
    } cases[] = {
        {"a child hidden",
         [](World&, Built& b, State& st) {
             // The default width fits (320 - 10 + 5) / 105 = 3 columns. With the second child
             // hidden, the third slides from x = 110 to x = 5 and the later ones move up as well.
             b.kids[1]->SetActive(false);
             st.hidden = {1};
         }},
        {"a child ignoring layout",
         [](World&, Built& b, State& st) {
             b.kids[0]->GetComponent<LayoutElement>()->ignoreLayout = true;
             st.ignoring = {0};
         }},
        {"a child added",
         [](World& w, Built& b, State& st) {
             GameObject& k = w.CreateObject("Item", &b.grid->transform());
             k.AddComponent<RectTransform>();
             k.AddComponent<LayoutElement>();
             b.kids.push_back(&k);
             st.children = 6;
         }},
        {"a child removed",
         [](World& w, Built& b, State& st) {
             w.DestroyImmediate(*b.kids[0]);
             // The pointer is dangling after the destruction, and dropping it also lines the
             // remaining children up with the indices of the fresh grid.
             b.kids.erase(b.kids.begin());
             st.children = 4;
         }},
        {"a child moved by something else",
         [](World&, Built& b, State&) {
             // The state is left alone because the grid's inputs have not changed; it has to put
             // the child back where it was.
             b.kids[2]->transform().SetLocalPosition({1, 2, 0});
         }},
        {"the cell size",
         [](World&, Built& b, State& st) {
             b.grid->GetComponent<GridLayoutGroup>()->cellSize = st.cell = {80, 60};
         }},
        {"the spacing",
         [](World&, Built& b, State& st) {
             b.grid->GetComponent<GridLayoutGroup>()->spacing = st.spacing = {0, 9};
         }},
        {"the padding",
         [](World&, Built& b, State& st) {
             b.grid->GetComponent<GridLayoutGroup>()->padding.left = st.padLeft = 40;
         }},
        {"the width (columns that fit)",
         [](World&, Built& b, State& st) {
             // Now (210 - 10 + 5) / 105 is just under 2, so a single column fits and the children
             // stack.
             b.grid->GetComponent<RectTransform>()->SetSizeDelta({st.width = 210, 400});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State st;
        Built a = build(st);
        world.Step(0.016f);
        std::vector<Vector3> before;
        for (GameObject* k : a.kids) before.push_back(k->transform().LocalPosition());
        c.change(world, a, st);
        world.Step(0.016f);
        Built fresh = build(st);
        // Laid out directly, not by a step, so the first grid gets no extra frame in which to
        // catch up.
        fresh.grid->GetComponent<GridLayoutGroup>()->Layout();
        ASSERT_EQ(a.kids.size(), fresh.kids.size());
        // A different number of children already counts as a change, and positions can then no
        // longer be matched index by index with those from before.
        bool moved = a.kids.size() != before.size();
        for (size_t i = 0; i < a.kids.size(); ++i) {
            const Vector3 at = a.kids[i]->transform().LocalPosition();
            Vector3 expected = fresh.kids[i]->transform().LocalPosition();
            // A grid does not place such a child. The old one keeps the cell from its first layout
            // while the fresh one was never given any, so the two may differ.
            if (!a.kids[i]->activeSelf() || a.kids[i]->GetComponent<LayoutElement>()->ignoreLayout)
                expected = at;  // left where it was
            EXPECT_EQ(at, expected) << "child " << i;
            if (i < before.size() && !(at == before[i])) moved = true;
        }
        // The moved child is meant to end where it began, so that one case cannot show a
        // difference from before.
        EXPECT_TRUE(moved || std::string(c.what) == "a child moved by something else")
            << "the case moves a child";
        world.DestroyImmediate(*a.grid);
        world.DestroyImmediate(*fresh.grid);
    }
}
