/*
 * Tests the headless game at three levels: the script parser alone, whole runs through RunHeadless
 * with their exit code and summary, and a HeadlessSession whose world is inspected between steps.
 * A session is loaded, run for some seconds, possibly in several parts, then closed and summed up.
 * Starting states are made by saving a GameData record into the temporary data folder before the
 * run, so the record must be written before the session loads. Expected prices and food ids are
 * read from the scene or the live shop where designers may change them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/HeadlessRun.h"
#include "app/Script.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/economy/AmountText.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/ShopItemUi.h"
#include "game/persistence/GameData.h"
#include "game/persistence/SaveLoadManager.h"
#include "support/TempDir.h"

using nlohmann::json;
using ZPEngine::Scripts::Managers::GameData;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

namespace {

// The file name is fixed, so a second call with the same folder replaces the first script. The
// stream is a temporary and has closed before the path is returned.
std::string WriteScript(const testsupport::TempDir& dir, const std::string& text) {
    std::string path = (dir.path() / "script.txt").string();
    std::ofstream(path) << text;
    return path;
}

// A script that must be refused, the line to blame counted from 1, and a piece of the reason.
struct Refusal {
    const char* script;
    int line;
    const char* says;
};

}  // namespace

TEST(HeadlessScript, ReadsTimesVerbsArgumentsAndComments) {
    app::ParsedScript s = app::ParseScript(
        "# a comment line\n\n0 start\n1.5 tap   # trailing comment\n2 buy SpeedUp\n2 buyfood\n3 buyfood "
        "kiwi\n"
        "3 activate kiwi\n4 press 10 20.5\n4 move 11 21\n4 release 12 22\n5 key space\n",
        "s");
    // Parsing reports through the result and its error text, so the error is printed when a script
    // is unexpectedly refused.
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.actions.size(), 10u);
    EXPECT_EQ(s.actions[0].line, 3);
    EXPECT_EQ(s.actions[1].time, 1.5);
    EXPECT_EQ(s.actions[2].verb, app::Verb::Buy);
    EXPECT_EQ(s.actions[2].argument, "SpeedUp");
    EXPECT_EQ(s.actions[3].argument, "");
    EXPECT_EQ(s.actions[4].argument, "kiwi");
    EXPECT_EQ(s.actions[6].point.y, 20.5f);
    EXPECT_EQ(s.actions[9].argument, "space");
}

TEST(HeadlessScript, ADragIsAPressAMoveEachFrameAndARelease) {
    // At 60 frames a second, 0.05 s is 3 frames, so there are 3 moves of (20, -20) each: (30, 80),
    // (50, 60), (70, 40). They fall at about 1.017, 1.033 and 1.05 s, which puts the tap of 1.02 s
    // after the first.
    app::ParsedScript s = app::ParseScript("1 drag 10 100 70 40 0.05\n1.02 tap\n", "s");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.actions.size(), 6u);
    const app::Verb want[] = {app::Verb::Press, app::Verb::Move, app::Verb::Tap,
                              app::Verb::Move,  app::Verb::Move, app::Verb::Release};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.actions[i].verb, want[i]) << i << ": the tap falls between the moves";
    EXPECT_EQ(s.actions[0].time, 1.0);
    EXPECT_EQ(s.actions[0].point, engine::Vector2(10, 100));
    EXPECT_NEAR(s.actions[1].time, 1 + 1.0 / 60, 1e-9);
    EXPECT_EQ(s.actions[1].point, engine::Vector2(30, 80));
    EXPECT_EQ(s.actions[4].point, engine::Vector2(70, 40));
    EXPECT_NEAR(s.actions[5].time, 1 + 4.0 / 60, 1e-9) << "let go a frame after the last move";
    // All the actions made from a drag carry the line of the drag, so later messages can point at
    // it.
    EXPECT_EQ(s.actions[5].line, 1);
}

TEST(HeadlessScript, BadScriptsAreRefusedBeforeTheRunWithTheirLine) {
    // Most of these fail on the text alone, but the unknown food depends on the scene. A drag
    // start is held to the time order like any other action, and 1e300 is a number that does not
    // fit a float coordinate.
    for (Refusal r :
         {Refusal{"1 dance\n", 1, "unknown verb"}, Refusal{"1 tap\n\n0.5 sell\n", 3, "time order"},
          Refusal{"x tap\n", 1, "time"}, Refusal{"-1 tap\n", 1, "time"}, Refusal{"1\n", 1, "verb"},
          Refusal{"1 buy Luck\n", 1, "unknown upgrade"}, Refusal{"1 buy\n", 1, "usage"},
          Refusal{"1 sell now\n", 1, "usage"}, Refusal{"1 activate\n", 1, "usage"},
          Refusal{"1 press 10\n", 1, "usage"}, Refusal{"1 press 10 y\n", 1, "pointer"},
          Refusal{"1 key Space\n", 1, "key"}, Refusal{"1 tap\n2 buyfood nosuchfood\n", 2, "no food"},
          Refusal{"1 drag 1 2 3\n", 1, "usage"}, Refusal{"1 drag 1 2 3 x\n", 1, "pointer"},
          Refusal{"1 drag 1 2 3 4 -1\n", 1, "length"}, Refusal{"1 drag 1 2 1e300 4\n", 1, "pointer"},
          Refusal{"2 tap\n1 drag 1 2 3 4\n", 2, "time order"}}) {
        // A new folder per case, so a save left by one run could not be blamed on the next.
        testsupport::TempRunFolder data;
        app::RunOptions options;
        options.seconds = 1;
        options.scriptPath = WriteScript(data, r.script);
        std::ostringstream out, err;
        EXPECT_EQ(app::RunHeadless(options, out, err), 2) << r.script;
        // The message begins its place as path:line:, the form that editors and compilers use, so
        // the blank line in the second script must be counted to get 3.
        EXPECT_NE(err.str().find(options.scriptPath + ":" + std::to_string(r.line) + ":"), std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(r.says), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << "nothing ran";
        EXPECT_FALSE(std::filesystem::exists(data.path() / "GD")) << "nothing was saved";
    }
}

TEST(HeadlessRun, JsonSummaryTellsTheStateOfAFreshGame) {
    testsupport::TempRunFolder data;
    app::RunOptions options;
    options.seconds = 10;
    options.json = true;
    std::ostringstream out, err;
    ASSERT_EQ(app::RunHeadless(options, out, err), 0) << err.str();
    json s = json::parse(out.str());
    // 10 seconds at 60 frames each make 600.
    EXPECT_EQ(s["frames"], 600);
    EXPECT_NEAR(s["time"].get<double>(), 10.0, 1e-4);
    EXPECT_EQ(s["screen"], "Loadout");
    EXPECT_EQ(s["balls"], 1) << "a new record starts with one ball";
    ASSERT_GE(s["foods"].size(), 8u);
    EXPECT_EQ(s["activeFood"], s["foods"][0]["id"]);
    EXPECT_EQ(s["foods"][0]["status"], "Activated");
    // Foods open one after another: the first is owned and active, the one behind it can be
    // bought, and the third waits until that has happened.
    EXPECT_EQ(s["foods"][1]["status"], "Purchasable");
    EXPECT_EQ(s["foods"][2]["status"], "Locked");
    for (const char* kind : {"Income", "SpeedUp", "AddMergeable"}) EXPECT_EQ(s["upgrades"][kind]["level"], 1);
    EXPECT_GT(s["weight"].get<double>(), 0.0) << "the character has been eating";
    // The one ball has been crossing the money zone, each time for income x tier = 1.
    EXPECT_GT(s["money"].get<double>(), 0.0);
    // Credits of 1 add up to a whole number; a fraction here would mean a wrong income or tier.
    EXPECT_EQ(s["money"].get<double>(), std::floor(s["money"].get<double>()));
    EXPECT_EQ(s["saveFile"], data.str() + "/GD/ZP.dat");
    EXPECT_EQ(s["saveErrors"], 0);
    EXPECT_TRUE(std::filesystem::exists(s["saveFile"].get<std::string>())) << "closing the game saved";
}

// The badge counts what is affordable once every upgrade has applied its saved level, from the first
// frame on: with 30 $ and Income at level 5 the Income price has grown four times already, so only
// the speed upgrade (its base price of 30 at level 1) is affordable.
TEST(HeadlessRun, BadgeAtStartCountsUpgradesAtTheirSavedLevels) {
    testsupport::TempRunFolder data;
    GameData record;
    record.Coins = 30;
    record.InCome = 5;
    // The save has to be in place before the run, since the levels are read from it at loading.
    ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));

    // The prices from the scene's designer values: the base price grown once per level above 1.
    json scene = json::parse(std::ifstream(app::DefaultAssetsDir() + "/scenes/Feeding.json"));
    std::map<std::string, float> price;
    const std::map<std::string, int> level{{"Income", 5}, {"SpeedUp", 1}, {"AddMergeable", 1}};
    // Upgrades may sit at any depth of the scene, so the walk goes through the children too; a
    // std::function is used because the lambda calls itself.
    std::function<void(const json&)> walk = [&](const json& o) {
        for (auto& c : o.value("components", json::array())) {
            auto it = level.find(c["type"].get<std::string>());
            if (it == level.end()) continue;
            float p = c["fields"]["Price"].get<float>();
            // Grown step by step in float: level 1 multiplies zero times, level 5 four times.
            for (int l = 1; l < it->second; ++l) p *= c["fields"]["_priceMultiplier"].get<float>();
            price[it->first] = p;
        }
        for (auto& child : o.value("children", json::array())) walk(child);
    };
    for (auto& o : scene["objects"]) walk(o);
    // Every upgrade has to be found, or the count below would be too low without saying why.
    ASSERT_EQ(price.size(), 3u);
    int affordable = 0;
    for (auto& [kind, p] : price) affordable += p <= 30.0f ? 1 : 0;
    // The test depends on 30 buying exactly one upgrade, so a change of prices stops it here with
    // its reason and not later as a wrong badge.
    ASSERT_EQ(affordable, 1) << "the scene's values changed; pick another save for this test";

    app::RunOptions options;
    options.seconds = 0.1;  // a few frames, before any ball credit
    options.json = true;
    std::ostringstream out, err;
    ASSERT_EQ(app::RunHeadless(options, out, err), 0) << err.str();
    json s = json::parse(out.str());
    EXPECT_EQ(s["money"], 30.0) << "no ball has reached the money zone yet";
    EXPECT_EQ(s["upgrades"]["Income"]["level"], 5);
    EXPECT_FLOAT_EQ(s["upgrades"]["Income"]["price"].get<float>(), price["Income"]);
    EXPECT_EQ(s["badge"], affordable);

    options.json = false;
    std::ostringstream text;
    // This run starts in the same data folder, from what the first one left there; it was too
    // short for the money to change, so the badge must again be 1.
    ASSERT_EQ(app::RunHeadless(options, text, err), 0) << err.str();
    EXPECT_NE(text.str().find(", badge 1\n"), std::string::npos) << text.str();
}

// Foods bought one after another (quick shop, grid, quick shop), an older one made active again, a
// sale; then the views against the shop's rules and the save file written during the run.
TEST(HeadlessRun, ScriptedSessionBuysActivatesAndSells) {
    testsupport::TempRunFolder data;
    GameData record;
    record.Coins = 5000;
    ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));

    // The food ids come from the scene, so designers may rename them.
    json scene = json::parse(std::ifstream(app::DefaultAssetsDir() + "/scenes/Feeding.json"));
    std::vector<std::string> ids;
    // Collects the ids in the order of the shop's own list, so ids[i] and shop._shopItems[i] are
    // the same food below.
    std::function<void(const json&)> walk = [&](const json& o) {
        for (auto& c : o.value("components", json::array()))
            if (c["type"] == "ShopController")
                for (auto& f : c["fields"]["_shopItems"]) ids.push_back(f["Id"]);
        for (auto& child : o.value("children", json::array())) walk(child);
    };
    for (auto& o : scene["objects"]) walk(o);
    ASSERT_GE(ids.size(), 5u);

    app::RunOptions options;
    // ids[0] is owned from the start. The plain buyfood at 1.5 s takes the next food, ids[1]; the
    // grid then buys ids[2], the quick shop ids[3], and ids[1] is made active again.
    options.scriptPath = WriteScript(data,
                                     "0.5 buy Income  # the upgrades are hidden until the start\n"
                                     "1 start\n"
                                     "1.2 open bag  # the bag's entries are in its panel\n"
                                     "1.5 buyfood\n"
                                     "2 buyfood " +
                                         ids[2] +
                                         "\n"
                                         "2.5 buyfood\n"
                                         "3 activate " +
                                         ids[1] +
                                         "\n"
                                         "3.5 tap\n"
                                         "6 sell\n"
                                         "6.5 sell  # within the sale lock: nothing happens\n");
    app::HeadlessSession session;
    std::ostringstream err;
    ASSERT_EQ(session.Load(options, err), 0) << err.str();
    engine::World& world = session.world();
    // Only the purchases and the sale move money here: the balls' credits are left out (the
    // heartbeat session test accounts for them).
    world.Find("Game/MoneyZone")->SetActive(false);
    auto& shop = *world.FindObjectOfType<ShopController>();
    auto& ledger = *world.FindObjectOfType<EnhancementsController>();
    auto price = [&](size_t i) { return shop._shopItems[i].Price; };

    // Stops just before the sale at 6 s, so the weight about to be sold can be read.
    session.Run(5.9);
    const float eaten = ledger.PlayerWeight;
    EXPECT_GT(eaten, 0.0f);
    float expected = 5000.0f;
    // The prices are taken off one at a time and in the order of buying, in float like the ledger,
    // so that rounding is the same and EXPECT_EQ can be exact.
    expected -= price(1);
    expected -= price(2);
    expected -= price(3);
    EXPECT_EQ(ledger.TotalMoney, expected);
    // Reaches about 6.7 s and so covers both sales. One unit of weight brings 1 $, and adding it
    // once shows that the second sale paid nothing.
    session.Run(0.8);
    expected += eaten;
    EXPECT_EQ(ledger.TotalMoney, expected);

    std::vector<std::string> states;
    for (const ShopItem& item : shop._shopItems) states.push_back(ItemStatusName(item.Status));
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 5),
              (std::vector<std::string>{"Purchased", "Activated", "Purchased", "Purchased", "Purchasable"}));
    // With four foods owned, index 4 is the next for sale and everything behind it stays locked.
    for (size_t i = 5; i < states.size(); ++i) EXPECT_EQ(states[i], "Locked") << ids[i];

    auto text = [&](const std::string& path) {
        return world.Find(path)->GetComponent<engine::TextLabel>()->text();
    };
    // The quick shop has moved on to the first food not yet owned, while the click button shows
    // the active one, index 1.
    const ShopItem& next = shop._shopItems[4];
    EXPECT_EQ(text("Canvas/Hud/QuickShop/Name"), next.Name);
    EXPECT_EQ(text("Canvas/Hud/QuickShop/Price"), ShopItemUi::PriceText(next.Price));
    EXPECT_TRUE(world.Find("Canvas/Hud/QuickShop/Buy")->activeInHierarchy()) << "the next food is affordable";
    EXPECT_EQ(text("Canvas/Hud/ClickButton/Name"), shop._shopItems[1].Name);
    EXPECT_EQ(world.Find("Canvas/Hud/ClickButton/Picture")->GetComponent<engine::Image>()->sprite.name(),
              shop._shopItems[1].Sprite.name());
    for (auto& view : shop._shopItemUis) {
        const ShopItem& item = *view->ShopItem;
        bool owned = item.Status == ItemStatus::Purchased;
        // Activating is offered for owned foods that are not in use: the active one and those not
        // bought have no button.
        EXPECT_EQ(view->_activateButton->gameObject().activeInHierarchy(), owned) << item.Id;
        if (item.Status == ItemStatus::Activated) {
            EXPECT_EQ(view->_priceText->text(), "ACTIVATED");
        }
        if (item.Status == ItemStatus::Locked) {
            EXPECT_EQ(view->_nameText->text(), "LOCKED");
        }
    }
    EXPECT_TRUE(world.Find("Canvas/Hud/UpgradesBadge")->activeInHierarchy());
    EXPECT_EQ(text("Canvas/Hud/UpgradesBadge/Count"), "3") << "every upgrade's first level is affordable";
    EXPECT_EQ(text("Canvas/Hud/Money"), AmountText::UpToTwoDecimals(expected) + "$");
    EXPECT_EQ(text("Canvas/Hud/Weight"), "0KG");

    session.Close();
    json summary = session.Summary();
    EXPECT_EQ(summary["activeFood"], ids[1]);
    EXPECT_EQ(summary["money"].get<float>(), expected) << "the summary shows the shortest form of the amount";
    // The script has 10 actions. The first is ignored because its button is hidden, which leaves 9
    // performed; a press that the game itself turns down still counts as performed.
    ASSERT_EQ(summary["actions"]["ignored"].size(), 1u);
    EXPECT_EQ(summary["actions"]["ignored"][0]["line"], 1);
    EXPECT_EQ(summary["actions"]["performed"], 9) << "the second sale is pressed, and the lock ignores it";

    // Read back from the disk after closing, to show that what the player saw was also kept.
    auto saved = SaveLoadManager::Load("ZP.dat", SaveLoadManager::DefaultFolderName);
    ASSERT_TRUE(saved.Ok());
    EXPECT_EQ(saved.Data.Coins, expected) << "the sale's money is in the file";
    EXPECT_EQ(saved.Data.Weight, 0.0f) << "the weight is not written back";
    // The owned foods are listed from the starting one on, and the active one is stored apart from
    // them.
    EXPECT_EQ(saved.Data.UnlockedShopItems, (std::vector<std::string>{ids[0], ids[1], ids[2], ids[3]}));
    EXPECT_EQ(saved.Data.LastActivatedItem, ids[1]);
}

// A day's run ignores actions by the hundred thousand: the summary keeps the first 20 and a count.
TEST(HeadlessRun, TheSummaryKeepsTheFirstIgnoredActionsAndCountsTheRest) {
    testsupport::TempRunFolder data;
    std::string script;
    // Each action has its own line, all at the same time, so the line number tells which of the 50
    // were kept.
    for (int i = 0; i < 50; ++i) script += "1 activate sushi\n";  // a locked food
    app::RunOptions options;
    options.seconds = 2;
    options.scriptPath = WriteScript(data, script);
    std::ostringstream out, err;
    ASSERT_EQ(app::RunHeadless(options, out, err), 0) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("actions 0 performed, 50 ignored\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  line 20 (activate at 1.0 s)"), std::string::npos) << text;
    EXPECT_EQ(text.find("  line 21 "), std::string::npos) << text;
    EXPECT_NE(text.find("  and 30 more\n"), std::string::npos) << text;

    options.json = true;
    // The stream still holds the text summary, which would spoil the JSON.
    out.str("");
    ASSERT_EQ(app::RunHeadless(options, out, err), 0) << err.str();
    json s = json::parse(out.str());
    EXPECT_EQ(s["actions"]["ignored"].size(), 20u);
    EXPECT_EQ(s["actions"]["ignoredCount"], 50);
}

// Two worlds stepped at once on two threads each keep to themselves: the feeding scene played in
// each ends in the same state as when played alone (input, random draws, tweens, physics, managers
// and loaded assets are each world's own).
TEST(HeadlessRun, TwoWorldsOnTwoThreadsEachPlayAsOneAlone) {
    testsupport::TempRunFolder data;
    GameData record;
    record.Coins = 500;
    record.AddMergable = 2;
    app::RunOptions options;
    options.randomStart = 99;
    options.scriptPath = WriteScript(data,
                                     "1 start\n"
                                     "3 tap\n"
                                     "4 buy SpeedUp\n"
                                     "6 sell\n");
    constexpr double kSeconds = 20;
    // Played once alone and then on two threads. Problems are handed back as text, so the fatal
    // checks are made on the main thread after both have ended.
    auto play = [&](std::barrier<>* loaded, json& summary, std::string& problems) {
        app::HeadlessSession session;
        std::ostringstream err;
        int code = session.Load(options, err);
        // This comes before the check of the code on purpose: a session that failed to load and
        // returned early would leave the other thread waiting at the barrier for good.
        if (loaded) loaded->arrive_and_wait();  // both have read the save before either plays
        if (code != 0) {
            problems = err.str();
            return;
        }
        session.Run(kSeconds);
        summary = session.Summary();
        // The comparison is about the state of the game, so the path of the file is left out.
        summary.erase("saveFile");
    };

    ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));
    json alone;
    std::string aloneProblems;
    play(nullptr, alone, aloneProblems);
    ASSERT_TRUE(aloneProblems.empty()) << aloneProblems;
    // A run that earned nothing would make the equality below say little.
    ASSERT_GT(alone["money"].get<double>(), 0.0);

    // The lone run played in the same folder and may have changed the save, so the record is
    // written again to give all three the same start.
    ASSERT_TRUE(SaveLoadManager::Save(record, "ZP.dat", SaveLoadManager::DefaultFolderName));
    std::barrier<> loaded(2);
    json first, second;
    std::string firstProblems, secondProblems;
    // std::thread copies its arguments, so std::ref is needed for the results to reach these
    // variables. They are read after the joins, when neither thread can still write them.
    std::thread a(play, &loaded, std::ref(first), std::ref(firstProblems));
    std::thread b(play, &loaded, std::ref(second), std::ref(secondProblems));
    a.join();
    b.join();
    ASSERT_TRUE(firstProblems.empty()) << firstProblems;
    ASSERT_TRUE(secondProblems.empty()) << secondProblems;
    EXPECT_EQ(first, alone) << first.dump(1) << "\n" << alone.dump(1);
    EXPECT_EQ(second, alone) << second.dump(1);
}

// A run whose progress could not be kept (the data folder, or the save folder in it, is a file)
// still runs and reports, logs the failure once, counts every failed save in the summary and ends
// with exit code 4 and one line saying so.
TEST(HeadlessRun, ARunWhoseProgressCannotBeSavedEndsWithCodeFour) {
    testsupport::TempRunFolder data;
    const std::filesystem::path file = data.path() / "a-file";
    std::ofstream(file) << "x";
    // Each case puts a file where a folder is needed: the first makes the data folder itself the
    // file, the second puts a copy of the file in place of GD.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the data folder is a file", [&] { engine::SetPersistentDataPath(file.string()); }},
        {"the save folder is a file", [&] { std::filesystem::copy_file(file, data.path() / "GD"); }},
    };
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        block();
        app::RunOptions options;
        options.seconds = 5;
        options.json = true;
        std::ostringstream out, err;
        // A new capture for each case, so the count of one error line belongs to this run.
        engine::LogCapture log;
        EXPECT_EQ(app::RunHeadless(options, out, err), app::kExitNotSaved);
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
        json s = json::parse(out.str());
        // The summary counts each failed save, while the log below mentions the save file once.
        EXPECT_GE(s["saveErrors"].get<int>(), 3) << "the first food, the money, the pause and the quit";
        const std::vector<std::string> errors = log.Texts(engine::LogLevel::Error);
        EXPECT_EQ(
            std::count_if(errors.begin(), errors.end(),
                          [](const std::string& line) { return line.find("/ZP.dat") != std::string::npos; }),
            1)
            << ::testing::PrintToString(errors);
        // Undoes the first case, so the second works with the real temporary folder again.
        engine::SetPersistentDataPath(data.str());
    }
    // Still the single byte "x": the failed saves did not write over the file in their way.
    EXPECT_EQ(std::filesystem::file_size(file), 1u);
}

// The executable takes the player's decimal separator from the environment for the amount texts
// only: under a German locale its flags and scripts still read "1.5".
TEST(HeadlessRun, TheExecutableReadsNumbersAlikeUnderAnyLocale) {
    testsupport::TempDir dir;
    const std::string script = WriteScript(dir, "0.5 tap\n1.25 tap\n");
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(locale);
        const std::string outFile = (dir.path() / "out.json").string();
        // LC_ALL outranks the other locale variables, so it fixes the number format whatever the
        // machine uses. Error output is dropped; a refused flag or script shows as a nonzero
        // status.
        const std::string cmd = std::string("env LC_ALL=") + locale + " '" + MUNCH_BINARY_DIR +
                                "/app/munch' --headless --json --seconds 1.5 --script '" + script +
                                "' --data-dir '" + dir.str() + "' > '" + outFile + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        json s = json::parse(std::ifstream(outFile));
        // 1.5 s at 60 frames is 90. Reading stopped at the point, as with a decimal comma, would
        // give 1 s and 60 frames.
        EXPECT_EQ(s["frames"], 90);
        EXPECT_EQ(s["actions"]["performed"], 2);
    }
}
