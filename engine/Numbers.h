#pragma once
// Checked numbers for everything read from outside the program (scene and data asset files, the
// preferences file, `save write` JSON, the command line, scripts). Converting a double that does
// not fit the target type is undefined behaviour in C++, so every such value goes through these
// helpers first. Each returns "" when the value fits and otherwise a short phrase for an error line
// ("3.7 is not a whole number", "1e+300 is out of range (-2147483648 to 2147483647)"); the caller
// puts the file and field in front of it.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace engine::Numbers {

// The shortest text that reads back as the same double ("1e+300", "3.7", "nan").
std::string Text(double value);

// A whole number from lo to hi. Integral doubles (4.0) are accepted, fractions and non-finite
// values are not.
std::string ToInt64(double value, std::int64_t lo, std::int64_t hi, std::int64_t& out);
std::string ToInt(double value, int& out, int lo = std::numeric_limits<int>::min(),
                  int hi = std::numeric_limits<int>::max());

// A float: the value must round to a finite float. NaN and the infinities pass only when
// `allowNonFinite` says so (the save record can hold them; designer fields cannot).
std::string ToFloat(double value, float& out, bool allowNonFinite = false);

// A double that is a real number (not NaN, not an infinity).
std::string CheckFinite(double value);

// Text that is one number and nothing else (no spaces, no "0x", no trailing letters), in the C
// locale. Overflow (1e400) is an error; so are NaN and the infinities unless allowed.
std::string ParseDouble(std::string_view text, double& out, bool allowNonFinite = false);
// Text that is one whole number in decimal from lo to hi ("-1" for an unsigned range is refused,
// never wrapped).
std::string ParseInt64(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out);
std::string ParseUInt64(std::string_view text, std::uint64_t hi, std::uint64_t& out);

// Outside text for an error line: at most `limit` bytes, control characters and quotes escaped,
// in double quotes.
std::string Quote(std::string_view text, size_t limit = 64);

}  // namespace engine::Numbers
