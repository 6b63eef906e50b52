/*
 * Drives the ledger by direct calls and reads the outcome from its fields, the Hud labels and the
 * save file. A test usually makes a FeedingWorld, writes a starting save, loads the scene and then
 * steps frames. The FeedingWorld comes first because it holds the temporary data folder, and the
 * save has to be written before Load for the ledger to start from it. Sales, credits and bites
 * take effect within the call, while the upgrade checks and the badge wait for a frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FeedingFixture.h"
#include "game/economy/AmountText.h"
#include "tests/game/persistence/SaveTestSupport.h"

using feeding::FeedingWorld;
using feeding::GameData;
using feeding::Options;

namespace {

// With no eater in the scene no bites happen while frames run, so the weight changes just through
// the calls a test makes.
Options NoEater() {
    Options o;
    o.withPlayer = false;
    return o;
}

// The tests use amounts such as 10.25 that a float holds exactly, so sums can be compared with
// EXPECT_EQ.
GameData Record(float coins, float weight) {
    GameData record;
    record.Coins = coins;
    record.Weight = weight;
    return record;
}

}  // namespace

TEST(Ledger, CreationShowsTheLoadedMoneyAndWeight) {
    FeedingWorld w;
    feeding::WriteSave(Record(12.5f, 3.25f));
    w.Load(NoEater());
    EXPECT_EQ(w.ledger().TotalMoney, 12.5f);
    EXPECT_EQ(w.ledger().PlayerWeight, 3.25f);
    EXPECT_EQ(w.Text("Hud/Money"), "12.5$");
    EXPECT_EQ(w.Text("Hud/Weight"), "3.25KG");
}

TEST(Ledger, SaleMovesTheWholeWeightIntoMoneyAndStoresIt) {
    FeedingWorld w;
    feeding::WriteSave(Record(5, 10.25f));
    w.Load(NoEater());
    w.Step();
    w.ledger().SetIncome(3);  // neither the income nor the money multiplier applies to a sale
    w.ledger().Sell();
    // The whole 10.25 goes over one to one: 5 + 10.25 = 15.25. With the income of 3 applied it
    // would be 35.75.
    EXPECT_EQ(w.ledger().TotalMoney, 15.25f);
    EXPECT_EQ(w.ledger().PlayerWeight, 0.0f);
    EXPECT_EQ(w.Text("Hud/Money"), "15.25$");
    EXPECT_EQ(w.Text("Hud/Weight"), "0KG");
    EXPECT_EQ(feeding::ReadSave().Coins, 15.25f) << "the sale is written at once";
}

// The weight eaten goes into the save record's Weight with every save, so a restart brings back
// what the player had. The file starts as the runtime the game was written for writes it, and that
// runtime reads the game's file back: the record is the same as ever, only the weight is kept.
TEST(Ledger, EverySaveKeepsTheWeightAndARestartBringsItBack) {
    MUNCH_REQUIRE_MONO_PEER(peer);
    struct Case {
        const char* name;
        std::function<void(FeedingWorld&)> play;
        float money, weight;  // after the restart
    };
    const std::vector<Case> cases = {
        {"bites, then a credit saves",
         [](FeedingWorld& w) {
             // A bite adds 1 here, so 10.25 + 3 = 13.25; the credit makes 5 + 2 = 7 and writes
             // both.
             for (int i = 0; i < 3; ++i) w.ledger().SetPlayerWeight();
             w.ledger().SetMoney(2, false);
         },
         7, 13.25f},
        {"bites, then the game closes",
         [](FeedingWorld& w) {
             // Nothing is credited or sold in this case, so the bite has to reach the file through
             // the pause and quit calls.
             w.ledger().SetPlayerWeight();
             w.world->ApplicationPause(true);
             w.world->ApplicationQuit();
         },
         5, 11.25f},
        {"a sale", [](FeedingWorld& w) { w.ledger().Sell(); }, 15.25f, 0},
        {"bites after the sale, then a credit",
         [](FeedingWorld& w) {
             w.ledger().Sell();
             w.ledger().SetPlayerWeight();
             w.ledger().SetMoney(1, false);
         },
         16.25f, 1},
    };
    // Start and result files live here and not in a world's own folder, because each world ends
    // with its loop pass and the peer reads the results afterwards.
    testsupport::TempDir files;
    std::vector<std::string> commands;
    for (size_t i = 0; i < cases.size(); ++i)
        commands.push_back("write " + (files.path() / ("start" + std::to_string(i))).string() + " shared " +
                           savetest::PeerRecord(Record(5, 10.25f)));
    std::vector<std::string> answers = peer->Run(commands);
    ASSERT_EQ(answers, std::vector<std::string>(cases.size(), "ok"));

    commands.clear();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        FeedingWorld w;
        std::filesystem::create_directories(w.data.path() / "GD");
        std::filesystem::copy_file(files.path() / ("start" + std::to_string(i)),
                                   w.data.path() / "GD" / "ZP.dat");
        w.Load(NoEater());
        w.Step();
        ASSERT_EQ(w.ledger().PlayerWeight, 10.25f);
        c.play(w);
        const std::filesystem::path kept = files.path() / ("after" + std::to_string(i));
        // The copy is taken before Restart, so the peer sees what the play left behind and not
        // something written by the next run.
        std::filesystem::copy_file(w.data.path() / "GD" / "ZP.dat", kept);
        commands.push_back("read " + kept.string());
        w.Restart();
        EXPECT_EQ(w.ledger().TotalMoney, c.money);
        EXPECT_EQ(w.ledger().PlayerWeight, c.weight);
        EXPECT_EQ(w.Text("Hud/Weight"), AmountText::UpToTwoDecimals(c.weight) + "KG");
    }
    answers = peer->Run(commands);
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        savetest::PeerRead read;
        ASSERT_TRUE(savetest::ParsePeerRecord(answers[i], read)) << answers[i];
        EXPECT_EQ(read.data.Weight, cases[i].weight);
        EXPECT_EQ(read.data.Coins, cases[i].money);
    }
}

TEST(Ledger, SecondSaleWithinTwoSecondsIsIgnoredAndTheLaterOneSellsWhatWasEatenMeanwhile) {
    FeedingWorld w;
    feeding::WriteSave(Record(0, 4));
    w.Load(NoEater());
    w.Step();
    w.ledger().Sell();
    ASSERT_EQ(w.ledger().TotalMoney, 4.0f);
    w.ledger().SetPlayerWeight();
    w.ledger().SetPlayerWeight();
    // Seconds rounds to whole frames: 1.9 s is 114 and the later 0.1 s is 6, together the 120
    // frames of the two-second lock.
    w.Seconds(1.9);
    w.ledger().Sell();
    EXPECT_EQ(w.ledger().TotalMoney, 4.0f);
    EXPECT_EQ(w.Text("Hud/Weight"), "2KG");
    w.Seconds(0.1);  // 2 s after the sale
    // The refused call did not restart the lock, and the two bites were kept: 4 + 2 = 6.
    w.ledger().Sell();
    EXPECT_EQ(w.ledger().TotalMoney, 6.0f);
    EXPECT_EQ(w.ledger().PlayerWeight, 0.0f);
}

TEST(Ledger, SaleOfNothingStillLocksAndResetsTheEater) {
    FeedingWorld w;
    w.Load();
    w.Seconds(3.5);  // one bite, with the right hand; the left is due next
    // Without this the later check of _isRightHand could pass with no reset at all.
    ASSERT_FALSE(w.player()._isRightHand);
    w.ledger().PlayerWeight = 0;
    w.ledger().Sell();
    EXPECT_EQ(w.Text("Hud/Weight"), "0KG");
    // _sellDelay is false while the lock holds and true again once a sale is allowed.
    EXPECT_FALSE(w.ledger()._sellDelay);
    EXPECT_TRUE(w.player().isReset);
    EXPECT_TRUE(w.player()._isRightHand);
    w.Seconds(2);
    EXPECT_TRUE(w.ledger()._sellDelay);
}

TEST(Ledger, CreditsScaleByIncomeAndBitesByTheActiveFood) {
    FeedingWorld w;
    GameData record = Record(0, 0);
    record.UnlockedShopItems = std::vector<std::string>{"A", "B"};
    record.LastActivatedItem = "B";  // multiplier 1.5
    feeding::WriteSave(record);
    w.Load(NoEater());
    w.Step();
    w.ledger().SetIncome(3);
    w.ledger().SetMoney(2, false);  // a ball of tier 2
    EXPECT_EQ(w.ledger().TotalMoney, 6.0f);
    EXPECT_EQ(feeding::ReadSave().Coins, 6.0f);
    // A bite is worth the income times the active food's multiplier: 3 x 1.5 = 4.5.
    w.ledger().SetPlayerWeight();
    EXPECT_EQ(w.ledger().PlayerWeight, 4.5f);
    EXPECT_EQ(w.Text("Hud/Weight"), "4.5KG");
    // A debit is not scaled by the income: 6 - 7.5 = -1.5.
    w.ledger().SetMoney(7.5f, true);
    EXPECT_EQ(w.ledger().TotalMoney, -1.5f) << "a debit is not checked against the balance";
}

TEST(Ledger, RefreshesOncePerFrameInWhichTheMoneyChanged) {
    struct Case {
        float loaded;
        int firstFrameChecks;
    };
    // Starting from 0 at the end of the "previous" frame, a loaded balance counts as a change.
    for (Case c : {Case{0, 0}, Case{25, 1}}) {
        FeedingWorld w;
        Options o = NoEater();
        o.upgrades = {{10}, {20}};
        feeding::WriteSave(Record(c.loaded, 0));
        w.Load(o);
        w.Step();
        auto& probe = w.Get<ProbeEnhancement>("Upgrades/P0");
        EXPECT_EQ(probe.checks, c.firstFrameChecks) << "loaded " << c.loaded;
        // 1 + 1 - 2 leaves the balance where the last frame ended, so the next frame sees no
        // change.
        w.ledger().SetMoney(1, false);
        w.ledger().SetMoney(1, false);
        w.ledger().SetMoney(2, true);
        w.Step();
        EXPECT_EQ(probe.checks, c.firstFrameChecks) << "a net change of zero is no change";
        w.ledger().SetMoney(1, false);
        w.ledger().SetMoney(1, false);
        w.Step();
        EXPECT_EQ(probe.checks, c.firstFrameChecks + 1);
        EXPECT_EQ(w.Get<ProbeEnhancement>("Upgrades/P1").checks, c.firstFrameChecks + 1);
        w.Step();
        EXPECT_EQ(probe.checks, c.firstFrameChecks + 1);
    }
}

TEST(Ledger, BadgeCountsAffordableUpgradesAndGoesWithTheLastOne) {
    FeedingWorld w;
    Options o = NoEater();
    o.upgrades = {{10}, {20}, {30, 1}};  // the third is at its top level: never counted
    feeding::WriteSave(Record(25, 0));
    w.Load(o);
    w.Step();
    EXPECT_TRUE(w.Shown("Hud/Badge"));
    // Each price is compared with the balance by itself: 25 covers 10 and 20 separately, though
    // not the 30 of both.
    EXPECT_EQ(w.Text("Hud/Badge/Count"), "2");
    w.Get<ProbeEnhancement>("Upgrades/P1").Purchase();  // 25 - 20 = 5: nothing affordable is left
    EXPECT_TRUE(w.Shown("Hud/Badge")) << "the badge waits for the frame check";
    w.Step();
    EXPECT_FALSE(w.Shown("Hud/Badge"));
    // The label is read whether or not it is visible, so the count must be brought to 0 even as
    // the badge hides.
    EXPECT_EQ(w.Text("Hud/Badge/Count"), "0");
}
