// The feeding game's interface on every portrait screen, as the headless run lays it out: every
// control shown is whole on the screen and the topmost target at its centre, no two overlap, the
// bag scrolls under a finger and a wheel to every entry, and the labels fit their boxes at the
// largest amounts the game can show.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "platform/Font.h"
#include "platform/UiTree.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;
using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

// One test parameter. `name` ends up in the test's name, so it must be unique among the screens
// and hold only letters, digits and underscores, as gtest requires; empty `insets` mean the whole
// screen is usable.
struct Screen {
    const char* name;
    int width, height;
    engine::Input::Insets insets;
};

// Every food owned but the last, money for everything: every kind of control is on the screen.
class FeedingLayout : public ::testing::TestWithParam<Screen> {
protected:
    // The food ids come from the scene itself, so the tests follow a change of the shop's list.
    // The record is saved before Load, since the session is to start with these foods and this
    // money.
    void SetUp() override {
        json scene = json::parse(std::ifstream(app::DefaultAssetsDir() + "/scenes/Feeding.json"));
        // A std::function, because the lambda calls itself by name. An object's own components
        // come before its children, so ids_ keeps the order of the scene.
        std::function<void(const json&)> walk = [&](const json& o) {
            for (auto& c : o.value("components", json::array()))
                if (c["type"] == "ShopController")
                    for (auto& f : c["fields"]["_shopItems"]) ids_.push_back(f["Id"]);
            for (auto& child : o.value("children", json::array())) walk(child);
        };
        for (auto& o : scene["objects"]) walk(o);
        // With four foods the first is active, the last is still for sale, and at least two are
        // owned but idle, so both kinds of entry button appear.
        ASSERT_GE(ids_.size(), 4u);
        GameData record;
        record.Coins = 1e7f;
        record.UnlockedShopItems = std::vector<std::string>(ids_.begin(), ids_.end() - 1);
        record.LastActivatedItem = ids_.front();
        ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));

        Load("0.1 start\n0.2 open bag\n", session_);
    }
    void Load(const std::string& text, app::HeadlessSession& session) {
        std::string script = (data_.path() / "script.txt").string();
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before the session reads it.
        std::ofstream(script) << text;
        app::RunOptions options;
        options.scriptPath = script;
        options.size = std::pair{GetParam().width, GetParam().height};
        std::ostringstream err;
        ASSERT_EQ(session.Load(options, err), 0) << err.str();
        // The insets are shared by all sessions in the process. Setting them on each load, even
        // when empty, keeps a notched screen's insets out of the next test.
        engine::Input::SetSafeAreaInsets(GetParam().insets);
        // Half a second takes the run past the last script command, at 0.2 s, with 0.3 s left for
        // the interface to settle.
        session.Run(0.5);
    }

    json Summary() { return session_.Summary(); }
    // A control's rect is x, y, width, height: [100, 200, 80, 40] gives the centre (140, 220).
    static engine::Vector2 Centre(const json& control) {
        const json& r = control["rect"];
        return {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2};
    }
    void Frames(int n) { session_.Run(n / 60.0); }
    // A finger's drag over `frames` frames.
    void Drag(engine::Vector2 from, engine::Vector2 to, int frames) {
        // Press, each move and release get a frame of their own, so the game sees a moving finger
        // and not one jump. The last move has f = 1 and is already at `to`, so the release adds no
        // distance. A drag over 20 frames takes 22 in all.
        engine::Input::PointerPress(from);
        Frames(1);
        for (int i = 1; i <= frames; ++i) {
            float f = static_cast<float>(i) / static_cast<float>(frames);
            engine::Input::PointerMove(from + (to - from) * f);
            Frames(1);
        }
        engine::Input::PointerRelease(to);
        Frames(1);
    }
    // The bag's entries (food/control) whole on the screen and reachable now.
    void Collect(std::set<std::string>& reached) {
        // Copied out, because Summary() returns a temporary that is gone after this statement.
        const json controls = Summary()["controls"];
        for (const json& c : controls) {
            std::string name = c["name"];
            if (name.find("/Grid/") != std::string::npos && c["onScreen"].get<bool>() &&
                c["reachable"].get<bool>())
                reached.insert(name.substr(name.find("/Grid/") + 6));
        }
    }
    // Centre of the bag's viewport on the screen.
    engine::Vector2 BagCentre() {
        // The clip rectangle is used and not the grid's own, since the grid moves with the
        // scrolling while its viewport stays in place.
        for (const platform::UiElement& e : platform::CollectUi(session_.world()))
            if (e.graphic->gameObject().name() == "Grid" && e.clip)
                return {(e.clip->x0 + e.clip->x1) / 2, (e.clip->y0 + e.clip->y1) / 2};
        ADD_FAILURE() << "no bag grid drawn";
        return {};
    }

    // Declared before the session, so it is destroyed after it and the folder outlasts the run
    // that uses it.
    testsupport::TempRunFolder data_;
    std::vector<std::string> ids_;
    app::HeadlessSession session_;
};

// Whole, reachable and apart from each other; the names of the controls.
std::set<std::string> ExpectWholeReachableApart(const json& controls) {
    std::set<std::string> names;
    for (const json& c : controls) {
        names.insert(c["name"]);
        EXPECT_TRUE(c["onScreen"].get<bool>()) << c.dump();
        EXPECT_TRUE(c["reachable"].get<bool>()) << c.dump();
    }
    // Each pair is compared once, by index, so two controls with the same name are still checked
    // against each other.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const json &a = controls[i]["rect"], &b = controls[j]["rect"];
            // Two rectangles are apart when one ends before the other begins on either axis, with
            // half a pixel allowed for rounding. A control ending at x = 110 passes beside one
            // starting at 109.6 (110 <= 110.1), but not beside one at 109 unless they are apart
            // vertically.
            const bool apart = a[0].get<double>() + a[2].get<double>() <= b[0].get<double>() + 0.5 ||
                               b[0].get<double>() + b[2].get<double>() <= a[0].get<double>() + 0.5 ||
                               a[1].get<double>() + a[3].get<double>() <= b[1].get<double>() + 0.5 ||
                               b[1].get<double>() + b[3].get<double>() <= a[1].get<double>() + 0.5;
            EXPECT_TRUE(apart) << controls[i]["name"] << " overlaps " << controls[j]["name"];
        }
    return names;
}

TEST_P(FeedingLayout, EveryShownControlIsWholeOnTheScreenTheTopmostTargetAndOverlapsNoOther) {
    json s = Summary();
    const json& controls = s["controls"];
    std::set<std::string> names = ExpectWholeReachableApart(controls);
    for (const char* needed :
         {"Canvas/Hud/Sell", "Canvas/Hud/ClickButton", "Canvas/Hud/QuickShop/Buy", "Canvas/Hud/BagButton",
          "Canvas/Hud/UpgradesButton", "Canvas/Hud/ShopPanel/Close", "Canvas/Loadout/UpgradeMarket/Close",
          "Canvas/Loadout/UpgradeMarket/Income/Buy", "Canvas/Loadout/UpgradeMarket/SpeedUp/Buy",
          "Canvas/Loadout/UpgradeMarket/AddMergeable/Buy"})
        EXPECT_TRUE(names.contains(needed)) << needed << " is not shown: " << controls.dump();
    // The second food is owned but not the active one, so its entry offers Activate.
    EXPECT_TRUE(names.contains("Canvas/Hud/ShopPanel/Viewport/Grid/" + ids_[1] + "/Activate"))
        << controls.dump();
    // The badge on UP shows a count and lets the taps through to UP.
    engine::GameObject* badge = session_.world().Find("Canvas/Hud/UpgradesBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->activeInHierarchy()) << "three upgrades are affordable";
    const std::vector<platform::UiElement> ui = platform::CollectUi(session_.world());
    for (const platform::UiElement& e : ui) {
        if (&e.graphic->gameObject() != badge) continue;
        // The middle of two opposite corners is the badge's centre.
        const platform::UiElement* hit = platform::HitTest(ui, (e.corners[0] + e.corners[2]) * 0.5f);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->graphic->gameObject().name(), "UpgradesButton")
            << "a tap on the badge opens the upgrades";
    }
}

TEST_P(FeedingLayout, BeforeTheStartTheStartZoneTheUpgradesAndTheBagShowTogetherApart) {
    // The session from SetUp has already started the game, so this state needs a second one whose
    // script has no start command.
    app::HeadlessSession fresh;
    Load("0.1 open upgrades\n0.2 open bag\n", fresh);
    json s = fresh.Summary();
    std::set<std::string> names = ExpectWholeReachableApart(s["controls"]);
    EXPECT_TRUE(names.contains("Canvas/Loadout/StartZone/StartButton")) << s["controls"].dump();
    EXPECT_TRUE(names.contains("Canvas/Loadout/UpgradeMarket/Income/Buy")) << s["controls"].dump();
}

TEST_P(FeedingLayout, DraggingTheBagReachesEveryEntryAndADragFromAButtonDoesNotPressIt) {
    ASSERT_EQ(Summary()["panels"]["bagScroll"], 0.0);
    const engine::Vector2 centre = BagCentre();
    // On a screen 640 high this is 76.8 pixels, and each drag runs from 38.4 below the centre to
    // 38.4 above it.
    const float step = static_cast<float>(GetParam().height) * 0.12f;
    std::set<std::string> reached;
    // The limit of 40 drags makes a bag that never reaches its end fail the check below instead of
    // looping forever.
    for (int i = 0; i < 40 && Summary()["panels"]["bagScroll"].get<double>() < 1.0; ++i) {
        Collect(reached);
        // Slowly, so that the view does not glide on.
        Drag(centre - engine::Vector2{0, step / 2}, centre + engine::Vector2{0, step / 2}, 20);
        Frames(30);
    }
    // The loop stops as soon as the scroll reaches 1, before that last view has been collected.
    Collect(reached);
    EXPECT_EQ(Summary()["panels"]["bagScroll"], 1.0) << "the drags reach the end of the bag";
    // Skips the first food, which is active, and the last, which is not owned.
    for (size_t i = 1; i + 1 < ids_.size(); ++i)
        EXPECT_TRUE(reached.contains(ids_[i] + "/Activate")) << ids_[i];
    EXPECT_TRUE(reached.contains(ids_.back() + "/Buy")) << "the last food's BUY";

    // Dragging further at the end changes nothing; the wheel scrolls back up.
    Drag(centre, centre + engine::Vector2{0, step}, 5);
    Frames(60);
    EXPECT_EQ(Summary()["panels"]["bagScroll"], 1.0);
    // The drag left the pointer a step above the centre; it goes back over the middle of the bag
    // before the wheel turns.
    engine::Input::PointerMove(centre);
    engine::Input::AddScroll(1);
    Frames(1);
    const double afterWheel = Summary()["panels"]["bagScroll"].get<double>();
    EXPECT_LT(afterWheel, 1.0) << "a wheel step up shows what is above";
    // One wheel step must not jump over half the bag.
    EXPECT_GT(afterWheel, 0.5);

    // A drag that starts on an entry's USE scrolls and activates nothing.
    json use;
    const json controls = Summary()["controls"];
    // Only a reachable button will do, as the press has to land on it. The last match is kept, and
    // the assertion below stops the test before a null control's rect is read.
    for (const json& c : controls)
        if (c["name"].get<std::string>().ends_with("/Activate") && c["reachable"].get<bool>()) use = c;
    ASSERT_FALSE(use.is_null());
    const std::string active = Summary()["activeFood"];
    const engine::Vector2 at = Centre(use);
    // Downward this time, against the earlier drags, so the scroll must fall below where the wheel
    // left it.
    Drag(at, at + engine::Vector2{0, -step / 2}, 10);
    Frames(30);
    EXPECT_EQ(Summary()["activeFood"], active);
    EXPECT_LT(Summary()["panels"]["bagScroll"].get<double>(), afterWheel);
}

TEST_P(FeedingLayout, LabelsFitTheirBoxesAtTheLargestAmounts) {
    platform::Font font;
    std::string error;
    ASSERT_TRUE(font.Load(platform::Font::DefaultPath(), error)) << error;
    engine::World& world = session_.world();
    auto* ledger = world.FindObjectOfType<EnhancementsController>();
    ASSERT_NE(ledger, nullptr);
    ledger->TotalMoney = FLT_MAX;
    // Adding 0 leaves the total as it is but has the money label written anew from it.
    ledger->SetMoney(0, true);
    ledger->PlayerWeight = FLT_MAX;
    ledger->SetPlayerWeight();
    for (Enhancement* e : world.FindObjectsOfType<Enhancement>(true)) {
        e->Price = FLT_MAX;
        // Negative, so the text also carries a minus sign.
        e->Value = -FLT_MAX;
        e->SetTexts();
    }
    Frames(1);
    int checked = 0;
    for (const platform::UiElement& e : platform::CollectUi(world)) {
        const auto* label = dynamic_cast<const engine::TextLabel*>(e.graphic);
        // Graphics that are not labels, empty labels and those placed in the world have no box on
        // the screen to fit.
        if (!label || label->text().empty() || e.worldSpace) continue;
        platform::TextStyle style;
        style.fontSize = label->fontSize;
        style.alignment = label->alignment;
        style.richText = label->richText;
        ASSERT_TRUE(label->autoSize) << label->gameObject().Path();
        // The fitted size replaces the label's own but is bounded by fontSizeMin, so a text too
        // long even at that minimum fails the next check.
        style.fontSize = platform::FitFontSize(font, label->text(), e.rect, style, label->fontSizeMin);
        EXPECT_TRUE(platform::TextFits(font, label->text(), e.rect, style))
            << label->gameObject().Path() << " \"" << label->text() << "\" at " << style.fontSize;
        for (const platform::TextQuad& q : platform::LayoutText(font, label->text(), e.rect, style)) {
            // The glyphs themselves are checked too, with one unit of tolerance at each side of
            // the box.
            EXPECT_GE(q.p0.x, e.rect.xMin() - 1) << label->text();
            EXPECT_LE(q.p1.x, e.rect.xMax() + 1) << label->text();
        }
        ++checked;
    }
    // Guards against a pass in which the filter above skipped nearly every label.
    EXPECT_GT(checked, 10);
    json labels = Summary()["labels"];
    // FLT_MAX is about 3.4028235e38; the label keeps the seven digits 3402823 and fills the rest
    // with zeros, with no exponent.
    EXPECT_EQ(labels["money"], "340282300000000000000000000000000000000$") << "the format stays";
    EXPECT_EQ(labels["level"], "LEVEL 1");
}

// The last two repeat the sizes of phone and small_phone with insets added, so a failure in them
// alone points to the handling of the safe area.
const auto kScreens = ::testing::Values(
    Screen{"small_phone", 360, 640, {}}, Screen{"phone", 390, 844, {}}, Screen{"tall_phone", 412, 915, {}},
    Screen{"window", 540, 960, {}}, Screen{"tablet", 768, 1024, {}}, Screen{"wide_phone", 480, 800, {}},
    Screen{"tall_tablet", 600, 1024, {}}, Screen{"long_phone", 1080, 2400, {}},
    Screen{"notched_phone", 390, 844, {0, 47, 0, 34}}, Screen{"notched_small", 360, 640, {10, 24, 10, 16}});
INSTANTIATE_TEST_SUITE_P(Screens, FeedingLayout, kScreens,
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
