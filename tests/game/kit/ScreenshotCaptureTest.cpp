/*
 * Follows a screenshot from a key press to the PNG on disk. The fixture tests hold keys down for
 * one world step and then compare the recorded capture requests, the log and the folder with a
 * path the test works out from the overridden clock. The FrameCapture tests skip the component and
 * hand small frame sources to the encoder and writer, and stb_image serves as an independent
 * decoder of the results. The frame source is set through a static call and so outlasts a single
 * test, which is why it is set back to null at the end.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/ScreenCapture.h"
#include "engine/World.h"
#include "game/kit/motion/ScreenshotCapture.h"
#include "support/TempDir.h"
#include "tests/game/kit/KitTestSupport.h"

using namespace engine;
using kittest::kFrame;
namespace fs = std::filesystem;

namespace {

// A platform that has drawn a 3 x 2 frame (times the size asked for) of known colours.
class PaintedFrames : public FrameSource {
public:
    // One entry per read, in call order, so a test can tell both how often a frame was fetched and
    // at which size. A direct call from the test adds an entry too.
    std::vector<int> asked;
    bool ReadFrame(int superSize, FramePixels& out) override {
        asked.push_back(superSize);
        out.width = 3 * superSize;
        out.height = 2 * superSize;
        out.rgba.clear();
        // Each channel depends on the position in its own way, so swapped axes or channels would
        // change the bytes. At size 2 the last row gives 3 * 90 = 270, which the cast wraps to 14;
        // the expected pixels come from the same formula.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.rgba.insert(out.rgba.end(), {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 90),
                                                 static_cast<uint8_t>(x + y), static_cast<uint8_t>(255 - x)});
        return true;
    }
};

// The screenshots go to the persistent data folder, here a fresh one; the working directory is a
// fresh one too, so a test can see that nothing lands there.
struct ScreenshotCaptureTest : ::testing::Test {
    // Members are destroyed in reverse order, so the data folder outlives the world that writes to
    // it.
    testsupport::TempDataFolder data;
    testsupport::TempDir cwd;
    fs::path previous = fs::current_path();
    // File names are built from the clock, so overriding it lets ExpectedPath() arrive, after the
    // press, at the name the capture used during it.
    ClockOverride clock{DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Utc)};
    World world;
    ScreenshotCapture* capture = nullptr;
    void SetUp() override {
        fs::current_path(cwd.path());
        capture = &world.CreateObject("Camera").AddComponent<ScreenshotCapture>();
    }
    // Runs before the members are destroyed, so the process has left the temporary working
    // directory by the time that object goes.
    void TearDown() override {
        FrameCapture::SetSource(nullptr);
        fs::current_path(previous);
    }
    // All keys go down before the single step, so two keys in one call belong to the same frame,
    // while two calls make two frames. The release comes after the step, or the component would
    // have nothing to see.
    void Press(std::initializer_list<const char*> keys) {
        for (const char* k : keys) Input::KeyPress(k);
        world.Step(kFrame);
        for (const char* k : keys) Input::KeyRelease(k);
    }
    fs::path Folder() const { return data.path() / "Screenshots"; }
    std::string ExpectedPath() const {
        return (Folder() / ScreenshotCapture::FileNameFor(Clock::Now())).string();
    }
};

}  // namespace

// The day comes before the month, the hour runs from 0 to 23, and every part but the year is
// padded to two digits: 5 March, 14:07:09, becomes 05-03-2024-14-07-09.
TEST(ScreenshotName, DayMonthYearHourMinuteSecond) {
    EXPECT_EQ(ScreenshotCapture::FileNameFor(DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Local)),
              "Screenshot_05-03-2024-14-07-09.png");
    EXPECT_EQ(ScreenshotCapture::FileNameFor(DateTime(1999, 12, 31, 0, 0, 0, DateTimeKind::Local)),
              "Screenshot_31-12-1999-00-00-00.png");
}

TEST_F(ScreenshotCaptureTest, HeadlessAPressCreatesTheFolderInTheDataFolderLogsThePathAndWritesNoFile) {
    ASSERT_FALSE(fs::exists(Folder()));
    LogCapture log;
    Press({"s"});
    EXPECT_TRUE(fs::is_directory(Folder()));
    ASSERT_EQ(ScreenCapture::Requests().size(), 1u);
    EXPECT_EQ(ScreenCapture::Requests()[0].path, ExpectedPath());
    EXPECT_EQ(ScreenCapture::Requests()[0].superSize, 1);
    // No source is set here, so the request is recorded but yields no pixels. The writer's notice
    // comes first and the component's own line with the path second; the indices below depend on
    // that order.
    std::vector<std::string> info = log.Texts(LogLevel::Info);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0], "Screen capture: no frame was rendered, nothing written to " + ExpectedPath());
    EXPECT_EQ(info[1], ExpectedPath());
    EXPECT_TRUE(fs::is_empty(Folder()));
    EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing in the working directory";
}

TEST_F(ScreenshotCaptureTest, TheKeysAreSceneSettingsAndAnEmptyOneIsNeverPressed) {
    capture->ScreenSizeKey = "p";
    capture->DoubleSizeKey = "";
    Press({"s"});
    Press({"w"});
    EXPECT_TRUE(ScreenCapture::Requests().empty()) << "the steering keys take no picture";
    Press({"p"});
    ASSERT_EQ(ScreenCapture::Requests().size(), 1u);
    EXPECT_EQ(ScreenCapture::Requests()[0].superSize, 1);
    // Set after several frames have already run, yet valid for the next press: the key fields are
    // read as the world steps, not once at the start.
    capture->DoubleSizeKey = "o";
    Press({"o"});
    ASSERT_EQ(ScreenCapture::Requests().size(), 2u);
    EXPECT_EQ(ScreenCapture::Requests()[1].superSize, 2);
}

TEST_F(ScreenshotCaptureTest, AFolderThatCannotBeMadeIsOneWarningAndNoCapture) {
    // A regular file already holding the name makes creating the folder fail. The unnamed stream
    // is closed at the end of this statement, so the file is in place before the press.
    std::ofstream(data.path() / "Screenshots") << "a file where the folder should be";
    LogCapture log;
    Press({"s"});
    EXPECT_TRUE(ScreenCapture::Requests().empty());
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("Screenshots"), std::string::npos);
}

// Of the four steps two take a picture: "w" alone at size 2, then "s" with "w" at size 1, as the
// screen size key wins. The idle step and the unbound "x" add nothing.
TEST_F(ScreenshotCaptureTest, WTakesTwiceTheResolutionAndBothKeysInOneFrameTakeOneAtScreenSize) {
    Press({"w"});
    Press({"s", "w"});
    world.Step(kFrame);  // nothing pressed
    Press({"x"});
    ASSERT_EQ(ScreenCapture::Requests().size(), 2u);
    EXPECT_EQ(ScreenCapture::Requests()[0].superSize, 2);
    EXPECT_EQ(ScreenCapture::Requests()[1].superSize, 1);
}

TEST_F(ScreenshotCaptureTest, WithAFrameFromThePlatformThePngHoldsItsPixels) {
    PaintedFrames frames;
    FrameCapture::SetSource(&frames);
    Press({"w"});
    // Checked before the test itself calls ReadFrame further down, which would add a second entry.
    ASSERT_EQ(frames.asked, (std::vector<int>{2}));
    ASSERT_TRUE(fs::exists(ExpectedPath()));

    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so the buffer is w * h * 4
    // bytes long, here 6 * 4 * 4 = 96.
    stbi_uc* pixels = stbi_load(ExpectedPath().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    FramePixels expected;
    frames.ReadFrame(2, expected);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + w * h * 4), expected.rgba);
    stbi_image_free(pixels);

    // A second press in the same second replaces the file.
    Press({"s"});
    EXPECT_EQ(ScreenCapture::Requests().size(), 2u);
    stbi_uc* again = stbi_load(ExpectedPath().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(again, nullptr);
    // A width of 3 instead of 6 shows that the smaller picture took the place of the first one
    // under the same name.
    EXPECT_EQ(w, 3);
    stbi_image_free(again);
}

TEST(FrameCapture, LargeFramesSpanSeveralStoredBlocks) {
    // 200 x 100 RGBA rows make 80 100 bytes of image data: two blocks of at most 65 535.
    FramePixels big;
    // Each PNG row starts with one filter byte, hence (200 * 4 + 1) * 100 = 80 100.
    big.width = 200;
    big.height = 100;
    // Red and green hold the low and high byte of the pixel's index, up to 19 999 = 78 * 256 + 31.
    // No two pixels are equal, so a block that was lost, repeated or shifted would show.
    for (int i = 0; i < big.width * big.height; ++i)
        big.rgba.insert(big.rgba.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 255});
    std::vector<uint8_t> png = FrameCapture::EncodePng(big);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + w * h * 4), big.rgba);
    stbi_image_free(pixels);
}

TEST(FrameCapture, AFrameOfTheWrongSizeWritesNothing) {
    // Reports success but delivers 10 bytes where 4 x 4 RGBA pixels need 64, so the writer has to
    // compare the size itself and cannot rely on the return value.
    struct Broken : FrameSource {
        bool ReadFrame(int, FramePixels& out) override {
            out.width = 4;
            out.height = 4;
            out.rgba.assign(10, 0);
            return true;
        }
    } broken;
    testsupport::TempDir dir;
    FrameCapture::SetSource(&broken);
    LogCapture log;
    std::string path = (dir.path() / "shot.png").string();
    EXPECT_FALSE(FrameCapture::WritePng(path, 1));
    FrameCapture::SetSource(nullptr);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(log.Count(LogLevel::Info), 1u);
}

// A window drawn straight to the screen can be read only from drawing a frame to showing it: a
// capture asked for in between waits for the next frame, and one the frame never comes for says so.
TEST(FrameCapture, CapturesAskedForWhileNoFrameIsReadableWaitForTheNext) {
    // The flag stands for the time between drawing and showing, and the test flips it by hand.
    // Only successful reads are counted.
    struct Window : FrameSource {
        bool readable = false;
        int reads = 0;
        bool FrameReadable() override { return readable; }
        bool ReadFrame(int superSize, FramePixels& out) override {
            if (!readable) return false;
            ++reads;
            out.width = out.height = superSize;
            out.rgba.assign(static_cast<size_t>(superSize * superSize) * 4, 200);
            return true;
        }
    } window;
    testsupport::TempDir dir;
    fs::path first = dir.path() / "first.png", second = dir.path() / "second.png",
             dropped = dir.path() / "dropped.png";
    FrameCapture::SetSource(&window);
    LogCapture log;
    // True here means accepted, not written: the file does not exist yet and the request is
    // pending.
    EXPECT_TRUE(FrameCapture::WritePng(first.string(), 1));
    EXPECT_TRUE(FrameCapture::WritePng(second.string(), 2));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(FrameCapture::PendingCount(), 2u);

    window.readable = true;  // the frame is drawn
    // Each pending request reads the frame at its own size, so one drawn frame gives two reads,
    // and the second file comes out 2 pixels wide.
    FrameCapture::WritePending();
    EXPECT_EQ(window.reads, 2);
    EXPECT_EQ(FrameCapture::PendingCount(), 0u);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(second.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 2);
    stbi_image_free(pixels);
    EXPECT_TRUE(fs::exists(first));
    // Asked for while the frame is readable: written at once.
    fs::remove(first);
    EXPECT_TRUE(FrameCapture::WritePng(first.string(), 1));
    EXPECT_TRUE(fs::exists(first));

    window.readable = false;  // shown; the window closes before another is drawn
    FrameCapture::WritePng(dropped.string(), 1);
    // Taking the source away empties the queue without writing. That accounts for the single info
    // line of the whole test; the captures that merely waited logged nothing.
    FrameCapture::SetSource(nullptr);
    EXPECT_EQ(FrameCapture::PendingCount(), 0u);
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_EQ(log.Count(LogLevel::Info), 1u);
}
