// The scenes' controls as a finger or mouse reaches them: each control the player needs is
// the topmost target where it is drawn, on the window's screen and on a tall phone screen, and a tap
// there does what the control says. A panel or label drawn over a control would swallow its taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "app/Script.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"
#include "support/TempDir.h"

namespace {

using engine::Vector2;

app::ScriptAction Action(const std::string& line) {
    app::ParsedScript parsed = app::ParseScript("0 " + line, "test");
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.actions.empty() ? app::ScriptAction{} : parsed.actions.front();
}

struct Screen {
    const char* name;
    Vector2 size;
};

class SceneControls : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        engine::Input::SetScreenSize(GetParam().size);
        std::ostringstream err;
        app::RunOptions options;
        options.scene = Scene();
        ASSERT_EQ(session_.Load(options, err), 0) << err.str();
        Step();
    }
    virtual std::string Scene() const { return "Feeding"; }

    void Step() {
        pointer_.Update(platform::CollectUi(session_.world()));
        session_.world().Step(1.0f / 60.0f);
        engine::Input::EndFrame();
    }

    // The centre of the control's own graphic on the screen; false when it is not drawn.
    bool CentreOf(const std::string& action, Vector2& centre) {
        const auto buttons = app::ControlsFor(Action(action), session_.world());
        for (const platform::UiElement& e : platform::CollectUi(session_.world())) {
            engine::Button* b = platform::ButtonOf(e);
            if (e.worldSpace || !b || &e.graphic->gameObject() != &b->gameObject()) continue;
            if (std::find(buttons.begin(), buttons.end(), b) == buttons.end()) continue;
            centre = (e.corners[0] + e.corners[2]) * 0.5f;
            return true;
        }
        return false;
    }

    // What a tap at the control's centre reaches.
    void ExpectReachable(const std::string& action) {
        Vector2 at;
        ASSERT_TRUE(CentreOf(action, at)) << action << " is not drawn on " << GetParam().name;
        const std::vector<platform::UiElement> ui = platform::CollectUi(session_.world());
        const platform::UiElement* hit = platform::HitTest(ui, at);
        ASSERT_NE(hit, nullptr) << action << ": nothing is hit at its centre";
        engine::Button* reached = platform::ButtonOf(*hit);
        const auto buttons = app::ControlsFor(Action(action), session_.world());
        EXPECT_TRUE(reached && std::find(buttons.begin(), buttons.end(), reached) != buttons.end())
            << action << " on " << GetParam().name << ": a tap at its centre reaches "
            << hit->graphic->gameObject().name() << " drawn over it";
    }

    // A press and release at the control's centre within one frame, as a quick tap arrives.
    void Tap(const std::string& action) {
        Vector2 at;
        ASSERT_TRUE(CentreOf(action, at)) << action;
        engine::Input::PointerPress(at);
        engine::Input::PointerRelease(at);
        Step();
    }

    testsupport::TempRunFolder data_;
    app::HeadlessSession session_;
    platform::UiPointer pointer_;
};

TEST_P(SceneControls, EveryControlThePlayerNeedsIsTheTopmostTargetWhereItIsDrawn) {
    ExpectReachable("start");
    Tap("start");
    Step();
    for (const char* action : {"tap", "sell", "buy Income", "buy SpeedUp", "buy AddMergeable"})
        ExpectReachable(action);
}

TEST_P(SceneControls, TapsOnTheScreenStartFeedAndSell) {
    Tap("start");
    Step();
    EXPECT_EQ(pointer_.clicks(), 1);
    engine::World& world = session_.world();
    const double pace = app::Summarize(world)["pace"].get<double>();
    Tap("tap");
    EXPECT_GT(app::Summarize(world)["pace"].get<double>(), pace) << "the tap did not speed up the eating";
    // Feed until there is weight to sell, then sell it with a tap.
    for (int i = 0; i < 60 * 20 && app::Summarize(world)["weight"].get<double>() <= 0; ++i) Step();
    const double weight = app::Summarize(world)["weight"].get<double>();
    ASSERT_GT(weight, 0);
    Tap("sell");
    EXPECT_GE(app::Summarize(world)["money"].get<double>(), weight);
    EXPECT_EQ(pointer_.clicks(), 3);
}

// The runner's menu has the same start zone as the feeding game.
class RunnerControls : public SceneControls {
protected:
    std::string Scene() const override { return "Runner"; }
};

TEST_P(RunnerControls, TheStartControlIsTheTopmostTargetWhereItIsDrawn) {
    ExpectReachable("start");
    Tap("start");
    EXPECT_EQ(pointer_.clicks(), 1);
}

const auto kScreens = ::testing::Values(Screen{"window", {540, 960}}, Screen{"phone", {780, 1688}});
const auto kScreenName = [](const auto& screen) { return std::string(screen.param.name); };
INSTANTIATE_TEST_SUITE_P(Screens, SceneControls, kScreens, kScreenName);
INSTANTIATE_TEST_SUITE_P(Screens, RunnerControls, kScreens, kScreenName);

}  // namespace
