/*
 * Simulated pointer, key and axis input is fed in before a world step, and the values that
 * InputManager publishes in that step are checked. A drag is the pointer's movement since the
 * previous frame divided by the sensitivity and limited to -1..1. Where the pointer gives nothing
 * for an axis, the named input axis supplies the value, separately for x and y.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "game/kit/runner/InputManager.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::kFrame;
using ZPEngine::Scripts::Managers::InputManager;

namespace {

// The two sensitivities differ so that a mix-up of the axes shows: 5 units give 5/10 = 0.5 across
// but 5/20 = 0.25 up.
struct InputManagerTest : ::testing::Test {
    World world;
    InputManager* input = nullptr;
    void SetUp() override {
        input = &world.CreateObject("Input").AddComponent<InputManager>();
        input->SensitivityX = 10;
        input->SensitivityY = 20;
    }
    // One frame in which the pointer does `feed` first.
    template <class F>
    void Frame(F feed) {
        // Feeding comes before the step so that the component sees the input in this very frame.
        feed();
        world.Step(kFrame);
    }
};

}  // namespace

TEST_F(InputManagerTest, ThePressFrameGivesNothingFromThePointerSoTheAxesDecide) {
    Input::SetAxis("Horizontal", 0.5f);
    Frame([] { Input::PointerPress({100, 100}); });
    EXPECT_FLOAT_EQ(input->TouchX, 0.5f);
    EXPECT_FLOAT_EQ(input->TouchY, 0.0f);
    EXPECT_TRUE(input->IsPressed());
}

TEST_F(InputManagerTest, ADragMeasuresTheMovementSinceThePreviousFrame) {
    Frame([] { Input::PointerPress({100, 100}); });
    Frame([] { Input::PointerMove({105, 100}); });
    EXPECT_FLOAT_EQ(input->TouchX, 0.5f);
    Frame([] { Input::PointerMove({110, 100}); });
    EXPECT_FLOAT_EQ(input->TouchX, 0.5f) << "a steady drag gives a steady value";
    Frame([] {});
    EXPECT_FLOAT_EQ(input->TouchX, 0.0f) << "held still: nothing from the pointer";
    // From 110 to 80 is -30, and -30/10 = -3 is cut to -1. The vertical move after it gives 100/20
    // = 5, cut to 1.
    Frame([] { Input::PointerMove({80, 100}); });
    EXPECT_FLOAT_EQ(input->TouchX, -1.0f) << "faster than the sensitivity in one frame: exactly -1";
    Frame([] { Input::PointerMove({80, 200}); });
    EXPECT_FLOAT_EQ(input->TouchY, 1.0f);
}

TEST_F(InputManagerTest, AVerticalDragLeavesTheHorizontalToItsAxis) {
    Frame([] { Input::PointerPress({0, 0}); });
    Frame([] { Input::PointerMove({0, 5}); });
    EXPECT_FLOAT_EQ(input->TouchX, 0.0f);
    EXPECT_FLOAT_EQ(input->TouchY, 0.25f);
    Input::SetAxis("Horizontal", -0.75f);
    // The pointer moves vertically again, so y still comes from the drag while x falls through to
    // the axis value.
    Frame([] { Input::PointerMove({0, 10}); });
    EXPECT_FLOAT_EQ(input->TouchX, -0.75f);
    EXPECT_FLOAT_EQ(input->TouchY, 0.25f);
}

TEST_F(InputManagerTest, APressAndReleaseInOneFrameLeaveItReleased) {
    Frame([] {
        Input::PointerPress({0, 0});
        Input::PointerRelease({50, 0});
    });
    EXPECT_FALSE(input->IsPressed());
    // The 40 units moved after the release must not count as a drag.
    Frame([] { Input::PointerMove({90, 0}); });
    EXPECT_FLOAT_EQ(input->TouchX, 0.0f);
}

TEST_F(InputManagerTest, ArrowKeysSteerWhenThePointerIsIdle) {
    Frame([] { Input::KeyPress("right"); });
    // Comparing with the axis itself avoids fixing how far one frame of a held key moves it.
    EXPECT_FLOAT_EQ(input->TouchX, Input::GetAxis("Horizontal"));
    EXPECT_GT(input->TouchX, 0.0f);
}

TEST_F(InputManagerTest, ASensitivityOfZeroIgnoresDraggingWithOneWarning) {
    input->SensitivityX = 0;
    LogCapture log;
    Frame([] { Input::PointerPress({0, 0}); });
    for (int i = 1; i <= 3; ++i) {
        // Both coordinates advance by 10 per frame, so y gives 10/20 = 0.5 while x would have to
        // divide by zero.
        Frame([i] { Input::PointerMove({10.0f * static_cast<float>(i), 10.0f * static_cast<float>(i)}); });
        EXPECT_FALSE(std::isnan(input->TouchX));
        EXPECT_FLOAT_EQ(input->TouchX, 0.0f);
        EXPECT_FLOAT_EQ(input->TouchY, 0.5f) << "the other axis still works";
    }
    // Three dragged frames produce one warning, so the message is not repeated per frame.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(InputManagerTest, TheNewestInstanceIsTheOneReached) {
    auto& second = world.CreateObject("Input2").AddComponent<InputManager>();
    // No step has run since the component was added, so the newer instance takes over as soon as
    // it is created.
    EXPECT_EQ(InputManager::Instance(), &second);
}
