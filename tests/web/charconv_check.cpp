// Prints what std::to_chars and std::from_chars make of a table of numbers and texts. Built natively
// (the standard library's own) and for the browser (web/compat/LibcxxGaps.h filling libc++ 13's gaps),
// the two outputs must be the same: charconv.test.mjs compares them.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace {

// By name: the numbers behind std::errc differ between the two C libraries.
const char* Name(std::errc e) {
    // A value-initialised errc is the success value, so a call that worked prints "none"; a code
    // outside the three tested here prints "other" instead of a number.
    if (e == std::errc{}) return "none";
    if (e == std::errc::invalid_argument) return "invalid";
    if (e == std::errc::result_out_of_range) return "range";
    if (e == std::errc::value_too_large) return "too-large";
    return "other";
}

// With neither format nor precision, to_chars writes the fewest digits that read back to the same
// T, in fixed or scientific form, whichever is shorter: 100000.0f gives 1e+05 (five characters
// against six), while 1234567.0f stays 1234567. T matters, since 0.1f must print as 0.1 and not
// with the digits of its widened double.
template <class T>
void Shortest(T value) {
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from result.ptr, here and in
    // WithPrecision.
    std::printf("shortest %s %.*s\n", sizeof(T) == 4 ? "f" : "d", static_cast<int>(result.ptr - buffer),
                buffer);
}

void WithPrecision(double value, std::chars_format format, int precision) {
    // Ample for main's table: the longest text is 3.4e38f in fixed form with precision 150, which
    // takes 39 digits, a point and 150 decimals, 190 characters.
    static char buffer[2000];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    // The format is printed as its number, so the outputs agree only while both libraries number
    // chars_format alike.
    std::printf("precision %d %d %.*s\n", static_cast<int>(format), precision,
                static_cast<int>(result.ptr - buffer), buffer);
}

template <class T>
void Parse(const std::string& text) {
    // from_chars leaves the value alone when nothing matches, so a failed parse shows the bits of
    // -7: c01c000000000000 for double, c0e00000 for float.
    T value = T(-7);
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    // The bits tell -0 from 0 and expose a last-digit rounding difference. The used count shows
    // where parsing stopped: 3 for "1.5x", 1 for "1e", whose exponent has no digits, and 0 for
    // "+1" and " 1", which are invalid.
    std::printf("parse %s [%s] used %d error %s bits %llx\n", sizeof(T) == 4 ? "f" : "d", text.c_str(),
                static_cast<int>(result.ptr - text.data()), Name(result.ec),
                static_cast<unsigned long long>(std::bit_cast<Bits>(value)));
}

// 123456 needs six characters and gets three, so to_chars reports value_too_large with ptr at the
// buffer's end, a count of 3. The buffer's contents are unspecified then and are not printed.
void TooSmall() {
    char buffer[3];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, 123456.0);
    std::printf("too small %d %s\n", static_cast<int>(result.ptr - buffer), Name(result.ec));
}

}  // namespace

int main() {
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.1f,
                            12.3f,
                            1e-7f,
                            123456792.0f,
                            1e20f,
                            3.4e38f,
                            1e-45f,
                            16777216.0f,
                            0.3f,
                            1.5e-5f,
                            100000.0f,
                            1234567.0f,
                            -2.5f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float f : floats) Shortest(f);
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal itself becomes
    // 9007199254740992.
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              0.1,
                              12.3,
                              1e23,
                              1e-7,
                              123456789012345680.0,
                              5e-324,
                              1.7976931348623157e308,
                              9007199254740993.0,
                              0.30000000000000004,
                              1e21,
                              1e-5,
                              123.456,
                              1e15,
                              1e16,
                              1e17};
    for (double d : doubles) Shortest(d);
    // 2.5 with precision 0 is an exact tie.
    for (double d : {0.1, 2.5, 1234.5678, 1e-10, static_cast<double>(3.4e38f)})
        for (auto format :
             {std::chars_format::fixed, std::chars_format::scientific, std::chars_format::general})
            for (int precision : {0, 3, 17, 150}) WithPrecision(d, format, precision);
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "12.3",
                           "0.1",
                           "1e5",
                           "1E-5",
                           "-2.5e+3",
                           ".5",
                           "5.",
                           "1e",
                           "1e+",
                           "+1",
                           " 1",
                           "abc",
                           "",
                           "-",
                           "1.5x",
                           "inf",
                           "-INF",
                           "infinity",
                           "nan",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "0x10",
                           "123456789012345678901234567890",
                           "3.4028235e38",
                           "1.0000001"};
    // Both types read each text because results differ by width: "1.0000001" rounds to different
    // values in each.
    for (const char* t : texts) {
        Parse<double>(t);
        Parse<float>(t);
    }
    TooSmall();
    return 0;
}
