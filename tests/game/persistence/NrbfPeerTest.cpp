// Save files against the runtime the game was written for: Mono's binary formatter writes the
// same bytes as we do, reads ours back field by field, and we read what it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using namespace savetest;

// The name becomes part of the file names in the test, so it must be unique and valid there. The
// options go to our writer and to the peer alike, as capacities change the bytes.
struct PeerCase {
    std::string name;
    GameData data;
    Nrbf::WriteOptions options;
};

// The numbers are fixed and mostly distinct, so swapped fields show up; callers vary only the
// strings. 0.1f has no exact binary form, which exercises the float's bits.
GameData Record(std::optional<std::string> item, std::optional<Strings> players,
                std::optional<Strings> shop) {
    GameData d;
    d.Level = 7;
    d.Coins = 1234.5f;
    d.Weight = 0.1f;
    d.HighScore = 99;
    d.SpeedUp = 3;
    d.InCome = 4;
    d.AddMergable = 2;
    d.LastActivatedItem = std::move(item);
    d.UnlockedPlayers = std::move(players);
    d.UnlockedShopItems = std::move(shop);
    return d;
}

Strings Numbered(const std::string& prefix, int n) {
    Strings out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Each case aims at one choice the format leaves to the writer: sharing a string, encoding a null
// run, the width of a length, or null against empty.
std::vector<PeerCase> Cases() {
    std::vector<PeerCase> cases;
    // Takes the record and options by value, so callers can alter and reuse the same variables for
    // the next case.
    auto add = [&](std::string name, GameData d, Nrbf::WriteOptions o = {}) {
        cases.push_back({std::move(name), std::move(d), o});
    };
    // A default record has null lists; emplace makes them present but empty, which is a different
    // stream.
    GameData empty;
    empty.UnlockedPlayers.emplace();
    empty.UnlockedShopItems.emplace();
    add("empty_lists", empty);
    add("shared_strings",
        Record("Burger", Strings{"Bob", "Burger", "Bob"}, Strings{"Burger", "Bob", "Fries", "Fries"}));
    // Three strings without a hint get capacity 4, so a single null follows them.
    add("capacity_4_with_3", Record("Pie", Strings{}, Strings{"Apple", "Pie", "Plum"}));
    {
        Nrbf::WriteOptions o;
        o.UnlockedPlayersCapacity = 2;    // one null
        o.UnlockedShopItemsCapacity = 3;  // two nulls
        add("null_runs_1_and_2", Record(std::nullopt, Strings{"A"}, Strings{"B"}), o);
        // 255 is the largest run that the record with a one-byte count can hold; 256 needs the one
        // with a four-byte count.
        o.UnlockedPlayersCapacity = 256;    // 255 nulls
        o.UnlockedShopItemsCapacity = 258;  // 256 nulls
        add("null_runs_255_and_256", Record(std::nullopt, Strings{"A"}, Strings{"B", "C"}), o);
        o.UnlockedPlayersCapacity = 4;  // an empty list that is not the shared empty array
        // Seventeen strings in 5000 slots leave a run of 4983 nulls.
        o.UnlockedShopItemsCapacity = 5000;
        add("null_runs_long", Record("X", Strings{}, Numbered("item", 17)), o);
    }
    // Length prefixes carry seven bits per byte: 127 fits in one byte, 128 takes two and 20000
    // takes three. The 200-character item occurs again in the second list and must become a
    // reference there.
    add("long_strings", Record(std::string(200, 'k'), Strings{std::string(127, 'a'), std::string(128, 'b')},
                               Strings{std::string(20000, 'c'), std::string(200, 'k')}));
    // Lengths count UTF-8 bytes, not characters, so these strings would expose a writer that mixes
    // the two.
    add("non_ascii",
        Record("Crème brûlée", Strings{"寿司", "🍩 Donut"}, Strings{"Crème brûlée", "Ünïcödé", ""}));
    add("null_list_and_null_item", Record(std::nullopt, std::nullopt, Strings{"Cake"}));
    add("both_lists_null", Record("Tea", std::nullopt, std::nullopt));
    add("second_list_null", Record(std::nullopt, Strings{"Ann"}, std::nullopt));
    {
        // The first forty names occur in both lists, and the other thirty only in the second.
        GameData d = Record("", Numbered("p", 40), Numbered("p", 70));
        d.Version = -1;
        d.Level = std::numeric_limits<int32_t>::min();
        d.HighScore = std::numeric_limits<int32_t>::max();
        d.Coins = -0.0f;
        d.Weight = std::numeric_limits<float>::infinity();
        add("extreme_values_many_strings", d);
        d.Coins = std::numeric_limits<float>::denorm_min();
        // NaN is unequal even to itself, so this case can pass only because floats are compared as
        // bits.
        d.Weight = std::numeric_limits<float>::quiet_NaN();
        add("denormal_and_nan", d);
    }
    // Many strings, each met again after the writer has seen dozens of others.
    add("shared_strings_beyond_dozens", Record("s90", Numbered("s", 100), Numbered("s", 100)));
    return cases;
}

// Floats compared by their bits, so -0 and NaN count.
void ExpectSame(const GameData& expected, const GameData& actual, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(expected.Version, actual.Version);
    EXPECT_EQ(expected.Level, actual.Level);
    EXPECT_EQ(BitsHex(expected.Coins), BitsHex(actual.Coins));
    EXPECT_EQ(BitsHex(expected.Weight), BitsHex(actual.Weight));
    EXPECT_EQ(expected.HighScore, actual.HighScore);
    EXPECT_EQ(expected.SpeedUp, actual.SpeedUp);
    EXPECT_EQ(expected.InCome, actual.InCome);
    EXPECT_EQ(expected.AddMergable, actual.AddMergable);
    EXPECT_EQ(expected.LastActivatedItem, actual.LastActivatedItem);
    EXPECT_EQ(expected.UnlockedPlayers, actual.UnlockedPlayers);
    EXPECT_EQ(expected.UnlockedShopItems, actual.UnlockedShopItems);
}

// Our reader gives both lists, empty where the file has none.
GameData AsRead(GameData d) {
    // Used only for what our reader returns. Mono keeps a null list null, so its answers are
    // compared with the unchanged record.
    if (!d.UnlockedPlayers) d.UnlockedPlayers.emplace();
    if (!d.UnlockedShopItems) d.UnlockedShopItems.emplace();
    return d;
}

// The peer reports -1 for a null list. Otherwise a hint wins over the computed value: three
// strings give 4 without a hint and 256 with a hint of 256.
int32_t ExpectedCapacity(const std::optional<Strings>& list, std::optional<int32_t> hint) {
    if (!list) return -1;
    return hint ? *hint : Nrbf::ListCapacity(list->size());
}

class NrbfPeer : public ::testing::Test {};

TEST_F(NrbfPeer, BothDirectionsAgreeFieldByFieldAndByteForByte) {
    MUNCH_REQUIRE_MONO_PEER(peer);
    const auto cases = Cases();
    testsupport::TempDir dir;
    std::vector<std::string> commands;
    // Queues three commands per case, always in the order shared write, distinct write, read. Our
    // file has to exist before the batch runs, because the third command opens it.
    for (const auto& c : cases) {
        auto ours = dir.path() / (c.name + ".ours");
        WriteFile(ours, Nrbf::Write(c.data, c.options));
        commands.push_back("write " + (dir.path() / (c.name + ".mono")).string() + " shared " +
                           PeerRecord(c.data, c.options));
        commands.push_back("write " + (dir.path() / (c.name + ".distinct")).string() + " distinct " +
                           PeerRecord(c.data, c.options));
        commands.push_back("read " + ours.string());
    }
    auto answers = peer->Run(commands);
    // The index arithmetic below relies on one answer per command, so a short list ends the test
    // and shows the last answer.
    ASSERT_EQ(answers.size(), commands.size()) << (answers.empty() ? "" : answers.back());

    for (size_t i = 0; i < cases.size(); ++i) {
        const PeerCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Case i owns answers 3i to 3i+2; case 2, for example, uses 6, 7 and 8.
        ASSERT_EQ(answers[3 * i], "ok");
        ASSERT_EQ(answers[3 * i + 1], "ok");

        // Equal strings are one object in the game, as in the shared mode: same bytes, ids and all.
        std::string mono = ReadFile(dir.path() / (c.name + ".mono"));
        EXPECT_EQ(Hex(mono), Hex(Nrbf::Write(c.data, c.options)));

        // Distinct mode gives equal strings separate objects and ids, so its bytes may differ from
        // ours. It must still read as the same record.
        for (const char* kind : {".mono", ".distinct"}) {
            Nrbf::ReadResult read = Nrbf::Read(ReadFile(dir.path() / (c.name + kind)));
            ASSERT_TRUE(read.Ok()) << kind << ": " << read.Message;
            ExpectSame(AsRead(c.data), read.Data, std::string("we read Mono's ") + kind);
        }

        PeerRead back;
        ASSERT_TRUE(ParsePeerRecord(answers[3 * i + 2], back)) << answers[3 * i + 2];
        ExpectSame(c.data, back.data, "Mono read ours");
        // Index 0 is the player list and index 1 the shop list, as the expected values show.
        EXPECT_EQ(back.capacity[0],
                  ExpectedCapacity(c.data.UnlockedPlayers, c.options.UnlockedPlayersCapacity));
        EXPECT_EQ(back.capacity[1],
                  ExpectedCapacity(c.data.UnlockedShopItems, c.options.UnlockedShopItemsCapacity));
    }
}

TEST_F(NrbfPeer, AnotherClassAtTheRootIsNotAGameData) {
    MUNCH_REQUIRE_MONO_PEER(peer);
    testsupport::TempDir dir;
    auto path = dir.path() / "other.bin";
    auto answers = peer->Run({"other " + path.string()});
    ASSERT_EQ(answers, std::vector<std::string>{"ok"});
    // The stream itself is sound, so the status must not be Damaged, and the message has to name
    // the class that was found.
    Nrbf::ReadResult read = Nrbf::Read(ReadFile(path));
    EXPECT_EQ(read.Status, Nrbf::ReadStatus::NotGameData) << read.Message;
    EXPECT_NE(read.Message.find("ZPEngine.Scripts.Managers.OtherRecord"), std::string::npos) << read.Message;
}

}  // namespace
