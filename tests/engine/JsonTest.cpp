// Reading JSON: every document reads as the library reads it, value and kind alike, whichever way
// the reader takes through it; what is refused is refused with the library's own message.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/Json.h"

namespace {

using nlohmann::json;

// The same values of the same kinds (the library's == takes 1 and 1u for equal).
::testing::AssertionResult SameDocument(const json& a, const json& b) {
    // Under == -0.0 and 0.0 are equal although their sign bits differ, so floating values are also
    // compared bit by bit. Without this, a reader that lost the sign of "-0.0" would pass.
    const bool sameBits = !a.is_number_float() || std::bit_cast<uint64_t>(a.get<double>()) ==
                                                      std::bit_cast<uint64_t>(b.get<double>());
    if (a.type() != b.type() || a != b || !sameBits)
        return ::testing::AssertionFailure()
               << a.dump() << " (" << a.type_name() << ") vs " << b.dump() << " (" << b.type_name() << ")";
    // The == above already looks through the whole tree, but loosely: a nested 1 against 1u, or
    // 0.0 against -0.0, shows up only when each value is visited in turn. Both sides have the same
    // size here, since unequal ones have returned, so testing x for the end is enough for y too.
    if (a.is_structured()) {
        auto x = a.begin();
        for (auto y = b.begin(); x != a.end(); ++x, ++y) {
            if (a.is_object() && x.key() != y.key()) return ::testing::AssertionFailure() << x.key();
            if (auto r = SameDocument(*x, *y); !r) return r;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(JsonTest, EveryDocumentReadsAsTheLibraryReadsIt) {
    // 18446744073709551615 is 2^64-1 and -9223372036854775808 is -2^63, so the neighbour of each
    // fits no 64-bit integer. 5e-324 stands for the smallest positive double, and 1e-400 lies
    // below it and reads as zero instead of being refused. The 200 nested arrays stay under the
    // limit of 256 levels that the refusal test below goes past.
    const std::string documents[] = {
        R"({"name":"Ball","n":[0,-0,7,-7,0.5,-0.0,1e5,1E-5,2.5e+3,-1.25E2]})",
        " \t\r\n{ \"a\" : [ ] , \"b\" : { } , \"c\" : [ true , false , null ] } \n",
        // The integers at the edges of their kinds, and past them (doubles then).
        "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
        "[9223372036854775807, 9223372036854775808, 123456789012345678901234567890]",
        "[5e-324, 1.7976931348623157e308, 0.1, 0.30000000000000004, 1e-400, 123.456e-7]",
        // Escapes, other than plain ASCII, control-free text and a byte order mark.
        R"(["tab\there","quote \" and \\ and \/","\u00e9\u20ac\ud83d\ude00","caf)"
        "\xC3\xA9"
        R"(", "\u007f"])",
        "\xEF\xBB\xBF{\"bom\":1}",
        std::string(200, '[') + "1" + std::string(200, ']'),
        "\"just a string\"",
        "42",
        "[\"\", {\"\": \"\"}]",
    };
    for (const std::string& text : documents) {
        json ours;
        std::string error;
        ASSERT_TRUE(engine::Json::Parse(text, ours, error)) << text << ": " << error;
        EXPECT_TRUE(SameDocument(ours, json::parse(text))) << text;
    }
    // And every file the game ships.
    const std::filesystem::path assets = std::filesystem::path(MUNCH_TEST_FIXTURES) / "../assets";
    // Counted because a folder without any .json file would otherwise pass with nothing compared.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
        if (entry.path().extension() != ".json") continue;
        // Binary mode keeps the bytes as they are on disk; text mode may translate line ends on
        // some platforms.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        json ours;
        std::string error;
        ASSERT_TRUE(engine::Json::Parse(text.str(), ours, error)) << entry.path() << ": " << error;
        EXPECT_TRUE(SameDocument(ours, json::parse(text.str()))) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0) << "no assets under " << assets;
}

// Decimals of every shape, to the bit: short and long, with and without a point and an exponent,
// near the edges of the exact shortcut (2^53, 10^22) and past them.
TEST(JsonTest, EveryDecimalReadsToTheLibrarysDouble) {
    // The start value is fixed and the standard prescribes this generator's sequence, so a failing
    // number comes up again on the next run.
    std::mt19937_64 random(20261225);
    // Leading zeros can come out of this, so it is used only after a first digit from 1 to 9 or
    // after the point, where JSON allows them.
    auto digits = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>('0' + random() % 10);
        return out;
    };
    // 9007199254740992 is 2^53. The number after it has no double of its own and lies halfway
    // between two, so it tests the rounding of ties. 1e22 is the largest power of ten that a
    // double holds exactly; 1e23 must be rounded.
    std::string text =
        "[9007199254740992.0, 9007199254740993.0, 1e22, 1e23, 1.5e-22, 1.5e-23, 4.35, 0.000001]";
    // Twenty rounds of 500 put 10,000 more decimals into the one array. Taking the bracket off and
    // putting it back leaves the text valid JSON after each round.
    for (int chunk = 0; chunk < 20; ++chunk) {
        text.pop_back();  // the closing bracket
        for (int i = 0; i < 500; ++i) {
            text += ',';
            if (random() % 3 == 0) text += '-';
            // The number of digits before the point, where 0 stands for a single '0' because JSON
            // forbids leading zeros. With 3, a first digit of 4 and then "07" give 407.
            const int whole = static_cast<int>(random() % 10);
            if (whole == 0) {
                text += '0';
            } else {
                text += static_cast<char>('1' + random() % 9);
                text += digits(whole - 1);
            }
            text += '.';
            text += digits(1 + static_cast<int>(random() % 18));
            // About half of the numbers get an exponent, from -29 to 29.
            if (random() % 2) {
                text += random() % 2 ? "e" : "E-";
                text += std::to_string(random() % 30);
            }
        }
        text += "]";
    }
    json ours;
    std::string error;
    ASSERT_TRUE(engine::Json::Parse(text, ours, error)) << error;
    EXPECT_TRUE(SameDocument(ours, json::parse(text)));
}

TEST(JsonTest, WhatIsRefusedIsRefusedWithTheLibrarysMessage) {
    // Columns count from 1 and point at the character where reading stopped: in "[1,]" the bracket
    // is the fourth. In {"a":01} the 0 is a complete number, so the 1 in column 7 is the surprise.
    // The last three cases are well-formed JSON, refused for range, a repeated key and depth.
    const struct {
        std::string text, error;
    } cases[] = {
        {"[1,]",
         "line 1, column 4: syntax error while parsing value - unexpected ']'; expected '[', '{', or a "
         "literal"},
        {"{\"a\":01}",
         "line 1, column 7: syntax error while parsing object - unexpected number literal; "
         "expected '}'"},
        {"[1.]",
         "line 1, column 4: syntax error while parsing value - invalid number; expected digit after "
         "'.'; last read: '1.]'"},
        {"[tru]", "line 1, column 5: syntax error while parsing value - invalid literal; last read: '[tru]'"},
        {"{\"a\":1} x",
         "line 1, column 9: syntax error while parsing value - invalid literal; last read: "
         "'1} x'; expected end of input"},
        {"[\"a\tb\"]",
         "line 1, column 4: syntax error while parsing value - invalid string: control character "
         "U+0009 (HT) must be escaped to \\u0009 or \\t; last read: '\"a<U+0009>'"},
        {"",
         "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
         "or a literal"},
        {"{\"Coins\": 1e400}", "Coins: number 1e400 is out of range for a double"},
        {"{\"a\": 1, \"a\": 2}", "a: the key is given twice"},
        {std::string(300, '[') + std::string(300, ']'), "nested deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        json doc;
        std::string error;
        EXPECT_FALSE(engine::Json::Parse(c.text, doc, error)) << c.text;
        const std::string expected =
            c.error.starts_with("line ") ? "not valid JSON: " + c.error : c.error;  // refusals name no place
        // A search, not an equality, so the message may carry more text around the expected part.
        EXPECT_NE(error.find(expected), std::string::npos) << c.text << "\n  got: " << error;
    }
}

}  // namespace
