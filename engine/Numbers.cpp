/*
 * Turns doubles and text into range-checked numbers, reporting failure as a phrase instead of
 * throwing. Each converter works on a local value and writes its output argument only on success,
 * so a caller's default survives a bad input. ToInt narrows what ToInt64 has accepted, and error
 * phrases render the offending input through Text for doubles or Quote for text.
 */
#include "engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine::Numbers {
namespace {

// 2^63 as a double: every double below it (and at or above -2^63) converts to int64 exactly.
constexpr double kTwo63 = 9223372036854775808.0;

std::string Range(std::int64_t lo, std::int64_t hi) {
    return " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
}

}  // namespace

std::string Text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest form of a double takes at most 24 characters, so 64 is ample and the error code
    // needs no check. to_chars writes no terminator, hence the string built from a pointer pair.
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string ToInt64(double value, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (std::isnan(value)) return "NaN is not a whole number";
    // This has to come before the cast, which is undefined outside the int64 range. The upper
    // bound is exclusive because 2^63 is one more than the largest int64.
    if (std::isinf(value) || !(value >= -kTwo63 && value < kTwo63))
        return Text(value) + " is out of range" + Range(lo, hi);
    if (value != std::trunc(value)) return Text(value) + " is not a whole number";
    const auto whole = static_cast<std::int64_t>(value);
    if (whole < lo || whole > hi) return Text(value) + " is out of range" + Range(lo, hi);
    out = whole;
    return "";
}

std::string ToInt(double value, int& out, int lo, int hi) {
    std::int64_t whole = 0;
    std::string error = ToInt64(value, lo, hi, whole);
    // The cast loses nothing because lo and hi are ints and whole lies between them.
    if (error.empty()) out = static_cast<int>(whole);
    return error;
}

std::string ToFloat(double value, float& out, bool allowNonFinite) {
    if (!std::isfinite(value)) {
        if (!allowNonFinite) return Text(value) + " is not a finite number";
        out = static_cast<float>(value);
        return "";
    }
    // Halfway between the largest float and 2^128: anything at or beyond it rounds to infinity.
    const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    // Tested before the cast, while the value is still a double. The limit sits half a float step
    // above the largest float, so a value just over that float still rounds down to it and passes.
    if (!(std::fabs(value) < limit)) return Text(value) + " is out of range for a float";
    out = static_cast<float>(value);
    return "";
}

std::string CheckFinite(double value) {
    return std::isfinite(value) ? "" : Text(value) + " is not a finite number";
}

std::string ParseDouble(std::string_view text, double& out, bool allowNonFinite) {
    if (text.empty()) return "an empty text is not a number";
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A range error is let through here because from_chars has still consumed the whole number:
    // "1e400" goes on to the next step, while "1e400x" stops short of the end and is refused as
    // malformed.
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return Quote(text) + " is not a number";
    if (ec == std::errc::result_out_of_range) {
        // Out of range is either overflow (an error) or underflow (a value too close to zero to
        // hold, which becomes that tiny value or zero).
        std::string copy(text);
        // from_chars leaves value untouched on a range error, so strtod tells the two cases apart:
        // "1e400" becomes infinity and "1e-400" becomes 0. It needs the terminated copy, as a
        // string_view may have no terminator.
        value = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(value)) return Quote(text) + " is out of range for a double";
    }
    if (!allowNonFinite && !std::isfinite(value)) return Quote(text) + " is not a finite number";
    out = value;
    return "";
}

std::string ParseInt64(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range) || text.empty())
        return Quote(text) + " is not a whole number";
    // The error code must be tested as well as the bounds: after an overflow value is still 0,
    // which could lie within lo to hi.
    if (ec == std::errc::result_out_of_range || value < lo || value > hi)
        return Quote(text) + " is out of range" + Range(lo, hi);
    out = value;
    return "";
}

std::string ParseUInt64(std::string_view text, std::uint64_t hi, std::uint64_t& out) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const std::string range = " (0 to " + std::to_string(hi) + ")";
    // from_chars takes no minus sign for unsigned types, so "-1" would be called malformed.
    // Catching it first reports a range error instead.
    if (!text.empty() && text.front() == '-' && text.size() > 1 && text[1] >= '0' && text[1] <= '9')
        return Quote(text) + " is out of range" + range;
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range) || text.empty())
        return Quote(text) + " is not a whole number";
    if (ec == std::errc::result_out_of_range || value > hi) return Quote(text) + " is out of range" + range;
    out = value;
    return "";
}

std::string Quote(std::string_view text, size_t limit) {
    bool cut = text.size() > limit;
    if (cut) {
        // The limit counts input bytes, before escaping lengthens them. text[n] is the first byte
        // dropped, and it exists because the text is longer than the limit.
        size_t n = limit;
        // Do not split a UTF-8 sequence: back up to the start of the character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        text = text.substr(0, n);
    }
    std::string out = "\"";
    for (char c : text) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and pass the
        // control character test. As it is they are copied unchanged, which keeps UTF-8 readable.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += cut ? "\"..." : "\"";
    return out;
}

}  // namespace engine::Numbers
