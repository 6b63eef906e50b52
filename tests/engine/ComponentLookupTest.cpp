// GetComponent keeps its last answers per object; they must follow components coming and going, and
// the canvas's kept layout walk must follow objects and rectangles that join it later.
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Ui.h"
#include "engine/World.h"

using namespace engine;

namespace {

class Marker : public Behaviour {};
MUNCH_REGISTER(Marker);
class SpecialMarker : public Marker {};
MUNCH_REGISTER(SpecialMarker);

TEST(ComponentLookup, AnswersFollowComponentsAddedAndDestroyed) {
    World world;
    GameObject& o = world.CreateObject("o");
    EXPECT_EQ(o.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(o.GetComponent<Marker>(), nullptr);  // the kept "none"
    auto& special = o.AddComponent<SpecialMarker>();
    EXPECT_EQ(o.GetComponent<Marker>(), &special) << "a component added after a miss is found";
    auto& plain = o.AddComponent<Marker>();
    EXPECT_EQ(o.GetComponent<Marker>(), &special) << "the first on the object still answers";
    EXPECT_EQ(o.GetComponent<SpecialMarker>(), &special);
    world.DestroyImmediate(special);
    EXPECT_EQ(o.GetComponent<Marker>(), &plain) << "a destroyed component is not answered";
    EXPECT_EQ(o.GetComponent<SpecialMarker>(), nullptr);
    // More kinds than the object keeps answers for.
    o.AddComponent<BoxCollider>();
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>();
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(o.GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(o.GetComponent<Collider>(), nullptr);
        EXPECT_NE(o.GetComponent<RectTransform>(), nullptr);
        EXPECT_NE(o.GetComponent<Canvas>(), nullptr);
        EXPECT_EQ(o.GetComponent<Marker>(), &plain);
        EXPECT_EQ(o.GetComponent<SphereCollider>(), nullptr);
    }
    world.DestroyImmediate(plain);
    EXPECT_EQ(o.GetComponent<Marker>(), nullptr);
}

TEST(ComponentLookup, TheCanvasFollowsObjectsThatJoinAfterItsFirstLayout) {
    World world;
    world.MakeCurrent();
    Input::SetScreenSize({800, 600});
    GameObject& canvasGo = world.CreateObject("Canvas");
    canvasGo.AddComponent<RectTransform>();
    auto& canvas = canvasGo.AddComponent<Canvas>();
    canvas.referenceResolution = {800, 600};
    canvas.matchWidthOrHeight = 1;  // the height sets the scale: a wider screen widens the canvas
    world.Step(0.016f);

    // A panel anchored to the right edge, made after the walk was kept; then its child.
    GameObject& panel = world.CreateObject("Panel", &canvasGo.transform());
    auto& panelRect = panel.AddComponent<RectTransform>();
    panelRect.SetAnchors({1, 0.5f}, {1, 0.5f});
    panelRect.SetSizeDelta({100, 100});
    world.Step(0.016f);
    GameObject& child = world.CreateObject("Child", &panel.transform());
    auto& childRect = child.AddComponent<RectTransform>();
    childRect.SetAnchors({1, 1}, {1, 1});
    world.Step(0.016f);
    const Vector3 panelAt = panel.transform().LocalPosition();
    const Vector3 childAt = child.transform().LocalPosition();

    // Wider screen: the canvas keeps its height, so it grows by 400 units; the panel moves right
    // by that, the child (anchored inside the panel, whose size is fixed) stays where it is.
    Input::SetScreenSize({1200, 600});
    world.Step(0.016f);
    EXPECT_FLOAT_EQ(panel.transform().LocalPosition().x, panelAt.x + 200);
    EXPECT_FLOAT_EQ(child.transform().LocalPosition().x, childAt.x);

    // A rectangle that changes size moves its anchored children, without any change of shape.
    panelRect.SetSizeDelta({300, 100});
    world.Step(0.016f);
    EXPECT_FLOAT_EQ(child.transform().LocalPosition().x, childAt.x + 100);
    Input::SetScreenSize({0, 0});
}

}  // namespace
