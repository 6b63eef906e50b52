/*
 * Checks the command line as a user meets it: RunMunch takes the arguments, and for "save write"
 * the text to read, and gives back the exit code and both outputs. The tests cover a save record
 * going to a file and back, the parsing of the window size and its effect on the layout, and the
 * refusal of an empty data folder. Refusals are also checked for what they leave behind.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Cli.h"
#include "app/HeadlessRun.h"
#include "support/MunchRun.h"
#include "support/TempDir.h"

using testsupport::CliRun;
using testsupport::RunMunch;

TEST(SaveCommands, WriteThenDumpRoundTripsAndBadInputWritesNothing) {
    testsupport::TempDir dir;
    std::string file = (dir.path() / "ZP.dat").string();
    nlohmann::json record = {{"Version", 1},
                             {"Level", 4},
                             {"Coins", 12.5},
                             {"Weight", 3.0},
                             {"HighScore", 0},
                             {"SpeedUp", 2},
                             {"InCome", 1},
                             {"AddMergable", 0},
                             {"LastActivatedItem", "apple"},
                             {"UnlockedPlayers", nullptr},
                             {"UnlockedShopItems", {"bread", "apple"}}};
    // The record goes in as text and comes back through the file, so writing and reading are
    // tested together.
    CliRun written = RunMunch({"save", "write", file}, record.dump());
    ASSERT_EQ(written.code, 0) << written.err;
    CliRun dumped = RunMunch({"save", "dump", file});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    nlohmann::json back = nlohmann::json::parse(dumped.out);
    EXPECT_EQ(back["Level"], 4);
    EXPECT_EQ(back["LastActivatedItem"], "apple");
    // The order counts as well: bread stays before apple, unsorted.
    EXPECT_EQ(back["UnlockedShopItems"], (nlohmann::json{"bread", "apple"}));
    // All 11 fields come back, including UnlockedPlayers, which went in as null.
    EXPECT_EQ(back.size(), 11u);

    std::string other = (dir.path() / "other.dat").string();
    // Three ways to be wrong: text that does not parse, a field of the wrong type, and valid JSON
    // that is not an object.
    for (const char* bad : {"{not json", R"({"Level": "four"})", "[1, 2]"}) {
        CliRun r = RunMunch({"save", "write", other}, bad);
        EXPECT_NE(r.code, 0) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(other)) << bad;
    }
    // The refused writes left no file here, so this is a dump of a file that does not exist.
    CliRun missing = RunMunch({"save", "dump", other});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.out.empty());
}

TEST(SizeOption, ReadsWidthByHeightAndRefusesAnythingElse) {
    std::pair<int, int> size;
    ASSERT_TRUE(app::ParseSizeOption("390x844", size));
    EXPECT_EQ(size, (std::pair{390, 844}));
    // The whole text must match: a lower-case x, no spaces, signs or fractions, no third number,
    // and neither a zero nor a huge side.
    for (const char* bad : {"390", "x844", "390x", "0x844", "390x844x2", "-1x5", "99999x5", "390X844",
                            "390x 844", " 390x844", "3.5x8"})
        EXPECT_FALSE(app::ParseSizeOption(bad, size)) << bad;

    // The headless run lays the interface out for the size given: the corner buttons stay inside it.
    testsupport::TempDir dir;
    CliRun run =
        RunMunch({"--headless", "--size", "360x640", "--seconds", "0.2", "--json", "--data-dir", dir.str()});
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json s = nlohmann::json::parse(run.out);
    // Without this, an empty list would pass the loop below.
    ASSERT_FALSE(s["controls"].empty());
    for (const auto& c : s["controls"]) {
        const auto& r = c["rect"];
        // The rectangle is x, y, width, height, so the sums are the right and bottom edges; half a
        // pixel is allowed for rounding.
        EXPECT_LE(r[0].get<double>() + r[2].get<double>(), 360.5) << c.dump();
        EXPECT_LE(r[1].get<double>() + r[3].get<double>(), 640.5) << c.dump();
        EXPECT_TRUE(c["onScreen"].get<bool>()) << c.dump();
    }
    CliRun refused = RunMunch({"--headless", "--size", "big", "--data-dir", dir.str()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--size takes WIDTHxHEIGHT"), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

// An empty data folder name would quietly mean the player's real data folder.
TEST(RunFlags, AnEmptyDataFolderIsRefused) {
    // A run that started in spite of the empty name would save into this temporary folder, where
    // the last check looks for it.
    testsupport::TempDataFolder data;
    CliRun r = RunMunch({"--headless", "--seconds", "1", "--data-dir", ""});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("--data-dir"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing ran";
    EXPECT_FALSE(std::filesystem::exists(data.path() / "GD"));
}
