// `munch save dump` and `munch save write`: the save as JSON and back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <limits>

#include "game/persistence/SaveJson.h"
#include "game/persistence/SaveTool.h"
#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using namespace savetest;
namespace fs = std::filesystem;
using ZPEngine::Scripts::Managers::Helpers::GameDataFromJson;
using ZPEngine::Scripts::Managers::Helpers::GameDataToJson;
using ZPEngine::Scripts::Managers::Helpers::SaveDump;
using ZPEngine::Scripts::Managers::Helpers::SaveWrite;

// The result of one tool call made in this process: its return code and what it wrote to the two
// streams, so a test can check all three without starting a program.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// Hands the tool string streams in place of the real ones, then copies their text out before they
// go out of scope.
ToolRun Dump(const std::string& path) {
    std::ostringstream out, err;
    int code = SaveDump(path, out, err);
    return {code, out.str(), err.str()};
}

// Feeds the JSON text as the input stream. SaveWrite takes no output stream, so `out` stays empty
// here and says nothing about the call.
ToolRun Write(const std::string& path, const std::string& json) {
    std::istringstream in(json);
    std::ostringstream err;
    int code = SaveWrite(path, in, err);
    return {code, "", err.str()};
}

// GoogleTest builds a new fixture for each test, so each one gets its own folder and a ZP.dat left
// by one test is not seen by the next.
class SaveTool : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir.path() / name).string(); }
    testsupport::TempDir dir;
};

TEST_F(SaveTool, DumpShowsElevenKeysWithShortNumbersAndNulls) {
    GameData d;
    d.Level = 3;
    // 0.1f widened to a double is about 0.100000001490116, which is not the 0.1 expected below.
    // The comparison passes only if the dump prints the short form that belongs to the float.
    d.Coins = 0.1f;
    d.Weight = 12.75f;
    d.UnlockedShopItems = Strings{"Pie", "Crème"};
    WriteFile(Path("ZP.dat"), Nrbf::Write(d));
    ToolRun r = Dump(Path("ZP.dat"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A file without a list reads with both lists: that is what the game gets.
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({
        "Version": 1, "Level": 3, "Coins": 0.1, "Weight": 12.75, "HighScore": 0, "SpeedUp": 0,
        "InCome": 0, "AddMergable": 0, "LastActivatedItem": null,
        "UnlockedPlayers": [], "UnlockedShopItems": ["Pie", "Crème"]})"));
}

TEST_F(SaveTool, WriteThenDumpGivesTheSameRecord) {
    // Edge values on purpose: the largest 32-bit integer, a float far beyond the integer range,
    // NaN as a string because JSON has no number for it, text outside ASCII, a null list and an
    // empty string in a list.
    const std::string json = R"({"Version": 1, "Level": 2147483647, "Coins": 1e30, "Weight": "NaN",
        "HighScore": -5, "SpeedUp": 1, "InCome": 2, "AddMergable": 3, "LastActivatedItem": "寿司",
        "UnlockedPlayers": null, "UnlockedShopItems": ["寿司", ""]})";
    ToolRun w = Write(Path("ZP.dat"), json);
    ASSERT_EQ(w.code, 0) << w.err;
    // The file is read with Nrbf directly before the dump is tried, so a mistake that write and
    // dump share cannot hide itself in the round trip.
    Nrbf::ReadResult read = Nrbf::Read(ReadFile(Path("ZP.dat")));
    ASSERT_TRUE(read.Ok()) << read.Message;
    EXPECT_EQ(read.Data.Level, 2147483647);
    EXPECT_EQ(read.Data.Coins, 1e30f);
    // NaN is not equal to itself, so EXPECT_EQ would fail here even for a correct record.
    EXPECT_TRUE(std::isnan(read.Data.Weight));
    EXPECT_EQ(read.Data.LastActivatedItem, "寿司");
    EXPECT_EQ(read.Data.UnlockedShopItems, (Strings{"寿司", ""}));

    ToolRun d = Dump(Path("ZP.dat"));
    ASSERT_EQ(d.code, 0) << d.err;
    auto expected = nlohmann::json::parse(json);
    // The one difference the round trip may make: a null list comes back as an empty array. The
    // other keys must match the input as it was given.
    expected["UnlockedPlayers"] = nlohmann::json::array();
    EXPECT_EQ(nlohmann::json::parse(d.out), expected);
}

TEST_F(SaveTool, FloatsSurviveTheTextForm) {
    // 0.1 and 1/3 have no exact binary form, 16777217 is 2^24 + 1 and rounds to 16777216 as a
    // float, and the rest are the largest and smallest magnitudes, negative zero and the
    // infinities.
    for (float f : {0.1f, 1.0f / 3.0f, 16777217.0f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), -0.0f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        GameData d;
        d.Coins = f;
        GameData back;
        std::string error;
        // Going through text matters: handing the JSON object straight over would skip the
        // printing and parsing of digits that can lose bits.
        auto text = GameDataToJson(d).dump();
        ASSERT_TRUE(GameDataFromJson(nlohmann::json::parse(text), back, &error)) << error;
        // Bits are compared because -0.0f == 0.0f is true, so a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(BitsHex(back.Coins), BitsHex(f)) << text;
    }
}

TEST_F(SaveTool, BadInputIsOneLineNonZeroAndWritesNothing) {
    // A record that is accepted as it stands. The cases built from it change one key each, so the
    // refusal can only come from that key.
    const std::string valid = GameDataToJson(GameData{}).dump();
    // Parses the valid text anew on each call, so changes do not pile up. Assigning to a key that
    // is absent adds it, which is how "Coin" becomes an unknown key beside a correct "Coins".
    auto with = [&](const char* key, nlohmann::json value) {
        auto j = nlohmann::json::parse(valid);
        j[key] = std::move(value);
        return j.dump();
    };
    auto without = [&](const char* key) {
        auto j = nlohmann::json::parse(valid);
        j.erase(key);
        return j.dump();
    };
    struct Case {
        const char* name;
        std::string json;
        const char* reason;
    };
    // The numbers sit just past their limits: 2147483648 is one more than a 32-bit integer holds,
    // 1e39 fits a double but not a float (about 3.4e38), and 1e400 does not fit a double. The
    // repeated key is written as raw text because a JSON object in memory keeps one value per key.
    std::vector<Case> cases = {
        {"not JSON", "{\"Level\": ", "bad JSON"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"missing key", without("Coins"), "missing key \"Coins\""},
        {"unknown key", with("Coin", 3), "unknown key \"Coin\""},
        {"text for a number", with("Level", "three"), "Level must be a whole number"},
        {"fraction", with("SpeedUp", 1.5), "SpeedUp must be a whole number"},
        {"too large", with("HighScore", 2147483648LL), "HighScore must be a whole number"},
        {"float out of range", with("Coins", 1e39), "Coins is out of range"},
        {"null number", with("Weight", nullptr), "Weight must be a number"},
        {"number for a string", with("LastActivatedItem", 5), "LastActivatedItem must be a string or null"},
        {"object for a list", with("UnlockedPlayers", nlohmann::json::object()),
         "UnlockedPlayers must be an array"},
        {"number in a list", with("UnlockedShopItems", nlohmann::json::array({"a", 5})),
         "UnlockedShopItems[1]"},
        // Found by the fuzzer: a number beyond the double range was an uncaught exception.
        {"top-level number beyond a double", "-77e727ghScre", "number -77e727 is out of range for a double"},
        {"number beyond a double", R"({"Coins": 1e400})", "Coins: number 1e400 is out of range"},
        {"key given twice", R"({"Level": 1, "Level": 2})", "Level: the key is given twice"},
        {"nested too deep", std::string(300, '[') + std::string(300, ']'), "nested deeper than 256 levels"},
    };
    // Any write, even one that stops halfway, would replace this text, so finding it unchanged
    // after each case shows that the input was checked before the file was touched.
    WriteFile(Path("ZP.dat"), "previous");
    for (const auto& c : cases) {
        ToolRun r = Write(Path("ZP.dat"), c.json);
        EXPECT_NE(r.code, 0) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_EQ(ReadFile(Path("ZP.dat")), "previous") << c.name;
    }
    // The folder "no" is never created, so valid input still fails, this time at the file and not
    // in the parser.
    ToolRun missingFolder = Write(Path("no/ZP.dat"), valid);
    EXPECT_NE(missingFolder.code, 0);
    EXPECT_NE(missingFolder.err.find("cannot write"), std::string::npos) << missingFolder.err;
}

// Only a regular file or a new name is written: whatever else stands at the name stays as it was.
TEST_F(SaveTool, WriteRefusesATargetThatIsNotARegularFile) {
    const std::string valid = GameDataToJson(GameData{}).dump();
    const fs::path outside = dir.path() / "outside.txt";
    // The link points here. A write that followed the link would change this file, which is why
    // its text is read again at the end.
    WriteFile(outside, "not a save");
    fs::create_symlink(outside, Path("link"));
    fs::create_directories(Path("folder"));
    // Opening a FIFO for writing normally waits for a reader, so a tool that opened the target
    // before looking at its type would hang here.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // A node like /dev/null, made here rather than touching the real one.
    const bool device = ::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"link", "it is a link"}, {"folder", "it is a folder"}, {"fifo", "it is a FIFO"}};
    // Making a device node usually needs extra privileges. Where mknod fails the case is left out
    // instead of failing the test.
    if (device) cases.push_back({"null", "it is a device"});
    for (const Case& c : cases) {
        // symlink_status looks at the link itself. Plain status would follow it and report a
        // regular file, hiding a link that had been replaced.
        const auto before = fs::symlink_status(Path(c.name)).type();
        ToolRun r = Write(Path(c.name), valid);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(Path(c.name)), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(fs::symlink_status(Path(c.name)).type(), before) << c.name;
    }
    EXPECT_EQ(ReadFile(outside), "not a save");
}

// What the game would refuse to read back is not written.
TEST_F(SaveTool, WriteRefusesARecordLargerThanTheGameReads) {
    auto j = GameDataToJson(GameData{});
    j["UnlockedShopItems"] = nlohmann::json::array();
    // Seventeen strings of 1 MiB each pass the 16 MiB limit by text alone. Each is made of a
    // different letter, 'a' to 'q', so no two are equal and sharing equal strings could not shrink
    // the record.
    for (int i = 0; i < 17; ++i) j["UnlockedShopItems"].push_back(std::string(1 << 20, 'a' + i));
    WriteFile(Path("ZP.dat"), "previous");
    ToolRun r = Write(Path("ZP.dat"), j.dump());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("larger than the 16 MiB a save file may hold"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("ZP.dat")), "previous");
}

TEST_F(SaveTool, DumpOfAnUnusableFileIsOneLineNonZero) {
    WriteFile(Path("damaged"), "\x00\x01\x02");
    // This must be refused for another reason than the damaged file: the message is about the
    // missing GameData.
    WriteFile(Path("string"), Bytes().u8(0).i32(1).i32(-1).i32(1).i32(0).u8(6).i32(1).str("x").u8(11).s);
    struct Case {
        std::string path;
        const char* reason;
    };
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // read without waiting for a writer
    for (const Case& c : {Case{Path("missing"), "cannot read"}, Case{Path("damaged"), "is damaged"},
                          Case{Path("fifo"), "not a regular file"}, Case{dir.str(), "it is a folder"},
                          Case{Path("string"), "holds no GameData"}}) {
        ToolRun r = Dump(c.path);
        EXPECT_NE(r.code, 0) << c.path;
        // A failed dump leaves standard output empty, so whoever reads it never takes part of a
        // record for a whole one.
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
