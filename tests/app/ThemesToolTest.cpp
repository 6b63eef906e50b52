/*
 * Checks saving themes as text and loading them back, first through ThemesSave and ThemesLoad and
 * then through the command line. The usual path is a round trip: save prints to a stream, the text
 * goes into a file in a temporary folder, and load prints the resulting themes for comparison. The
 * result codes keep three outcomes apart: 0 when everything was used, 1 when some of the text was
 * refused, and 2 when an input could not be used at all. Messages go to the error stream, so theme
 * text and complaints are compared separately.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/ThemesTool.h"
#include "engine/Resources.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {

const std::string kAssets = MUNCH_ASSETS_DIR;

struct ThemesToolTest : ::testing::Test {
    testsupport::TempDir dir;
    std::ostringstream out, err;
    testsupport::AssetsRoot root;  // the tool points it at the assets it reads

    // Binary mode keeps line ends exactly as given, which the CRLF test needs: text mode on
    // Windows would turn "\r\n" into "\r\r\n". The stream closes within the statement, so the
    // returned path is ready to read.
    std::string File(const std::string& name, const std::string& text) {
        std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

}  // namespace

TEST_F(ThemesToolTest, SavePrintsEveryShippedThemeOneLineEach) {
    ASSERT_EQ(app::ThemesSave(kAssets, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> names;
    while (std::getline(lines, line)) names.push_back(line.substr(0, line.find('+')));
    EXPECT_EQ(names, (std::vector<std::string>{"Day", "Night", "Sunset"}));
    // A line has three parts split by "+": the name, the tag colours joined by "_", and the top,
    // horizon and bottom colours.
    EXPECT_EQ(
        text.substr(0, text.find('\n')),
        "Day+Wall-#F3E3C3FF_Floor-#B98B5EFF_Table-#8B5A2BFF_Clothes-#3A7BD5FF_Sun-#FFF4E0FF_Panel-#FFFFFFCC_"
        "Overlay-#00000055_Accent-#FFB000FF+#4AA3F0FF_#CFE8FFFF_#F7F1E3FF");
}

TEST_F(ThemesToolTest, WhatSavePrintedLoadsBackUnchanged) {
    ASSERT_EQ(app::ThemesSave(kAssets, out, err), 0);
    const std::string saved = out.str();
    std::string file = File("themes.txt", saved);
    // Save and load write to the same stream, so it is emptied to leave load's output alone in it.
    out.str("");
    engine::Resources::SetRoot("");  // a fresh registry, as in a new run
    EXPECT_EQ(app::ThemesLoad(kAssets, file, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), saved);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ThemesToolTest, LoadUsesWhatParsesAndNamesTheRestOnStandardError) {
    std::string file = File("edited.txt",
                            "Dawn+Wall-#FF0000FF_Floor-#NOTACOLR+#000000FF_#111111FF\n"
                            "Night\n");
    EXPECT_EQ(app::ThemesLoad(kAssets, file, out, err), 1);
    std::istringstream lines(out.str());
    std::string day, night;
    std::getline(lines, day);
    std::getline(lines, night);
    // Read: the wall colour and the top and horizon colours. Kept: the floor colour, the bottom colour,
    // the theme's own name and all of Night.
    EXPECT_EQ(
        day,
        "Day+Wall-#FF0000FF_Floor-#B98B5EFF_Table-#8B5A2BFF_Clothes-#3A7BD5FF_Sun-#FFF4E0FF_Panel-#FFFFFFCC_"
        "Overlay-#00000055_Accent-#FFB000FF+#000000FF_#111111FF_#F7F1E3FF");
    EXPECT_EQ(night.substr(0, 24), "Night+Wall-#2B3452FF_Flo");
    EXPECT_EQ(err.str(),
              "munch: " + file +
                  ": line 1: tag entry 2 \"Floor-#NOTACOLR\": the colour \"#NOTACOLR\" does not parse; "
                  "\"Floor\" keeps its colour\n"
                  "munch: " +
                  file +
                  ": line 1: lighting: no bottom colour; it keeps its value\n"
                  "munch: " +
                  file + ": line 2: no \"+\" in \"Night\"; theme \"Night\" is unchanged\n");
}

TEST_F(ThemesToolTest, MissingFilesAndRegistriesAreReportedWithNothingPrinted) {
    EXPECT_EQ(app::ThemesLoad(kAssets, (dir.path() / "none.txt").string(), out, err), 2);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos);
    err.str("");
    EXPECT_EQ(app::ThemesSave(dir.str(), out, err), 2);
    EXPECT_EQ(err.str(),
              "munch: no theme registry (looked for " + dir.str() + "/resources/ThemesManager.json)\n");
    err.str("");
    std::filesystem::create_directories(dir.path() / "resources");
    std::ofstream(dir.path() / "resources" / "ThemesManager.json") << R"({"type": "ThemesManager"})";
    EXPECT_EQ(app::ThemesLoad(dir.str(), File("t.txt", "A++"), out, err), 2);
    EXPECT_NE(err.str().find("has no themes"), std::string::npos);
    // The output stream is not cleared between the three failures, so this one check covers them
    // together.
    EXPECT_EQ(out.str(), "");
}

namespace {

// Runs the command line with standard output and error captured.
int Munch(std::vector<std::string> args, std::string& out, std::string& err) {
    // The arguments are taken by value because the program name is put in front. That must happen
    // before argv is filled, since argv points into these strings and an insertion would move
    // them.
    args.insert(args.begin(), "munch");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream o, e;
    auto* oldOut = std::cout.rdbuf(o.rdbuf());
    auto* oldErr = std::cerr.rdbuf(e.rdbuf());
    int rc = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    // The old buffers must go back before o and e are destroyed, or the standard streams would be
    // left pointing at dead buffers.
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    out = o.str();
    err = e.str();
    return rc;
}

}  // namespace

TEST_F(ThemesToolTest, TheCommandLineOffersSaveAndLoad) {
    std::string o, e;
    ASSERT_EQ(Munch({"themes", "save"}, o, e), 0) << e;
    EXPECT_EQ(o.substr(0, 9), "Day+Wall-");
    std::string file = File("cli.txt", o);
    std::string loaded;
    EXPECT_EQ(Munch({"themes", "load", file}, loaded, e), 0) << e;
    EXPECT_EQ(loaded, o);
    // These calls overwrite o, so the round-trip comparison has to come first. They lack the
    // action and the file name.
    EXPECT_NE(Munch({"themes"}, o, e), 0);
    EXPECT_NE(Munch({"themes", "load"}, o, e), 0);
}

TEST_F(ThemesToolTest, TheThemeTestSceneRunsHeadless) {
    testsupport::TempDataFolder data;
    std::string o, e;
    ASSERT_EQ(Munch({"--headless", "--scene", "ThemeTest", "--seconds", "1", "--data-dir", data.str()}, o, e),
              0)
        << e;
    EXPECT_NE(o.find("scene ThemeTest: 60 frames"), std::string::npos) << o;
    EXPECT_EQ(e.find("ThemeManager"), std::string::npos) << e;
}

TEST_F(ThemesToolTest, LoadRefusesAFolderAndReadsCrlfLineEnds) {
    EXPECT_EQ(app::ThemesLoad(kAssets, dir.str(), out, err), 2);
    EXPECT_EQ(err.str(), "munch: cannot read " + dir.str() + ": it is a folder\n");
    EXPECT_EQ(out.str(), "");

    ASSERT_EQ(app::ThemesSave(kAssets, out, err), 0);
    const std::string saved = out.str();
    std::string crlf;
    for (char c : saved) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    out.str("");
    err.str("");
    EXPECT_EQ(app::ThemesLoad(kAssets, File("windows.txt", crlf), out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), saved);
}

// A text of many bad lines gives one line per kind of problem, with how many there were.
TEST_F(ThemesToolTest, ManyProblemsOfOneKindAreOneLineWithACount) {
    ASSERT_EQ(app::ThemesSave(kAssets, out, err), 0);
    // Day's line with 1000 tag entries more than it has records, the other themes as saved, then
    // 100 000 lines more than there are themes.
    std::string text = out.str();
    std::string extra;
    for (int i = 0; i < 1000; ++i) extra += "_Extra-#000000FF";
    // The first "+#" in the text is where Day's tag entries end and its lighting colours begin,
    // because the "+" after the name is followed by a tag name. The extras therefore land after
    // Day's eight real entries.
    text.insert(text.find("+#"), extra);
    for (int i = 0; i < 100000; ++i) text += "Surplus+A-#000000FF+#000000FF_#000000FF_#000000FF\n";
    out.str("");
    err.str("");
    EXPECT_EQ(app::ThemesLoad(kAssets, File("many.txt", text), out, err), 1);
    const std::string prefix = "munch: " + (dir.path() / "many.txt").string() + ": ";
    EXPECT_EQ(err.str(), prefix +
                             "line 1: tag entry 9 \"Extra-#000000FF\" is ignored: theme \"Day\" has 8 tag "
                             "records (and 999 more like it, the last on line 1)\n" +
                             prefix +
                             "line 4: ignored: the registry has 3 themes (and 99999 more like it, the "
                             "last on line 100003)\n");
}
