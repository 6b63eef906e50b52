/*
 * Checks the pop-up's glide, text and removal, and then the buttons that show and hide panels.
 * PopupRig copies the template under a holder and places it, and the tests step the world by
 * frames while watching height, object count and live tweens. The panel tests use a second scene,
 * where a close button is tied to its handler by scene data, and read the panels' active flags.
 * Each test loads its own rig, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "engine/Calls.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/eating/HeartbeatRig.h"
#include "game/economy/MoneyParticle.h"
#include "game/economy/UIButtons.h"

using rig::Comp;
using rig::json;
using rig::Obj;

namespace {

// A pop-up template floating at height 2 and a holder at height 1 to place copies under.
json PopupScene() {
    json popup = rig::At(Obj("Popup", {Comp("MoneyParticle", {{"_moneyText", "$Popup/Text"}})},
                             {Obj("Text", {Comp("TextLabel")})}),
                         0, 2, 0);
    // The holder stands away from the origin so that local and world positions differ: local (0.5,
    // -0.5, 0) becomes world (3.5, 0.5, 0).
    return json{{"objects", json::array({rig::At(Obj("Holder"), 3, 1, 0)})},
                {"templates", json::array({popup})}};
}

struct PopupRig : rig::Rig {
    MoneyParticle& Spawn(engine::Vector3 local) {
        // The order matters: the local position counts from the holder, so the parent is set
        // first. Place the copy before the next Step, because the glide takes its starting height
        // from where the pop-up then is.
        auto& popup = world->Instantiate(*world->FindTemplate("Popup")->GetComponent<MoneyParticle>());
        popup.transform().SetParent(&Find("Holder").transform());
        popup.transform().SetLocalPosition(local);
        return popup;
    }
};

}  // namespace

TEST(MoneyParticle, GlidesFromWhereItIsPlacedToTheTemplatesHeightInOneSecondAndGoes) {
    PopupRig r;
    r.Load(PopupScene());
    r.Step();
    const size_t before = r.world->ObjectCount();
    // The Ref turns false once the pop-up is destroyed, which is how the end is detected. The
    // plain reference t has no such check and must not be read after that.
    engine::Ref<MoneyParticle> popup = &r.Spawn({0.5f, -0.5f, 0});  // placed at world height 0.5
    engine::Transform& t = popup->transform();
    r.Step();
    EXPECT_GT(t.Position().y, 0.5f) << "the glide starts from the placed height";
    EXPECT_LT(t.Position().y, 2.0f);
    // Together with the step above this makes 59 frames, one short of the full second.
    r.Step(58);
    ASSERT_TRUE(popup);
    EXPECT_LT(t.Position().y, 2.0f);
    EXPECT_EQ(t.Position().x, 3.5f) << "only the height moves";
    r.Step();  // one second of glide: at the template's height, then removed at the end of the frame
    EXPECT_FALSE(popup);
    EXPECT_EQ(r.world->ObjectCount(), before) << "the text child went with it";
}

TEST(MoneyParticle, OneGoesPerSecondSoManyAtOnceStayBounded) {
    PopupRig r;
    r.Load(PopupScene());
    r.Step();
    const size_t before = r.world->ObjectCount();
    // Ten seconds, ten times the life of one pop-up, so the count has long levelled off when the
    // loop ends.
    for (int frame = 0; frame < 600; ++frame) {
        r.Spawn({0, 0, 0});
        r.Step();
        // One pop-up (two objects with its text) per frame, each gone after 60 frames.
        ASSERT_LE(r.world->ObjectCount(), before + 2u * 60u) << "at frame " << frame;
    }
    // The last pop-up was made just before the final step, so another 60 frames see it out too.
    r.Step(60);
    EXPECT_EQ(r.world->ObjectCount(), before);
    // A finished glide must leave no tween behind, or they would pile up even though the objects
    // are gone.
    EXPECT_EQ(r.LiveTweens(), 0u);
}

TEST(MoneyParticle, TextIsAPlusAndTheAmountWithAtMostOneDecimal) {
    PopupRig r;
    r.Load(PopupScene());
    MoneyParticle& popup = r.Spawn({});
    struct Case {
        float value;
        const char* text;
    };
    // Halves go up (0.25 to .3, 12.25 to 12.3) and a zero before the point is dropped. 0.04 rounds
    // to nothing, so the plus stands alone. The largest value loses its decimal because the text
    // keeps seven significant digits.
    for (const Case& c : {Case{6, "+6"}, Case{0.25f, "+.3"}, Case{12.25f, "+12.3"}, Case{0.04f, "+"},
                          Case{1234567.9f, "+1234568"}}) {
        popup.SetText(c.value);
        EXPECT_EQ(popup._moneyText->text(), c.text) << c.value;
    }
}

namespace {

json PanelScene(bool upgradeShown, bool bagShown) {
    json upgrade = Obj("Upgrade"), bag = Obj("Bag");
    if (!upgradeShown) upgrade = rig::Off(upgrade);
    if (!bagShown) bag = rig::Off(bag);
    // The scene data names the method to call and the object to pass, so it is this entry that
    // decides which panel the button closes.
    json close = Comp("Button", {{"onClick", json::array({{{"target", "Buttons"},
                                                           {"component", "UIButtons"},
                                                           {"operation", "CroosButton"},
                                                           {"argument", "Object"},
                                                           {"object", "Panels/Bag"}}})}});
    return json{
        {"objects", json::array({Obj("Panels", {}, {upgrade, bag}),
                                 Obj("Buttons", {Comp("UIButtons", {{"_upgradeToggleMenu", "Panels/Upgrade"},
                                                                    {"_bagScroolMenu", "Panels/Bag"}})}),
                                 Obj("Close", {close})})}};
}

}  // namespace

TEST(UIButtons, PanelsFollowTheStatusAndAnUnchangedStatusLeavesThemAlone) {
    struct Case {
        bool shown;
        bool status;
    };
    // The four pairs cover both changes and both repeats; a toggle in place of a set would fail on
    // the repeats.
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << ", status " << c.status);
        rig::Rig r;
        r.Load(PanelScene(c.shown, c.shown));
        auto& buttons = r.Get<UIButtons>("Buttons");
        buttons.SetUpgradePanel(c.status);
        EXPECT_EQ(r.Find("Panels/Upgrade").activeSelf(), c.status);
        EXPECT_EQ(r.Find("Panels/Bag").activeSelf(), c.shown) << "the other panel is not touched";
        // The bag is switched second, so the check above could see it still in its starting state.
        buttons.SetBagPanel(c.status);
        EXPECT_EQ(r.Find("Panels/Bag").activeSelf(), c.status);
    }
}

TEST(UIButtons, CloseButtonHidesTheObjectItIsGiven) {
    rig::Rig r;
    r.Load(PanelScene(true, true));
    // Press reports whether the button reacted, and the handler has already run when it returns.
    EXPECT_TRUE(r.Get<engine::Button>("Close").Press());
    EXPECT_FALSE(r.Find("Panels/Bag").activeSelf());
    EXPECT_TRUE(r.Find("Panels/Upgrade").activeSelf());
    r.Get<UIButtons>("Buttons").CroosButton(nullptr);  // an unset argument closes nothing
}
