/*
 * Drives the money zone and the bite pop-up in a small JSON scene, stepped frame by frame.
 * ZoneScene describes the objects and ZoneRig loads them, moves them by hand and collects the
 * pop-ups found under an object. A zone test loads, sets income and tier where it needs them, and
 * then moves something into the zone. It reads the result from the ledger's total, the pop-up's
 * text and the saved coins. Credit comes with the entry, so a ball has to leave and return to earn
 * again.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Random.h"
#include "engine/Ui.h"
#include "game/eating/Ball.h"
#include "game/eating/HeartbeatRig.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyParticle.h"
#include "game/economy/MoneyTrigger.h"
#include "game/economy/WeightIncomePartical.h"
#include "game/persistence/SaveLoadManager.h"

using rig::Comp;
using rig::json;
using rig::Obj;
using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;

namespace {

// The hub with the pop-up template, the ledger, a thin money zone across x = 0 (local x scaled by
// 0.1, as in the game), a ball and a stranger of the same shape that stand still unless moved, and
// the bite pop-up spots.
json ZoneScene(float moneyMultiplier = 1) {
    json objects = json::array();
    objects.push_back(
        Obj("Managers", {Comp("DataManager"), Comp("LevelManager", {{"EnhancementsController", "Ledger"},
                                                                    {"MoneyPartical", "$Popup"},
                                                                    {"WeightIncomePartical", "Bites"}})}));
    objects.push_back(
        Obj("Ledger", {Comp("EnhancementsController", {{"_moneyMultiplier", moneyMultiplier}})}));
    json zone =
        rig::At(Obj("Zone", {Comp("BoxCollider", {{"isTrigger", true}}), Comp("MoneyTrigger")}), 0, 0, 0);
    // This x scale turns the pop-up's local x of -15 into the world x of -1.5 that the first test
    // expects.
    zone["scale"] = {0.1, 1, 1};
    objects.push_back(zone);
    json ball =
        rig::At(Obj("Ball", {Comp("MeshRenderer"), Comp("SphereCollider", {{"radius", 0.1}}), Comp("Ball")}),
                -1, 0, 0);
    ball["layer"] = "Mergeable";
    objects.push_back(ball);
    // Stranger has the Ball component but no layer set, and NotABall below has the layer but no
    // Ball. Each fails one of the two conditions for earning, so a zone that tested just one of
    // them would be caught.
    json stranger =
        rig::At(Obj("Stranger", {Comp("SphereCollider", {{"radius", 0.1}}), Comp("Ball")}), -1, 0, 0);
    objects.push_back(stranger);
    json notABall = rig::At(Obj("NotABall", {Comp("SphereCollider", {{"radius", 0.1}})}), -1, 0, 0);
    notABall["layer"] = "Mergeable";
    objects.push_back(notABall);
    // The spots are children of Bites, so their local positions can be compared directly with
    // those of pop-ups placed under Bites. Their x values differ (-1, 0, 1), which lets a test
    // tell them apart by x alone.
    objects.push_back(rig::At(
        Obj("Bites", {Comp("WeightIncomePartical", {{"_positions", {"Bites/A", "Bites/B", "Bites/C"}}})},
            {rig::At(Obj("A"), -1, 2, 0), rig::At(Obj("B"), 0, 2.5f, 0), rig::At(Obj("C"), 1, 2, 0)}),
        0, 1, 0));
    objects.push_back(Obj("NoSpots", {Comp("WeightIncomePartical")}));
    // The template's height of 3 is where the glide ends. It is listed under templates, not
    // objects, so no pop-up stands in the scene until one is made.
    json popup = rig::At(Obj("Popup", {Comp("MoneyParticle", {{"_moneyText", "$Popup/Text"}})},
                             {Obj("Text", {Comp("TextLabel")})}),
                         0, 3, 0);
    return json{{"layers", {"Mergeable"}}, {"objects", objects}, {"templates", json::array({popup})}};
}

struct ZoneRig : rig::Rig {
    EnhancementsController& ledger() const { return Get<EnhancementsController>("Ledger"); }
    engine::Transform& zone() const { return Find("Zone").transform(); }
    // Puts the object at x and lets the physics see it (a fixed step is 0.02 s, a frame 1/60 s).
    void MoveTo(const std::string& path, float x) {
        Find(path).transform().SetPosition({x, 0, 0});
        // Three frames last 0.05 s, long enough for at least two fixed steps of 0.02 s, so the
        // trigger has seen the new position when this returns.
        Step(3);
    }
    // Looks at direct children and skips those without a MoneyParticle, such as the spots under
    // Bites. The pointers are good until their pop-up is removed, so collect them again after
    // stepping.
    std::vector<MoneyParticle*> Popups(const std::string& under) const {
        std::vector<MoneyParticle*> out;
        for (engine::Transform* child : Find(under).transform().Children())
            if (auto* p = child->gameObject().GetComponent<MoneyParticle>()) out.push_back(p);
        return out;
    }
};

// Reads the file instead of the ledger, so it shows what was really written.
float SavedCoins() {
    return SaveLoadManager::Load("ZP.dat", SaveLoadManager::DefaultFolderName).Data.Coins;
}

}  // namespace

TEST(MoneyZone, ABallEnteringCreditsTierTimesIncomeAndShowsItBesideTheZone) {
    ZoneRig r;
    r.Load(ZoneScene());
    r.Step();
    r.ledger().SetIncome(2);
    r.Get<Ball>("Ball").ChangeTier(3);
    r.MoveTo("Ball", 0);
    // Tier 3 times income 2, with a money multiplier of 1.
    EXPECT_EQ(r.ledger().TotalMoney, 6.0f);
    EXPECT_EQ(SavedCoins(), 6.0f) << "every credit is saved";
    auto popups = r.Popups("Zone");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->_moneyText->text(), "+6");
    // Placed at (-15, 0.75, 0) in the zone's space; the glide has since moved its height.
    EXPECT_EQ(popups[0]->transform().LocalPosition().x, MoneyTrigger::PopupPosition.x);
    EXPECT_EQ(popups[0]->transform().LocalPosition().z, MoneyTrigger::PopupPosition.z);
    EXPECT_GT(popups[0]->transform().Position().y, MoneyTrigger::PopupPosition.y);
    EXPECT_FLOAT_EQ(popups[0]->transform().Position().x, -1.5f) << "local x is scaled by the zone";
}

TEST(MoneyZone, ShownAmountLeavesOutTheLedgersMoneyMultiplier) {
    ZoneRig r;
    r.Load(ZoneScene(2));
    r.Step();
    r.ledger().SetIncome(2);
    r.Get<Ball>("Ball").ChangeTier(3);
    r.MoveTo("Ball", 0);
    // 3 x 2 x the multiplier 2 is credited, while the text shows 3 x 2.
    EXPECT_EQ(r.ledger().TotalMoney, 12.0f);
    ASSERT_EQ(r.Popups("Zone").size(), 1u);
    EXPECT_EQ(r.Popups("Zone")[0]->_moneyText->text(), "+6");
}

TEST(MoneyZone, OnlyBallsOnTheirLayerEarn) {
    ZoneRig r;
    r.Load(ZoneScene());
    r.Step();
    r.MoveTo("Stranger", 0);  // a ball, but on another layer
    r.MoveTo("NotABall", 0);  // on the balls' layer, but without a tier
    EXPECT_EQ(r.ledger().TotalMoney, 0.0f);
    EXPECT_TRUE(r.Popups("Zone").empty());
}

TEST(MoneyZone, EveryEntryEarnsAgainAndStayingEarnsNothingMore) {
    ZoneRig r;
    r.Load(ZoneScene());
    r.Step();
    r.MoveTo("Ball", 0);
    // Half a second inside the zone: a credit per frame or per fixed step would push the total
    // above 1.
    r.Step(30);
    EXPECT_EQ(r.ledger().TotalMoney, 1.0f);
    // The ball has to be outside for a while, or the next move would not count as an entry.
    r.MoveTo("Ball", 1);
    r.MoveTo("Ball", 0);
    EXPECT_EQ(r.ledger().TotalMoney, 2.0f);
    r.Step(60);
    EXPECT_TRUE(r.Popups("Zone").empty()) << "each pop-up goes after a second";
}

TEST(MoneyZone, AMovingBallEarnsEachTimeItCrossesTheZone) {
    ZoneRig r;
    r.Load(ZoneScene());
    Ball& ball = r.Get<Ball>("Ball");
    ball._speed = 1.5f;  // there and back (-1.5 .. 1.5 .. -1.5) in 4 s
    ball._distance = 1;
    // A round trip crosses x = 0 twice, so 8 s give four credits of 1. In the last half second the
    // ball covers about 0.75, too little to reach the zone a fifth time.
    r.Step(static_cast<int>(60 * 8.5));
    EXPECT_EQ(r.ledger().TotalMoney, 4.0f);
}

TEST(BitePopup, ShowsTheBiteAtOneOfTheSpotsUnderItsHolder) {
    ZoneRig r;
    r.Load(ZoneScene());
    r.Step();
    // A fixed seed makes the draws repeat from run to run, so the check that all three spots come
    // up cannot fail by chance.
    engine::Random::InitState(7);
    auto& bites = r.Get<WeightIncomePartical>("Bites");
    std::set<float> xs;
    // No frame passes inside the loop. The pop-ups pile up, the newest is the last child, and none
    // has begun to glide, so its position can be compared exactly with a spot.
    for (int i = 0; i < 60; ++i) {
        bites.ActivatePartical(0.25f);
        MoneyParticle* p = r.Popups("Bites").back();
        EXPECT_EQ(p->_moneyText->text(), "+.3");
        engine::Vector3 at = p->transform().LocalPosition();
        bool onASpot = false;
        for (const char* spot : {"Bites/A", "Bites/B", "Bites/C"})
            onASpot = onASpot || at == r.Find(spot).transform().LocalPosition();
        EXPECT_TRUE(onASpot);
        xs.insert(at.x);
    }
    EXPECT_EQ(xs.size(), 3u) << "every spot is drawn, the last one included";
    // The glide takes 60 frames; one more leaves room for the removal.
    r.Step(61);
    EXPECT_TRUE(r.Popups("Bites").empty());
}

TEST(BitePopup, WithoutSpotsThePopupStillShowsAndGoes) {
    ZoneRig r;
    r.Load(ZoneScene());
    r.Step();
    // With an empty list there is no spot to draw, and the pop-up must still be made under its
    // holder.
    r.Get<WeightIncomePartical>("NoSpots").ActivatePartical(2);
    ASSERT_EQ(r.Popups("NoSpots").size(), 1u);
    r.Step(61);
    EXPECT_TRUE(r.Popups("NoSpots").empty());
}
