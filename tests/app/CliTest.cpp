#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Cli.h"
#include "support/TempDir.h"

namespace {

// Runs the command line in-process with standard input, output and error redirected.
struct CliRun {
    int code;
    std::string out, err;
};

CliRun RunMunch(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "munch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::istringstream in(input);
    std::ostringstream out, err;
    auto* oldIn = std::cin.rdbuf(in.rdbuf());
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    int code = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {code, out.str(), err.str()};
}

}  // namespace

TEST(SaveCommands, WriteThenDumpRoundTripsAndBadInputWritesNothing) {
    testsupport::TempDir dir;
    std::string file = (dir.path() / "ZP.dat").string();
    nlohmann::json record = {{"Version", 1},           {"Level", 4},           {"Coins", 12.5},
                             {"Weight", 3.0},          {"HighScore", 0},       {"SpeedUp", 2},
                             {"InCome", 1},            {"AddMergable", 0},     {"LastActivatedItem", "apple"},
                             {"UnlockedPlayers", nullptr}, {"UnlockedShopItems", {"bread", "apple"}}};
    CliRun written = RunMunch({"save", "write", file}, record.dump());
    ASSERT_EQ(written.code, 0) << written.err;
    CliRun dumped = RunMunch({"save", "dump", file});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    nlohmann::json back = nlohmann::json::parse(dumped.out);
    EXPECT_EQ(back["Level"], 4);
    EXPECT_EQ(back["LastActivatedItem"], "apple");
    EXPECT_EQ(back["UnlockedShopItems"], (nlohmann::json{"bread", "apple"}));
    EXPECT_EQ(back.size(), 11u);

    std::string other = (dir.path() / "other.dat").string();
    for (const char* bad : {"{not json", R"({"Level": "four"})", "[1, 2]"}) {
        CliRun r = RunMunch({"save", "write", other}, bad);
        EXPECT_NE(r.code, 0) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(other)) << bad;
    }
    CliRun missing = RunMunch({"save", "dump", other});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.out.empty());
}

// An empty data folder name would quietly mean the player's real data folder.
TEST(RunFlags, AnEmptyDataFolderIsRefused) {
    testsupport::TempDataFolder data;
    CliRun r = RunMunch({"--headless", "--seconds", "1", "--data-dir", ""});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("--data-dir"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing ran";
    EXPECT_FALSE(std::filesystem::exists(data.path() / "GD"));
}
