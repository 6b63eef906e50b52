/*
 * Checks the number conversions at the values where they start to refuse. Each returns an error
 * text that is empty on success and puts the result in its last required argument; the tests
 * preset some targets to see that a refusal leaves them unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Numbers.h"

using namespace engine;

TEST(Numbers, TextToDoubleTakesOneWholeNumberOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {"-0", true, -0.0},   {"1e-400", true, 0.0}, {"1e308", true, 1e308},
        {"1e400", false, 0}, {"-1e400", false, 0}, {"nan", false, 0},     {"inf", false, 0},
        {"", false, 0},      {" 1", false, 0},     {"1 ", false, 0},      {"+1", false, 0},
        {"0x10", false, 0},  {"1.5s", false, 0},   {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case has the value -7, so any write to the target shows. Too small a number, 1e-400,
        // is accepted as zero, while too large a one is refused.
        double out = -7;
        std::string error = Numbers::ParseDouble(c.text, out);
        EXPECT_EQ(error.empty(), c.ok) << error;
        EXPECT_EQ(out, c.ok ? c.value : -7) << "a refused number leaves the target alone";
    }
    double nan = 0;
    EXPECT_TRUE(Numbers::ParseDouble("nan", nan, true).empty()) << "where the field can hold it";
    EXPECT_TRUE(std::isnan(nan));
}

TEST(Numbers, WholeNumbersAndFloatsAtTheirEdges) {
    std::int64_t i = 0;
    EXPECT_TRUE(Numbers::ToInt64(-9223372036854775808.0, INT64_MIN, INT64_MAX, i).empty());
    EXPECT_EQ(i, INT64_MIN);
    // INT64_MAX has no double of its own and rounds up to 2^63, so a simple comparison with it as
    // a double would let this value through.
    EXPECT_FALSE(Numbers::ToInt64(9223372036854775808.0, INT64_MIN, INT64_MAX, i).empty()) << "2^63";
    int n = 5;
    EXPECT_EQ(Numbers::ToInt(2147483648.0, n), "2147483648 is out of range (-2147483648 to 2147483647)");
    EXPECT_EQ(Numbers::ToInt(-0.5, n), "-0.5 is not a whole number");
    EXPECT_EQ(Numbers::ToInt(std::nan(""), n), "NaN is not a whole number");
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(Numbers::ToInt(-2147483648.0, n).empty());
    EXPECT_EQ(n, INT32_MIN);

    float f = 0;
    // The largest float is 2^128 - 2^104 and the next step would be 2^128; this is the middle.
    // Anything below rounds down to the largest float, and the tie itself rounds to infinity.
    const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    EXPECT_TRUE(Numbers::ToFloat(std::nextafter(halfway, 0.0), f).empty());
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    EXPECT_FALSE(Numbers::ToFloat(halfway, f).empty()) << "rounds to infinity";
    EXPECT_FALSE(Numbers::ToFloat(-std::numeric_limits<double>::infinity(), f).empty());
    // The extra argument admits infinity where the target may hold it.
    EXPECT_TRUE(Numbers::ToFloat(-std::numeric_limits<double>::infinity(), f, true).empty());

    std::uint64_t u = 0;
    EXPECT_TRUE(Numbers::ParseUInt64("18446744073709551615", UINT64_MAX, u).empty());
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_FALSE(Numbers::ParseUInt64("-0", UINT64_MAX, u).empty()) << "a minus sign is never wrapped";
    EXPECT_FALSE(Numbers::ParseUInt64("18446744073709551616", UINT64_MAX, u).empty());
}

TEST(Numbers, QuotedOutsideTextIsShortAndEscaped) {
    EXPECT_EQ(Numbers::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(Numbers::Quote("\x1b[2J\n"), "\"\\x1b[2J\\n\"");
    // 64 characters of text are kept by default; the other 5 are two quotes and three dots.
    EXPECT_EQ(Numbers::Quote(std::string(10'000'000, 'x')).size(), 64u + 5u);
    // Each letter takes two bytes, so a limit of 3 falls inside the second one and only the first
    // is kept.
    EXPECT_EQ(Numbers::Quote("\xc3\xa9\xc3\xa9", 3), "\"\xc3\xa9\"...") << "not cut inside a character";
}
