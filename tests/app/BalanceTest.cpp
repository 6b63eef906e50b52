/*
 * Plays the balance lab from the outside: options go in, and the tests judge the exit code, the
 * printed table, the error text, the CSV folder and the report page that come out. Runs are set up
 * with Short and played with Play; where the table does not show enough, the CSV files are read
 * back or compared as bytes. The first test stands apart, since it drives headless sessions
 * directly to compare saves on disk with saves in memory. A refused run or merge ends with code 2
 * and an error text that names the cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Balance.h"
#include "app/HeadlessRun.h"
#include "engine/AtomicFile.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/persistence/SaveMedium.h"
#include "support/TempDir.h"

namespace {

// What one call of the lab gave back. Both streams are kept whole, so two runs can be compared
// byte for byte and a failed check can show the error text.
struct Outcome {
    int code;
    std::string out, err;
};

// The options come by value, so a test may go on changing its own copy between runs. The code is
// handed back unchecked because some tests expect a refusal.
Outcome Play(app::BalanceOptions options) {
    testsupport::AssetsRoot kept;  // the run points it at the game's assets
    std::ostringstream out, err;
    int code = app::RunBalance(options, out, err);
    return {code, out.str(), err.str()};
}

// A short run: a few minutes of play, two players per strategy.
app::BalanceOptions Short(std::vector<std::string> strategies, double minutes = 3) {
    app::BalanceOptions o;
    o.minutes = minutes;
    // Two is the smallest number of players that can show two different timings, which the jitter
    // checks below depend on.
    o.players = 2;
    o.strategies = std::move(strategies);
    o.jobs = 2;
    return o;
}

using testsupport::ReadFile;

// The first time each player bought the food, in job order.
std::vector<double> FoodTimes(const app::BalanceResult& r, const std::string& food) {
    // A player who did not buy the food keeps -1, so there is one entry per run and index i means
    // the same player in two results of the same options.
    std::vector<double> times;
    for (const app::PlayerRun& run : r.runs) {
        double first = -1;
        for (const app::BalanceEvent& e : run.events)
            if (e.kind == "food" && e.name == food) {
                first = e.time;
                break;
            }
        times.push_back(first);
    }
    return times;
}

}  // namespace

// The lab keeps a player's saves in memory: they must be the bytes the game writes to the disk, as
// many times, or the lab would measure another game.
TEST(Balance, SavesInMemoryAreTheBytesTheDiskGetsAsOften) {
    using ZPEngine::Scripts::Managers::Helpers::MemorySaveMedium;
    testsupport::TempDir scripts;
    const std::string script = (scripts.path() / "play.txt").string();
    // The temporary stream closes at the end of the statement, so the script is complete on the
    // disk before a session loads it.
    std::ofstream(script) << "1 start\n2 tap\n2.3 tap\n2.6 tap\n20 sell\n21 buy Income\n22 buyfood\n"
                             "40 sell\n41 buy SpeedUp\n";
    app::RunOptions options;
    options.seconds = 60;
    options.scriptPath = script;
    // Both runs start from the same random state; otherwise their bytes could differ for reasons
    // that have nothing to do with the medium.
    options.randomStart = 5;
    // Close belongs to the measured part, so saves made on closing are counted and the summary is
    // taken after them. The lambda returns a value, which rules out the ASSERT macros: they need a
    // function returning void.
    auto play = [&](const app::RunOptions& o) {
        app::HeadlessSession session;
        std::ostringstream err;
        EXPECT_EQ(session.Load(o, err), 0) << err.str();
        session.Run();
        session.Close();
        return session.Summary();
    };

    long diskSaves = 0;
    std::string diskBytes;
    nlohmann::json onDisk;
    {
        // This folder lives for the disk run alone, so the in-memory run below starts without its
        // save. The bytes have to be read before the scope ends.
        testsupport::TempDataFolder data;
        // The comparison adds 1 for the save file and 0 for any other file the run writes.
        engine::SetFileWrittenHook(
            [&](const std::string& path) { diskSaves += path.ends_with("/GD/ZP.dat"); });
        onDisk = play(options);
        // The hook refers to local variables of this test, so it comes off as soon as the run is
        // over.
        engine::SetFileWrittenHook({});
        diskBytes = ReadFile(onDisk["saveFile"].get<std::string>());
    }
    auto medium = std::make_shared<MemorySaveMedium>();
    // The options are otherwise unchanged, so the medium is the one difference in how the two
    // games are set up. The test holds its own shared pointer to read the bytes after the session
    // is gone.
    options.prepareWorld = [&](engine::World& world) {
        ZPEngine::Scripts::Managers::Helpers::UseSaveMedium(world, medium);
    };
    testsupport::TempDataFolder data;
    nlohmann::json inMemory = play(options);
    // Guards the comparison that follows: two runs that never saved would agree as well.
    EXPECT_GT(diskSaves, 10);
    EXPECT_EQ(medium->Replaces(), diskSaves);
    // The medium is asked by the full path the game would have written. That path lies in the
    // second data folder, so saveFile is left out of the figures compared below.
    const std::string* bytes = medium->Find(inMemory["saveFile"].get<std::string>());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, diskBytes);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "GD"));
    for (const char* figure : {"money", "weight", "foods", "upgrades", "saveErrors"})
        EXPECT_EQ(inMemory[figure], onDisk[figure]) << figure;
    engine::Resources::SetRoot("");  // the sessions set the game's assets; the next test starts bare
}

TEST(Balance, TheSameSeedGivesTheSameTableOnAnyNumberOfThreads) {
    app::BalanceOptions options = Short({"casual", "eager"});
    Outcome first = Play(options);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("casual: 2 players, 3 min"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("banana"), std::string::npos);
    // The first run had two jobs and this one has a single job, so an equal table shows that the
    // order in which threads finish does not reach the output.
    options.jobs = 1;
    Outcome again = Play(options);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, first.out);

    // The players' timing comes from the seed: another seed plays differently.
    testsupport::TempDir dir;
    options.seed = 2;
    options.csvDir = (dir.path() / "two").string();
    ASSERT_EQ(Play(options).code, 0);
    options.seed = 1;
    options.csvDir = (dir.path() / "one").string();
    ASSERT_EQ(Play(options).code, 0);
    // The events file is compared because it holds each event with its time, which is where
    // another seed shows.
    EXPECT_NE(ReadFile(dir.path() / "one" / "events.csv"), ReadFile(dir.path() / "two" / "events.csv"));
}

TEST(Balance, PlayersBuyTheFoodsThroughTheShopAndADearerFoodLater) {
    testsupport::TempDir dir;
    app::BalanceOptions options = Short({"eager"});
    options.csvDir = (dir.path() / "cheap").string();
    options.sets = {{"food:banana.Price", "30"}};
    ASSERT_EQ(Play(options).code, 0);
    options.csvDir = (dir.path() / "dear").string();
    // Three times the first price, with all else equal except the folder, so a later purchase
    // comes from the price.
    options.sets = {{"food:banana.Price", "90"}};
    ASSERT_EQ(Play(options).code, 0);

    app::BalanceResult cheap, dear;
    std::string why;
    ASSERT_TRUE(app::ReadCsv((dir.path() / "cheap").string(), cheap, why)) << why;
    ASSERT_TRUE(app::ReadCsv((dir.path() / "dear").string(), dear, why)) << why;
    std::vector<double> before = FoodTimes(cheap, "banana"), after = FoodTimes(dear, "banana");
    ASSERT_EQ(before.size(), 2u);
    for (size_t i = 0; i < before.size(); ++i) {
        // Since -1 stands for no purchase, the two checks together also demand that the dear
        // banana was bought: its time must lie above a time that is itself above 0.
        EXPECT_GT(before[i], 0) << "player " << i << " buys the banana within three minutes";
        EXPECT_GT(after[i], before[i]) << "player " << i;
    }
    // The price paid is the price set; sales bring money; money is sampled every ten seconds.
    bool paid = false, sold = false;
    // The amount means something different for each kind of event: the price paid for a food, the
    // money gained for a sale.
    for (const app::BalanceEvent& e : dear.runs[0].events) {
        paid = paid || (e.kind == "food" && e.name == "banana" && e.amount == 90);
        sold = sold || (e.kind == "sale" && e.amount > 0);
    }
    EXPECT_TRUE(paid);
    EXPECT_TRUE(sold);
    EXPECT_EQ(dear.runs[0].samples.size(), 19u) << "0 s, every 10 s to 180 s";
}

TEST(Balance, ASweepOverThreeValuesGivesThreeRows) {
    app::BalanceOptions options = Short({"eager"}, 2);
    std::string why;
    app::Sweep sweep;
    // The range reads first:last:step with the last value included, so 5:15:5 gives 5, 10 and 15.
    ASSERT_TRUE(app::ParseSweep("Game/Upgrades/Income:Income.Price=5:15:5", sweep, why)) << why;
    options.sweep = sweep;
    Outcome run = Play(options);
    ASSERT_EQ(run.code, 0) << run.err;
    size_t at = run.out.find("sweep of Game/Upgrades/Income:Income.Price");
    ASSERT_NE(at, std::string::npos) << run.out;
    // The text is taken from the sweep's title to the end of the output, so a row count of three
    // also says that nothing is printed after the table.
    std::istringstream lines(run.out.substr(at));
    std::string line;
    std::getline(lines, line);  // title
    std::getline(lines, line);  // column names
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Two spaces of indent, then the value aligned to the left: the 5 is followed by a space,
    // while 10 and 15 fill both places.
    EXPECT_EQ(rows[0].substr(0, 4), "  5 ");
    EXPECT_EQ(rows[1].substr(0, 4), "  10");
    EXPECT_EQ(rows[2].substr(0, 4), "  15");
}

TEST(Balance, AnUnknownPathOrAValueOfTheWrongKindIsRefusedBeforeTheRun) {
    // A setting that must be refused, with a piece of the message expected. The cases go down the
    // path in turn: no such object, component, field, then values of the wrong kind, then a food's
    // id and field, and last a path without its object.
    struct Case {
        const char* path;
        const char* value;
        const char* says;
    };
    for (const Case& c : {
             Case{"Game/Upgrades/Luck:Income.Price", "3", "no object Game/Upgrades/Luck"},
             Case{"Game/Upgrades/Income:SpeedUp.Price", "3", "has no SpeedUp component"},
             Case{"Game/Upgrades/Income:Income.Prize", "3", "Income.Prize: unknown field"},
             Case{"Game/Upgrades/Income:Income.Price", "cheap", "Income.Price: expected a number"},
             Case{"Game/Upgrades/Income:Income._maxLevel", "2.5", "Income._maxLevel: 2.5"},
             Case{"food:kiwi.Price", "3", "no food with the id \"kiwi\""},
             Case{"food:banana.Taste", "3", "unknown field"},
             Case{"Income.Price", "3", "OBJECT:Component.field"},
         }) {
        // A fresh folder for each case keeps the check for a missing output folder independent of
        // the cases before it.
        testsupport::TempDir dir;
        app::BalanceOptions options = Short({"casual"});
        options.sets = {{c.path, c.value}};
        options.csvDir = (dir.path() / "out").string();
        Outcome run = Play(options);
        EXPECT_EQ(run.code, 2) << c.path;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.path << ": " << run.err;
        // Exactly one newline means one message, with no further errors after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << "nothing ran";
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
    }
}

TEST(Balance, TwoShardsMergedEqualTheWholeRun) {
    testsupport::TempDir dir;
    app::BalanceOptions options = Short({"idle", "casual"}, 2);
    // An odd number of players cannot be split evenly within a strategy, so the two shards are not
    // equal halves of each one.
    options.players = 3;
    options.csvDir = (dir.path() / "whole").string();
    Outcome whole = Play(options);
    ASSERT_EQ(whole.code, 0) << whole.err;
    std::vector<std::string> shards;
    // Shards are numbered from 1. Apart from the folder, the other options stay those of the whole
    // run, so the parts can add up to it.
    for (int i = 1; i <= 2; ++i) {
        options.shardIndex = i;
        options.shardCount = 2;
        options.csvDir = (dir.path() / ("shard" + std::to_string(i))).string();
        ASSERT_EQ(Play(options).code, 0);
        shards.push_back(options.csvDir);
    }
    std::ostringstream out, err;
    const std::string merged = (dir.path() / "merged").string();
    // The shards go in backwards, so the merge has to put the runs in order itself; joining the
    // files as given would fail the comparisons below.
    ASSERT_EQ(app::MergeBalance({shards[1], shards[0]}, merged, "", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), whole.out);
    for (const char* file : {"meta.csv", "runs.csv", "events.csv", "samples.csv"})
        EXPECT_EQ(ReadFile(dir.path() / "merged" / file), ReadFile(dir.path() / "whole" / file)) << file;

    // A missing shard or one given twice is refused, with nothing printed.
    std::ostringstream out2, err2;
    EXPECT_EQ(app::MergeBalance({shards[0]}, "", "", out2, err2), 2);
    EXPECT_NE(err2.str().find("a shard is missing"), std::string::npos) << err2.str();
    std::ostringstream out3, err3;
    EXPECT_EQ(app::MergeBalance({shards[0], shards[0], shards[1]}, "", "", out3, err3), 2);
    EXPECT_NE(err3.str().find("in two of the folders"), std::string::npos) << err3.str();
    EXPECT_TRUE(out2.str().empty() && out3.str().empty());
}

// A table or a page read later says which values it was played with, and shards played with other
// values are not merged into one run.
TEST(Balance, TheValuesSetAreNamedAndShardsOfOtherValuesAreNotMerged) {
    testsupport::TempDir dir;
    app::BalanceOptions options = Short({"eager"}, 1);
    options.players = 2;
    options.shardCount = 2;
    // The order of these pairs matters: the heading line names them in this order, and the
    // report's title begins with the first.
    options.sets = {{"food:banana.Price", "40"}, {"Game/Upgrades/Income:Income.Price", "12"}};
    options.shardIndex = 1;
    options.csvDir = (dir.path() / "dear1").string();
    options.reportFile = (dir.path() / "dear.html").string();
    Outcome first = Play(options);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out.substr(0, first.out.find('\n')),
              "with food:banana.Price=40 Game/Upgrades/Income:Income.Price=12");
    EXPECT_NE(ReadFile(options.reportFile).find("<h1>Munch balance: food:banana.Price=40, "),
              std::string::npos);

    options.shardIndex = 2;
    options.reportFile.clear();
    options.csvDir = (dir.path() / "dear2").string();
    ASSERT_EQ(Play(options).code, 0);
    // This is still shard 2 of 2, so the folder fits dear1 by its number and differs in the values
    // set. The refusal below can therefore not come from a missing or repeated shard.
    options.sets = {{"food:banana.Price", "30"}};
    options.csvDir = (dir.path() / "cheap2").string();
    ASSERT_EQ(Play(options).code, 0);

    std::ostringstream out, err;
    EXPECT_EQ(app::MergeBalance({(dir.path() / "dear1").string(), (dir.path() / "dear2").string()}, "", "",
                                out, err),
              0)
        << err.str();
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "with food:banana.Price=40 Game/Upgrades/Income:Income.Price=12");
    std::ostringstream out2, err2;
    EXPECT_EQ(app::MergeBalance({(dir.path() / "dear1").string(), (dir.path() / "cheap2").string()}, "", "",
                                out2, err2),
              2);
    EXPECT_NE(err2.str().find("is from another run"), std::string::npos) << err2.str();
    EXPECT_TRUE(out2.str().empty());
}

TEST(Balance, AHeadlessScriptIsAStrategyOfItsOwn) {
    testsupport::TempDir dir;
    const std::string script = (dir.path() / "seller.txt").string();
    std::ofstream(script) << "1 start\n20 sell\n21 buy Income\n40 sell\n41 buyfood banana\n";
    // The path of a script stands where a strategy's name would. The table then lists it by the
    // file's name without folder and ending, here "seller".
    app::BalanceOptions options = Short({script}, 1);
    options.csvDir = (dir.path() / "out").string();
    Outcome run = Play(options);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("seller: 2 players, 1 min"), std::string::npos) << run.out;
    app::BalanceResult r;
    std::string why;
    ASSERT_TRUE(app::ReadCsv(options.csvDir, r, why)) << why;
    for (const app::PlayerRun& p : r.runs) {
        ASSERT_FALSE(p.events.empty());
        // The start at 1 s leaves no event, so the sale asked for at 20 s is the first one.
        EXPECT_EQ(p.events.front().kind, "sale");
        // The action comes a little after its time, by the player's own jitter.
        EXPECT_GE(p.events.front().time, 20.0);
        EXPECT_LT(p.events.front().time, 20.25);
    }
    // Both players follow the same script, so equal times would mean that they share one jitter.
    EXPECT_NE(r.runs[0].events.front().time, r.runs[1].events.front().time);

    std::ofstream(script) << "1 start\n2 buyfood kiwi\n";
    Outcome bad = Play(options);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("seller.txt:2: the scene has no food"), std::string::npos) << bad.err;
}

TEST(Balance, TheReportIsOnePageWithItsCharts) {
    testsupport::TempDir dir;
    app::BalanceOptions options = Short({"casual", "eager"}, 2);
    app::Sweep sweep;
    std::string why;
    ASSERT_TRUE(app::ParseSweep("food:banana.Price=20:40:20", sweep, why));
    options.sweep = sweep;
    options.reportFile = (dir.path() / "report.html").string();
    ASSERT_EQ(Play(options).code, 0);
    std::string page = ReadFile(options.reportFile);
    // Money, foods owned, and one chart per strategy against the swept value; nothing fetched.
    size_t charts = 0;
    // Searching on from one past the last hit finds the next tag. The money and foods charts plus
    // one for casual and one for eager make 4.
    for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) ++charts;
    EXPECT_EQ(charts, 4u);
    EXPECT_NE(page.find("<polyline"), std::string::npos);
    EXPECT_NE(page.find("banana"), std::string::npos);
    // The first "http" in the page has to be the SVG namespace, a name that browsers do not load.
    EXPECT_EQ(page.find("http"), page.find("http://www.w3.org/2000/svg"));
}

TEST(Balance, OptionsAreCheckedBeforeTheRun) {
    app::Sweep sweep;
    std::string why;
    EXPECT_TRUE(app::ParseSweep("food:banana.Price=10:40:10", sweep, why));
    EXPECT_EQ(sweep.Values(), (std::vector<double>{10, 20, 30, 40}));
    // In doubles, 0.1 + 0.1 + 0.1 gives 0.30000000000000004, which is above 0.3: a loop adding the
    // step until it passes the end would stop after two values.
    EXPECT_TRUE(app::ParseSweep("food:banana.Price=0.1:0.3:0.1", sweep, why));
    EXPECT_EQ(sweep.Values().size(), 3u) << "no value lost to rounding";
    // In turn: no range, no step, an end below the start, a step of 0, a value that is not a
    // number, and no path.
    for (const char* bad : {"food:banana.Price", "food:banana.Price=1:2", "food:banana.Price=3:1:1",
                            "food:banana.Price=1:2:0", "food:banana.Price=1:x:1", "=1:2:1"})
        EXPECT_FALSE(app::ParseSweep(bad, sweep, why)) << bad;
    int index = 0, count = 0;
    EXPECT_TRUE(app::ParseShard("2/3", index, count));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 3);
    // The index has to lie between 1 and the count, which rules out 0/2 and 3/2; the others have a
    // count of 0, a missing or extra part, letters or a sign.
    for (const char* bad : {"0/2", "3/2", "1/0", "1", "a/b", "1/2/3", "-1/2"})
        EXPECT_FALSE(app::ParseShard(bad, index, count)) << bad;

    // A name that is not a known strategy is tried as a script file, hence a message about
    // reading.
    Outcome unknown = Play(Short({"lazy"}));
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("cannot read lazy"), std::string::npos);
}
