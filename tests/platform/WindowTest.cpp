// The game in a real window on a real X server (Xvfb with Mesa's software renderer): the munch binary
// plays a scene driven by a script of the headless run and writes screenshots, and the pictures are
// checked as a player would look at them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/Pictures.h"
#include "support/TempDir.h"
#include "support/XServer.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool Load(const fs::path& file) {
        int n = 0;
        unsigned char* px = stbi_load(file.c_str(), &width, &height, &n, 3);
        if (!px) return false;
        rgb.assign(px, px + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        stbi_image_free(px);
        return true;
    }
    const uint8_t* At(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
};

// Not a blank or single-coloured screen: the brightness varies and there are many colours.
void ExpectPicture(const Image& img) {
    double sum = 0, sq = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const uint8_t* p = img.At(x, y);
            double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l;
            sq += l * l;
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        }
    double n = (img.width / 2.0) * (img.height / 2.0);
    double sd = std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
    EXPECT_GT(sd, 15) << "the screen is nearly one brightness";
    EXPECT_GT(colours.size(), 100u) << "the screen has hardly any colours";
}

// Pixels that differ clearly between two pictures inside a box.
int Changed(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
        }
    return n;
}

// The sanitizer build's leak check cannot attribute what the GL driver keeps: Mesa unloads its
// driver at exit, so those allocations point into no module. The window's child process runs without
// the leak check (address and undefined-behaviour checks stay on); the platform's own code is
// leak-checked by the in-process tests.
constexpr const char* kChildSanitizer = "ASAN_OPTIONS=detect_leaks=0";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start (scripts/deps.sh test installs it)";
    }

    // Runs munch in the window; the summary is returned, the exit code checked.
    nlohmann::json Play(const std::string& args, const std::string& script) {
        fs::path scriptFile = dir_.path() / "script.txt";
        std::ofstream(scriptFile) << script;
        fs::path out = dir_.path() / "out.json", err = dir_.path() / "err.txt";
        std::string cmd = "env DISPLAY=" + server_.display() + " ALSOFT_DRIVERS=null " + kChildSanitizer +
                          " " + childEnv_ + " timeout 240 " + MUNCH_BINARY_DIR +
                          "/app/munch --fixed-step --json --data-dir " + (dir_.path() / "data").string() +
                          " --script " + scriptFile.string() + " " + args + " > " + out.string() + " 2> " +
                          err.string();
        int rc = std::system(cmd.c_str());
        EXPECT_EQ(rc, 0) << ReadFile(err);
        std::string text = ReadFile(out);
        auto summary = nlohmann::json::parse(text, nullptr, false);
        EXPECT_FALSE(summary.is_discarded()) << text << ReadFile(err);
        return summary;
    }
    // Runs munch headless on the same kind of command line, with a data folder of its own.
    nlohmann::json PlayHeadless(const std::string& args, const std::string& script) {
        fs::path scriptFile = dir_.path() / "script.txt";
        std::ofstream(scriptFile) << script;
        fs::path out = dir_.path() / "headless.json", err = dir_.path() / "headless-err.txt";
        std::string cmd = std::string(kChildSanitizer) + " " + MUNCH_BINARY_DIR +
                          "/app/munch --headless --json --data-dir " +
                          (dir_.path() / "headless-data").string() + " --script " + scriptFile.string() +
                          " " + args + " > " + out.string() + " 2> " + err.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(err);
        auto summary = nlohmann::json::parse(ReadFile(out), nullptr, false);
        EXPECT_FALSE(summary.is_discarded()) << ReadFile(out) << ReadFile(err);
        return summary;
    }
    fs::path Shot(const std::string& name) const { return dir_.path() / (name + ".png"); }
    Image Load(const std::string& name) const {
        Image img;
        EXPECT_TRUE(img.Load(Shot(name))) << "no picture " << Shot(name);
        return img;
    }
    // An assets folder of the test's own, for scenes and materials the test writes.
    fs::path OwnAssets() const {
        fs::path assets = dir_.path() / "assets";
        fs::create_directories(assets / "scenes");
        fs::create_directories(assets / "materials");
        return assets;
    }
    // A scene of `assets` as its first frames draw it.
    Image Draw(const fs::path& assets, const std::string& scene) {
        Play("--assets " + assets.string() + " --scene " + scene +
                 " --seconds 0.2 --screenshot 0.1:" + Shot(scene).string(),
             "");
        return Load(scene);
    }

    testsupport::XServer server_;
    testsupport::TempDir dir_;
    std::string childEnv_;  // more NAME=value settings for the game Play runs
};

TEST_F(WindowTest, TheFeedingGameIsDrawnPlayedAndSaved) {
    // A player with 100$ buys an upgrade and a food, feeds for a while with taps and sells.
    fs::create_directories(dir_.path() / "data" / "GD");
    std::string save =
        R"({"AddMergable":0,"Coins":100.0,"HighScore":0,"InCome":0,"LastActivatedItem":"apple",)"
        R"("Level":1,"SpeedUp":0,"UnlockedPlayers":[],"UnlockedShopItems":["apple"],"Version":1,"Weight":0.0})";
    fs::path saveFile = dir_.path() / "data" / "GD" / "ZP.dat";
    std::string write =
        "echo '" + save + "' | " + MUNCH_BINARY_DIR + "/app/munch save write " + saveFile.string();
    ASSERT_EQ(std::system(write.c_str()), 0);

    std::string script = "0.1 start\n1.0 buy Income\n1.2 buyfood\n";
    for (int i = 0; i < 150; ++i) script += std::to_string(1.5 + 0.25 * i) + " tap\n";
    script += "40.2 sell\n";
    nlohmann::json s = Play("--seconds 41.5 --steps-per-frame 6 --screenshot 0.5:" + Shot("start").string() +
                                " --screenshot 1.6:" + Shot("bought").string() + " --screenshot 40:" +
                                Shot("grown").string() + " --screenshot 41.4:" + Shot("sold").string(),
                            script);
    ASSERT_TRUE(s.contains("window"));
    EXPECT_EQ(s["window"]["width"], 540);
    EXPECT_EQ(s["window"]["height"], 960);
    EXPECT_GT(s["window"]["uiElements"].get<int>(), 10);
    EXPECT_GT(s["window"]["glyphs"].get<int>(), 20);
    EXPECT_EQ(s["actions"]["ignored"].size(), 0u) << s["actions"].dump();
    EXPECT_EQ(s["upgrades"]["Income"]["level"], 2);

    Image start = Load("start"), bought = Load("bought"), grown = Load("grown"), sold = Load("sold");
    for (const Image* img : {&start, &bought, &grown, &sold}) {
        ASSERT_EQ(img->width, 540);
        ASSERT_EQ(img->height, 960);
        ExpectPicture(*img);
    }
    // The money label (yellow) is at the top.
    int yellow = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 270; ++x) {
            const uint8_t* p = start.At(x, y);
            if (p[0] > 200 && p[1] > 170 && p[2] < 140) ++yellow;
        }
    EXPECT_GT(yellow, 150) << "no money label";
    const int labelX0 = 20, labelY0 = 10, labelX1 = 270, labelY1 = 80;
    EXPECT_GT(Changed(start, bought, labelX0, labelY0, labelX1, labelY1), 50) << "the purchase did not show";
    EXPECT_GT(Changed(grown, sold, labelX0, labelY0, labelX1, labelY1), 50) << "the sale did not show";
    // The character grows: its clothes (blue, unlike the beige wall, the wooden table and the
    // panels) cover far more of the scene between the side buttons once fed, and shrink back after
    // the sale.
    auto skin = [](const Image& img) {
        int n = 0;
        for (int y = 100; y < 540; ++y)
            for (int x = 80; x < 460; ++x) {
                const uint8_t* p = img.At(x, y);
                n += p[2] > p[0] + 60 && p[2] > p[1] ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(skin(start), 500) << "no character";
    // The camera backs off as the character grows, so on screen it grows by a tenth or more.
    EXPECT_GT(skin(grown), skin(start) * 1.1) << skin(start) << " " << skin(grown);
    EXPECT_LT(skin(sold) * 1.08, skin(grown)) << skin(sold) << " " << skin(grown);

    // Closing (the run's end) saved the game: the sale's money is in the save file.
    std::string cmd = std::string(MUNCH_BINARY_DIR) + "/app/munch save dump " + saveFile.string() + " > " +
                      (dir_.path() / "dump.json").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto saved = nlohmann::json::parse(ReadFile(dir_.path() / "dump.json"));
    EXPECT_DOUBLE_EQ(saved["Coins"].get<double>(), s["money"].get<double>());
}

TEST_F(WindowTest, AScriptActsAtTheSameFramesHeadlessAndInTheWindow) {
    // Game time is a sum of single-precision 60ths, a little ahead of frame count / 60: the 61st
    // frame is at 1.01666671 s, the 120th at 2.0000001 s. The times below fall between the two
    // readings, so a driver counting frames and one reading the game time would act a frame apart,
    // and the last tap would be left pending by one and run by the other.
    std::string script =
        "0.1 start\n1 tap\n1.01666668 tap\n1.5 buy Income\n1.75 tap\n2.00000005 tap\n"
        "2.0001 sell  # after the run\n";
    nlohmann::json headless = PlayHeadless("--seconds 2 --seed 7", script);
    // Fast-forward draws every 7th step, so the run's end falls inside a drawn frame.
    nlohmann::json windowed = Play("--seconds 2 --seed 7 --steps-per-frame 7", script);
    EXPECT_EQ(windowed["frames"], 120);
    EXPECT_EQ(windowed["actions"]["performed"].get<size_t>() + windowed["actions"]["ignored"].size(), 6u)
        << windowed["actions"].dump();
    EXPECT_EQ(windowed["actions"]["pending"], 1);
    windowed.erase("window");
    for (nlohmann::json* s : {&headless, &windowed}) s->erase("saveFile");
    EXPECT_EQ(windowed, headless) << "window: " << windowed.dump() << "\nheadless: " << headless.dump();
}

// A build may ship the pictures baked (the browser build does; MUNCH_PICTURES names the file here):
// the first frame is the one the painted pictures draw, and a damaged bake is said in one line and
// painted over.
TEST_F(WindowTest, BakedPicturesDrawTheFrameThePaintedOnesDo) {
    const std::string baked = platform::BakePictures(128);
    std::ofstream(dir_.path() / "pictures.baked", std::ios::binary) << baked;
    std::ofstream(dir_.path() / "damaged.baked", std::ios::binary) << baked.substr(0, baked.size() - 1);
    struct Case {
        const char* name;
        const char* file;  // the bake MUNCH_PICTURES names, or none
        bool warns;
    };
    std::map<std::string, Image> shots;
    for (const Case& c : {Case{"painted", nullptr, false}, Case{"baked", "pictures.baked", false},
                          Case{"damaged", "damaged.baked", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "data");  // each starts as a first visit
        childEnv_ = c.file ? "MUNCH_PICTURES=" + (dir_.path() / c.file).string() : "";
        Play("--seconds 0.3 --screenshot 0.2:" + Shot(c.name).string(), "");
        const std::string err = ReadFile(dir_.path() / "err.txt");
        const size_t said = err.find("baked pictures");
        EXPECT_EQ(said != std::string::npos, c.warns) << err;
        if (c.warns) {
            EXPECT_EQ(err.find("baked pictures", said + 1), std::string::npos) << "said once: " << err;
        }
        shots[c.name] = Load(c.name);
    }
    ExpectPicture(shots["painted"]);
    EXPECT_TRUE(shots["baked"].rgb == shots["painted"].rgb);
    EXPECT_TRUE(shots["damaged"].rgb == shots["painted"].rgb);
}

// The window shows what the captures read: the frame reaches the screen whole, the right way up and
// in its own colours. The window is grabbed from the X server while the game runs in real time, so
// the two pictures are a moment apart; the room, the interface and the sky stay put.
TEST_F(WindowTest, TheWindowShowsTheFrameTheCapturesRead) {
    fs::path err = dir_.path() / "err.txt";
    std::string env = "env DISPLAY=" + server_.display() + " ALSOFT_DRIVERS=null " + kChildSanitizer;
    std::string cmd = "(" + env + " timeout 60 " + MUNCH_BINARY_DIR + "/app/munch --seconds 5 --data-dir " +
                      (dir_.path() / "data").string() + " --screenshot 1.5:" + Shot("captured").string() +
                      " > /dev/null 2> " + err.string() + " &) ; sleep 1; for i in $(seq 100); do [ -s " +
                      Shot("captured").string() +
                      " ] && break; sleep 0.1; done; env DISPLAY=" + server_.display() +
                      " import -window root -crop 540x960+0+0 " + Shot("window").string() + "; sleep 4";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Image captured = Load("captured"), window = Load("window");
    ASSERT_EQ(captured.width, 540) << ReadFile(err);
    ASSERT_EQ(window.width, 540);
    ASSERT_EQ(window.height, captured.height);
    ExpectPicture(window);
    for (auto [y0, y1] : {std::pair{0, 480}, std::pair{480, 960}}) {
        SCOPED_TRACE(y0 == 0 ? "top half" : "bottom half");
        int same = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 540; ++x) {
                const uint8_t *p = captured.At(x, y), *q = window.At(x, y);
                same += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 12 ? 1 : 0;
            }
        EXPECT_GT(same, 540 * 480 * 8 / 10);
    }
}

// The screenshot keys capture the frame drawn for their press, which is the one the command line's
// capture of that moment reads: the same pixels at the screen's size, the same picture enlarged at
// twice it.
TEST_F(WindowTest, TheScreenshotKeysWriteTheFrameOfTheirPress) {
    if (!fs::exists(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets" / "scenes" / "Runner.json")) {
        std::cout << "[ skipped  ] the scene Runner is not there yet\n";
        return;
    }
    // The runner's keys: "p" at the screen's size, "o" at twice it.
    for (auto [key, factor] : {std::pair{"p", 1}, std::pair{"o", 2}}) {
        SCOPED_TRACE(key);
        fs::path folder = dir_.path() / "data" / "Screenshots";
        fs::remove_all(folder);
        Play(std::string("--scene Runner --seconds 1.2 --screenshot 1:") + Shot("asked").string(),
             std::string("0.2 start\n1 key ") + key + "\n");
        std::vector<fs::path> files;
        if (fs::exists(folder))
            for (const auto& f : fs::directory_iterator(folder)) files.push_back(f.path());
        ASSERT_EQ(files.size(), 1u) << ReadFile(dir_.path() / "err.txt");
        Image pressed, asked = Load("asked");
        ASSERT_TRUE(pressed.Load(files[0]));
        ASSERT_EQ(pressed.width, asked.width * factor);
        ASSERT_EQ(pressed.height, asked.height * factor);
        ExpectPicture(pressed);
        int off = 0;
        for (int y = 0; y < asked.height; ++y)
            for (int x = 0; x < asked.width; ++x) {
                const uint8_t *p = asked.At(x, y), *q = pressed.At(x * factor, y * factor);
                int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                off += factor == 1 ? d != 0 : d > 60;
            }
        // Enlarging blends each pixel with its neighbours, which moves only edges far.
        EXPECT_LE(off, factor == 1 ? 0 : asked.width * asked.height / 50);
    }
}

TEST_F(WindowTest, OtherScenesOpenAndDraw) {
    for (const char* scene : {"Runner", "ThemeTest"}) {
        SCOPED_TRACE(scene);
        if (!fs::exists(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets" / "scenes" /
                        (std::string(scene) + ".json"))) {
            std::cout << "[ skipped  ] the scene " << scene << " is not there yet\n";
            continue;
        }
        std::string name = scene;
        nlohmann::json s =
            Play(std::string("--scene ") + scene + " --seconds 3 --screenshot 2.5:" + Shot(name).string(),
                 "0.2 start\n1.0 key left\n1.5 key right\n2.0 key space\n");
        Image img = Load(name);
        EXPECT_EQ(img.width, 540);
        EXPECT_EQ(img.height, 960);
        ExpectPicture(img);
        EXPECT_GT(s["window"]["uiElements"].get<int>(), 0);
    }
}

TEST_F(WindowTest, BoxesShowTheirNearSideMirroredOrSeenFromInside) {
    // Two red boxes side by side, the right one mirrored, inside a room that is a large box around the
    // camera. Far sides are skipped only where that cannot show: a mirrored box looks like the box, and
    // the room's inside is drawn all round.
    const fs::path assets = OwnAssets();
    std::ofstream(assets / "materials" / "Red.json") << R"({"shader": "Standard", "color": "#D04030"})";
    auto box = [](const char* name, float x, const char* scale) {
        return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "rotation": [25, 35, 0], "scale": )" + scale +
               R"(, "components": [{"type": "MeshFilter", "fields": {"mesh": {"name": "Cube"}}},)"
               R"( {"type": "MeshRenderer", "fields": {"materials": [{"name": "Red"}]}}]})";
    };
    std::ofstream(assets / "scenes" / "Boxes.json")
        << R"({"layers": [], "templates": [], "objects": [)"
        << R"({"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera",)"
        << R"( "fields": {"orthographic": true, "orthographicSize": 3, "clearFlags": "SolidColor"}}]},)"
        << R"({"name": "Sun", "rotation": [30, 20, 0], "components": [{"type": "Light", "fields":)"
        << R"( {"type": "Directional", "intensity": 0.8}}]},)"
        << R"({"name": "Room", "scale": [40, 40, 40], "components": [{"type": "MeshFilter", "fields":)"
        << R"( {"mesh": {"name": "Cube"}}}, {"type": "MeshRenderer", "fields": {}}]},)"
        << box("Box", -0.8f, "[1, 1, 1]") << "," << box("Mirrored", 0.8f, "[-1, 1, 1]") << "]}";
    Image img = Draw(assets, "Boxes");
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);

    // The camera's clear colour shows nowhere: the room's walls are all round.
    int background = 0;
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x < img.width; x += 3) {
            const uint8_t* p = img.At(x, y);
            background += std::abs(p[0] - 48) + std::abs(p[1] - 77) + std::abs(p[2] - 120) < 30 ? 1 : 0;
        }
    EXPECT_EQ(background, 0) << "the room's inside is missing";

    // 1.6 units apart at 160 pixels a unit: each pixel of the box has its like 256 pixels to the right.
    int red = 0, unlike = 0;
    for (int y = 300; y < 660; ++y)
        for (int x = 0; x < 270; ++x) {
            const uint8_t *p = img.At(x, y), *q = img.At(x + 256, y);
            red += p[0] > 120 && p[1] < 100 ? 1 : 0;
            unlike += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24 ? 1 : 0;
        }
    EXPECT_GT(red, 10000) << "the box's lit side is not in view";
    EXPECT_LT(unlike, 600) << "the mirrored box does not look like the box";
}

TEST_F(WindowTest, UnlitEmissiveSeeThroughAndFoggedMeshesShowTheirColours) {
    // Unlit boxes facing an orthographic camera over black, with fog from 3 to 4 units away: the near
    // row keeps its own colours (plus emission, or blended by its alpha), the far box is all fog.
    const fs::path assets = OwnAssets();
    auto material = [&](const char* name, const char* body) {
        std::ofstream(assets / "materials" / (std::string(name) + ".json"))
            << R"({"shader": "Unlit/Color", )" << body << "}";
    };
    material("Plain", R"("color": "#D04030")");
    material("Glow", R"("color": "#804020", "colors": {"_EmissionColor": "#204060"})");
    material("Glass", R"("color": "#FFFFFF80")");
    auto box = [](const char* name, float x, float y, float z, const char* mat) {
        return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x) + ", " +
               std::to_string(y) + ", " + std::to_string(z) +
               R"(], "components": [{"type": "MeshFilter", "fields": {"mesh": {"name": "Cube"}}},)"
               R"( {"type": "MeshRenderer", "fields": {"materials": [{"name": ")" +
               mat + R"("}]}}]})";
    };
    std::ofstream(assets / "scenes" / "Colours.json")
        << R"({"layers": [], "templates": [], "objects": [)"
        << R"({"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera",)"
        << R"( "fields": {"orthographic": true, "orthographicSize": 3, "clearFlags": "SolidColor",)"
        << R"( "backgroundColor": "#000000"}}]},)"
        << R"({"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"fog": true,)"
        << R"( "fogColor": "#30C060", "fogStartDistance": 3, "fogEndDistance": 4}}]},)"
        << box("Plain", -1.2f, 0, -8, "Plain") << "," << box("Glow", 0, 0, -8, "Glow") << ","
        << box("Glass", 1.2f, 0, -8, "Glass") << "," << box("Far", 0, 1.5f, 2, "Plain") << "]}";
    Image img = Draw(assets, "Colours");
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    // 160 pixels a unit around the centre (270, 480); the far box is above the near row.
    struct Case {
        const char* what;
        int x, y;
        int r, g, b;
    } cases[] = {
        {"unlit colour", 270 - 192, 480, 0xD0, 0x40, 0x30},
        {"colour plus emission", 270, 480, 0xA0, 0x80, 0x80},
        {"two half see-through white faces over black", 270 + 192, 480, 0xC0, 0xC0, 0xC0},
        {"fog colour far away", 270, 480 - 240, 0x30, 0xC0, 0x60},
    };
    for (const Case& c : cases) {
        const uint8_t* p = img.At(c.x, c.y);
        EXPECT_NEAR(p[0], c.r, 3) << c.what;
        EXPECT_NEAR(p[1], c.g, 3) << c.what;
        EXPECT_NEAR(p[2], c.b, 3) << c.what;
    }
}

TEST_F(WindowTest, TheThemeTestersHelpIsDrawnAtTheTopLeftReadably) {
    // The same scene once more with the tester switched off: only its help should differ.
    fs::path assets = dir_.path() / "assets";
    fs::copy(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets", assets, fs::copy_options::recursive);
    std::string scene = ReadFile(assets / "scenes" / "ThemeTest.json");
    const std::string tester = "\"type\": \"ThemeTester\",";
    ASSERT_NE(scene.find(tester), std::string::npos);
    scene.replace(scene.find(tester), tester.size(), tester + " \"enabled\": false,");
    std::ofstream(assets / "scenes" / "ThemeTest.json", std::ios::trunc) << scene;

    const std::string args = "--scene ThemeTest --seconds 1.2 --seed 3 --screenshot 1:";
    Play(args + Shot("help").string(), "");
    Play(args + Shot("plain").string() + " --assets " + assets.string(), "");
    Image help = Load("help"), plain = Load("plain");
    ASSERT_EQ(help.width, 540);
    ASSERT_EQ(help.height, 960);

    // Two labels of two lines each at a GUI scale of 3.5 take the top sixth of the screen or so.
    const int top = 170;
    EXPECT_GT(Changed(help, plain, 0, 0, help.width, top), 8000) << "no help text at the top";
    EXPECT_LT(Changed(help, plain, 0, top + 20, help.width, help.height), 200)
        << "the help spread over the scene";
    // Light letters on a dark backing, as a reader needs them.
    int light = 0, dark = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < 500; ++x) {
            const uint8_t* p = help.At(x, y);
            double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            light += l > 215 ? 1 : 0;
            dark += l < 90 ? 1 : 0;
        }
    EXPECT_GT(light, 3000) << "hardly any letters";
    EXPECT_GT(dark, 20000) << "no backing behind the letters";
}

TEST(NoDisplayTest, WithoutADisplayTheGameSaysSoOnceAndRunsHeadless) {
    testsupport::TempDir dir;
    fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(MUNCH_BINARY_DIR) +
                      "/app/munch --seconds 1 --json --data-dir " + dir.str() + " > " + out.string() +
                      " 2> " + err.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(err);
    std::string errors = ReadFile(err);
    size_t at = errors.find("no display");
    ASSERT_NE(at, std::string::npos) << errors;
    size_t lineStart = errors.rfind('\n', at);
    std::string line = errors.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    line = line.substr(0, line.find('\n'));
    EXPECT_NE(line.find("running headless"), std::string::npos) << line;
    EXPECT_EQ(errors.find("no display", at + 1), std::string::npos) << "said more than once";
    auto summary = nlohmann::json::parse(ReadFile(out));
    EXPECT_EQ(summary["frames"], 60);
    EXPECT_FALSE(summary.contains("window"));
}

}  // namespace

namespace {

double Luma(const uint8_t* p) {
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}
// The median brightness of a small square around (x, y).
double LumaAround(const Image& img, int x, int y) {
    std::vector<double> v;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) v.push_back(Luma(img.At(x + dx, y + dy)));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
double Luma(const char* hex) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(hex, "#%02x%02x%02x", &r, &g, &b);
    uint8_t p[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return Luma(p);
}

// Relative luminance of an sRGB pixel.
double Luminance(const uint8_t* p) {
    auto lin = [](uint8_t v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

// The contrast between a label's text (pixels near its colour) and what is behind it (pixels far from
// it), inside the label's box given as [x, y, width, height] from the bottom-left corner.
double LabelContrast(const Image& img, const nlohmann::json& box, const uint8_t (&colour)[3]) {
    const int x0 = std::max(0, static_cast<int>(box[0].get<double>()));
    const int x1 = std::min(img.width, static_cast<int>(box[0].get<double>() + box[2].get<double>()));
    const int y0 = std::max(0, img.height - static_cast<int>(box[1].get<double>() + box[3].get<double>()));
    const int y1 = std::min(img.height, img.height - static_cast<int>(box[1].get<double>()));
    std::vector<double> text, behind;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = img.At(x, y);
            int d = std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]);
            if (d < 60) text.push_back(Luminance(p));
            if (d > 200) behind.push_back(Luminance(p));
        }
    if (text.size() < 30 || behind.size() < 30) return 0;
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double a = median(text), b = median(behind);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

class LitSceneTest : public WindowTest {
protected:
    // A copy of the shipped assets whose only theme is `theme`, so it is the one the game starts with.
    fs::path AssetsWithTheme(const std::string& theme) {
        fs::path root = dir_.path() / ("assets-" + theme);
        fs::copy(fs::path(MUNCH_ASSETS_DIR), root, fs::copy_options::recursive);
        for (const auto& f : fs::directory_iterator(root / "resources" / "GameThemes"))
            if (f.path().stem() != theme) fs::remove(f.path());
        return root;
    }
    void WriteSave(const std::vector<std::string>& foods) {
        fs::remove_all(dir_.path() / "data");
        fs::create_directories(dir_.path() / "data" / "GD");
        std::string list;
        for (const auto& f : foods) list += (list.empty() ? "\"" : ",\"") + f + "\"";
        std::string save = R"({"AddMergable":0,"Coins":0.0,"HighScore":0,"InCome":0,"LastActivatedItem":")" +
                           foods.back() +
                           R"(","Level":1,"SpeedUp":0,"UnlockedPlayers":[],"UnlockedShopItems":[)" + list +
                           R"(],"Version":1,"Weight":0.0})";
        std::string write = "echo '" + save + "' | " + MUNCH_BINARY_DIR + "/app/munch save write " +
                            (dir_.path() / "data" / "GD" / "ZP.dat").string();
        ASSERT_EQ(std::system(write.c_str()), 0);
    }
};

TEST_F(LitSceneTest, TheWallAndTheFaceShowTheirDesignedBrightnessUnderEveryThemeAndSize) {
    // Designed colours: the wall's per theme, the skin's from its material (no theme changes it).
    struct Theme {
        const char* name;
        const char* wall;
    } themes[] = {{"Day", "#F3E3C3"}, {"Night", "#2B3452"}, {"Sunset", "#F6C89F"}};
    const double skin = Luma("#FFCCA8");
    for (const Theme& theme : themes) {
        fs::path assets = AssetsWithTheme(theme.name);
        for (auto [w, h] : {std::pair{390, 844}, std::pair{540, 960}}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            WriteSave({"apple"});
            std::string shot = std::string(theme.name) + std::to_string(w);
            Play("--assets " + assets.string() + " --size " + std::to_string(w) + "x" + std::to_string(h) +
                     " --seconds 1.6 --screenshot 1.5:" + Shot(shot).string(),
                 "");
            Image img = Load(shot);
            ASSERT_EQ(img.width, w);
            // The wall beside the character's head, and the face's forehead between the eyes.
            double wall = LumaAround(img, w * 15 / 100, h * 25 / 100);
            double face = LumaAround(img, w / 2, h * 37 / 100);
            std::cout << "[ measured ] " << theme.name << " " << w << "x" << h << ": wall " << wall
                      << " (designed " << Luma(theme.wall) << "), face " << face << " (designed " << skin
                      << ")\n";
            EXPECT_NEAR(wall, Luma(theme.wall), Luma(theme.wall) * 0.2 + 6) << "the wall";
            EXPECT_NEAR(face, skin, skin * 0.2) << "the face";
        }
    }
}

TEST_F(LitSceneTest, TheTableShowsOneModelPerUnlockedFood) {
    // More unlocked foods: more of the table top is covered by food, each its own colour.
    const std::vector<std::string> order{"apple",  "banana", "sandwich", "donut",
                                         "burger", "pizza",  "chicken",  "cake"};
    std::vector<int> covered;
    for (size_t n : {size_t{1}, size_t{4}, size_t{8}}) {
        WriteSave(std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(n)));
        std::string shot = "table" + std::to_string(n);
        Play("--seconds 1.6 --screenshot 1.5:" + Shot(shot).string(), "");
        Image img = Load(shot);
        // The band just above the table's wooden top, across the table.
        int count = 0;
        for (int y = 515; y < 562; ++y)
            for (int x = 110; x < 430; ++x) {
                const uint8_t* p = img.At(x, y);
                bool wall =
                    std::abs(p[0] - 226) < 40 && std::abs(p[1] - 208) < 40 && std::abs(p[2] - 175) < 40;
                bool wood = p[0] > p[2] + 40 && p[0] < 170 && p[1] < 120;
                bool clothes = p[2] > p[0] + 60;
                count += !wall && !wood && !clothes ? 1 : 0;
            }
        covered.push_back(count);
    }
    std::cout << "[ measured ] food pixels on the table for 1, 4, 8 foods: " << covered[0] << " "
              << covered[1] << " " << covered[2] << "\n";
    EXPECT_GT(covered[0], 60) << "the first food is on the table";
    // Each food adds its own model: a few hundred pixels each at this size.
    EXPECT_GT(covered[1], covered[0] + 3 * 150);
    EXPECT_GT(covered[2], covered[1] + 4 * 80);
}

TEST_F(LitSceneTest, TheBallsRunInViewForTheirWholeLapOnANarrowPhone) {
    // Three balls on the narrowest screen, watched over more than a lap (x -1.5 .. 1.5 at 0.8 units a
    // second): in every picture they are seen, and none is cut by a screen edge.
    fs::remove_all(dir_.path() / "data");
    fs::create_directories(dir_.path() / "data" / "GD");
    std::string save =
        R"({"AddMergable":3,"Coins":0.0,"HighScore":0,"InCome":0,"LastActivatedItem":"banana","Level":1,)"
        R"("SpeedUp":0,"UnlockedPlayers":[],"UnlockedShopItems":["banana"],"Version":1,"Weight":0.0})";
    std::string write = "echo '" + save + "' | " + MUNCH_BINARY_DIR + "/app/munch save write " +
                        (dir_.path() / "data" / "GD" / "ZP.dat").string();
    ASSERT_EQ(std::system(write.c_str()), 0);
    std::string shots;
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back("lap" + std::to_string(i));
        shots += " --screenshot " + std::to_string(1.0 + 0.5 * i) + ":" + Shot(names.back()).string();
    }
    nlohmann::json s = Play("--size 390x844 --seconds 9 --steps-per-frame 6" + shots, "");
    EXPECT_EQ(s["balls"], 3);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Image img = Load(name);
        ASSERT_EQ(img.width, 390);
        auto red = [&](int x, int y) {
            const uint8_t* p = img.At(x, y);
            return p[0] > 120 && p[0] > p[1] * 2 + 20 && p[0] > p[2] * 2 + 20;
        };
        // The balls' band: below the table top, above the food button.
        int seen = 0, atEdge = 0;
        for (int y = img.height * 60 / 100; y < img.height * 76 / 100; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (!red(x, y)) continue;
                ++seen;
                atEdge += x < 2 || x >= img.width - 2 ? 1 : 0;
            }
        EXPECT_GT(seen, 300) << "no ball in view";
        EXPECT_EQ(atEdge, 0) << "a ball runs off the screen's edge";
    }
}

// A player on five screens from a small phone to a tablet: every control whole on the screen and
// the topmost target at its centre (a press there clicks it), the money, weight and level legible
// over whatever is behind them, and the bag dragged by a finger to its last row.
TEST_F(WindowTest, EveryScreenShowsEveryControlWholeLegibleLabelsAndABagThatScrolls) {
    nlohmann::json scene = nlohmann::json::parse(
        ReadFile(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets" / "scenes" / "Feeding.json"));
    std::vector<std::string> ids;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "ShopController")
                for (auto& f : c["fields"]["_shopItems"]) ids.push_back(f["Id"]);
        for (auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    for (auto& o : scene["objects"]) walk(o);
    ASSERT_GE(ids.size(), 4u);
    // Every food owned but the last, and money for everything.
    nlohmann::json record = {{"AddMergable", 0},
                             {"Coins", 5000000.0},
                             {"HighScore", 0},
                             {"InCome", 0},
                             {"LastActivatedItem", ids[0]},
                             {"Level", 1},
                             {"SpeedUp", 0},
                             {"UnlockedPlayers", nlohmann::json::array()},
                             {"UnlockedShopItems", std::vector<std::string>(ids.begin(), ids.end() - 1)},
                             {"Version", 1},
                             {"Weight", 0.0}};
    auto freshSave = [&] {
        fs::remove_all(dir_.path() / "data");
        fs::create_directories(dir_.path() / "data" / "GD");
        std::ofstream(dir_.path() / "save.json") << record.dump();
        std::string write = std::string(MUNCH_BINARY_DIR) + "/app/munch save write " +
                            (dir_.path() / "data" / "GD" / "ZP.dat").string() + " < " +
                            (dir_.path() / "save.json").string();
        ASSERT_EQ(std::system(write.c_str()), 0);
    };
    auto centre = [](const nlohmann::json& c) {
        const auto& r = c["rect"];
        return std::pair{r[0].get<double>() + r[2].get<double>() / 2,
                         r[1].get<double>() + r[3].get<double>() / 2};
    };
    const uint8_t yellow[3] = {0xFF, 0xE1, 0x4D}, white[3] = {0xFF, 0xFF, 0xFF};
    for (auto [w, h] : {std::pair{360, 640}, {390, 844}, {412, 915}, {540, 960}, {768, 1024}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);

        // As the screen first shows the game with the bag and the upgrades open.
        freshSave();
        nlohmann::json seen =
            Play("--size " + size + " --seconds 1 --screenshot 0.9:" + Shot("layout-" + size).string(),
                 "0.1 start\n0.2 open bag\n");
        EXPECT_EQ(seen["window"]["width"], w);
        EXPECT_EQ(seen["window"]["height"], h);
        const nlohmann::json& controls = seen["controls"];
        ASSERT_GE(controls.size(), 12u) << controls.dump();
        for (const auto& c : controls) {
            EXPECT_TRUE(c["onScreen"].get<bool>()) << c.dump();
            EXPECT_TRUE(c["reachable"].get<bool>()) << c.dump();
        }
        Image shot = Load("layout-" + size);
        ASSERT_EQ(shot.width, w);
        ExpectPicture(shot);
        EXPECT_GE(LabelContrast(shot, seen["labelRects"]["money"], yellow), 3.0) << "money";
        EXPECT_GE(LabelContrast(shot, seen["labelRects"]["weight"], white), 3.0) << "weight";
        EXPECT_GE(LabelContrast(shot, seen["labelRects"]["level"], white), 3.0) << "level";

        // A press at the centre of each control clicks it: the bag's entries first, the closing
        // buttons last (they hide others), the quick shop's purchase left out (it changes the bag).
        std::vector<nlohmann::json> order;
        for (const auto& c : controls)
            if (c["name"].get<std::string>().find("/Grid/") != std::string::npos) order.push_back(c);
        for (const auto& c : controls) {
            std::string name = c["name"];
            if (name.find("/Grid/") == std::string::npos && !name.ends_with("/Close") &&
                name != "Canvas/Hud/QuickShop/Buy")
                order.push_back(c);
        }
        for (const auto& c : controls)
            if (c["name"].get<std::string>().ends_with("/Close")) order.push_back(c);
        std::string presses = "0.1 start\n0.2 open bag\n";
        double t = 0.5;
        for (const auto& c : order) {
            auto [x, y] = centre(c);
            presses += std::to_string(t) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n";
            presses +=
                std::to_string(t + 0.05) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n";
            t += 0.15;
        }
        freshSave();
        nlohmann::json pressed =
            Play("--size " + size + " --steps-per-frame 3 --seconds " + std::to_string(t + 0.2), presses);
        EXPECT_EQ(pressed["window"]["clicks"].get<size_t>(), order.size()) << "each press clicked";
        EXPECT_FALSE(pressed["panels"]["bag"].get<bool>()) << "the bag's close button was reached";
        EXPECT_FALSE(pressed["panels"]["upgrades"].get<bool>()) << "the upgrades' close button was reached";

        // Dragged up from its first entry's button, the bag shows its last row; nothing is pressed.
        nlohmann::json first;
        for (const auto& c : controls)
            if (c["name"].get<std::string>().find("/Grid/") != std::string::npos) {
                first = c;
                break;
            }
        ASSERT_FALSE(first.is_null());
        auto [fx, fy] = centre(first);
        std::string drags = "0.1 start\n0.2 open bag\n";
        for (int i = 0; i < 4; ++i)
            drags += std::to_string(0.5 + i) + " drag " + std::to_string(fx) + " " + std::to_string(fy) +
                     " " + std::to_string(fx) + " " + std::to_string(fy + h * 0.25) + " 0.4\n";
        freshSave();
        nlohmann::json dragged =
            Play("--size " + size +
                     " --steps-per-frame 3 --seconds 5 --screenshot 4.9:" + Shot("dragged-" + size).string(),
                 drags);
        EXPECT_EQ(dragged["panels"]["bagScroll"], 1.0);
        EXPECT_EQ(dragged["activeFood"], ids[0]) << "the drags pressed nothing";
        EXPECT_EQ(dragged["window"]["clicks"], 0);
        nlohmann::json last;
        for (const auto& c : dragged["controls"])
            if (c["name"] == "Canvas/Hud/ShopPanel/Viewport/Grid/" + ids.back() + "/Buy") last = c;
        ASSERT_FALSE(last.is_null()) << "the last food's BUY is not in view: " << dragged["controls"].dump();
        EXPECT_TRUE(last["onScreen"].get<bool>() && last["reachable"].get<bool>()) << last.dump();
        // The picture shows it: the green of BUY fills most of its box.
        Image after = Load("dragged-" + size);
        const auto& r = last["rect"];
        int green = 0, all = 0;
        for (int y = h - static_cast<int>(r[1].get<double>() + r[3].get<double>()) + 2;
             y < h - static_cast<int>(r[1].get<double>()) - 2; ++y)
            for (int x = static_cast<int>(r[0].get<double>()) + 2;
                 x < static_cast<int>(r[0].get<double>() + r[2].get<double>()) - 2; ++x, ++all) {
                const uint8_t* p = after.At(x, y);
                green += p[1] > p[0] + 60 && p[1] > p[2] + 40 ? 1 : 0;
            }
        EXPECT_GT(green, all / 2) << green << " of " << all;
    }
}

// The bag of a new player: the foods not yet for sale show a lock a player sees at a glance, as
// dark against the entry's light card as the entry's writing.
TEST_F(WindowTest, TheBagShowsTheLockOfEachLockedFoodClearly) {
    for (auto [w, h] : {std::pair{390, 844}, std::pair{540, 960}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        fs::remove_all(dir_.path() / "data");
        fs::create_directories(dir_.path() / "data" / "GD");
        const std::string save =
            R"({"AddMergable":0,"Coins":0.0,"HighScore":0,"InCome":0,"LastActivatedItem":"apple","Level":1,)"
            R"("SpeedUp":0,"UnlockedPlayers":[],"UnlockedShopItems":["apple"],"Version":1,"Weight":0.0})";
        const std::string write = "echo '" + save + "' | " + MUNCH_BINARY_DIR + "/app/munch save write " +
                                  (dir_.path() / "data" / "GD" / "ZP.dat").string();
        ASSERT_EQ(std::system(write.c_str()), 0);
        nlohmann::json seen =
            Play("--size " + size + " --seconds 1 --screenshot 0.9:" + Shot("locks-" + size).string(),
                 "0.1 start\n0.2 open bag\n");
        ASSERT_TRUE(seen["panels"]["bag"].get<bool>());
        Image shot = Load("locks-" + size);
        ASSERT_EQ(shot.width, w);
        int whole = 0;
        for (const auto& [food, r] : seen["lockedPictures"].items()) {
            // Only the pictures the bag shows whole (square); the rest are cut by its edge.
            if (std::abs(r[2].get<double>() - r[3].get<double>()) > 2) continue;
            ++whole;
            const int x0 = static_cast<int>(r[0].get<double>()),
                      x1 = x0 + static_cast<int>(r[2].get<double>());
            const int y1 = h - static_cast<int>(r[1].get<double>()),
                      y0 = y1 - static_cast<int>(r[3].get<double>());
            std::vector<double> l;
            for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(w, x1); ++x) l.push_back(Luminance(shot.At(x, y)));
            ASSERT_GT(l.size(), 400u) << food;
            std::sort(l.begin(), l.end());
            // The lock covers about a third of its picture, the card the rest.
            const double lock = l[l.size() / 10], card = l[l.size() * 3 / 4];
            const double contrast = (card + 0.05) / (lock + 0.05);
            std::cout << "[ measured ] " << size << " lock of " << food << ": contrast " << contrast << "\n";
            EXPECT_GE(contrast, 3.0) << food;
            EXPECT_GT(card, 0.5) << food << ": the card behind the lock is light";
        }
        EXPECT_GE(whole, 1) << "no locked food in view: " << seen["lockedPictures"].dump();
    }
}
