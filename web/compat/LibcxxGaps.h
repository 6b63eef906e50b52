/*
 * Adds bit_cast and thin float and double overloads of to_chars and from_chars to namespace std,
 * and only for Emscripten with a libc++ older than 14; elsewhere it just includes two headers.
 * These come before the #if because they define _LIBCPP_VERSION. The overloads forward to helpers
 * in munch_charconv, which let the C library do the number conversion and add the standard's
 * choices of form, bounds and errors. Writers build their text in a local buffer and pass it
 * through Copy, the one place that checks the caller's range. The reader finds the end of the
 * number itself before handing that part to strtof or strtod.
 */
#pragma once
// What the browser build's libc++ (13) lacks of C++20 and the shared code uses: std::bit_cast and
// the floating-point std::to_chars and std::from_chars (it has only the integer ones). Forced into
// every translation unit of that build (cmake/Web.cmake), so shared code stays written against the
// standard. The results are the standard's: shortest round-trip
// form choosing fixed or scientific by length (fixed on a tie, whole numbers printed exactly), the
// printf forms for a given precision, and from_chars' grammar (no leading space or '+', no "0x").
#include <charconv>
#include <version>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

// The builtin also works in constant expressions, where a memcpy would not.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

namespace munch_charconv {

// Writes all n characters or none: when they don't fit, the caller's range is left untouched and
// ptr is last. No terminating zero is added.
inline to_chars_result Copy(char* first, char* last, const char* text, size_t n) {
    if (static_cast<size_t>(last - first) < n) return {last, errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, errc{}};
}

inline to_chars_result Printf(char* first, char* last, const char* format, int precision, double value) {
    // Exact expansions of a double need up to about 770 characters.
    std::string buffer(800 + static_cast<size_t>(precision > 0 ? precision : 0), '\0');
    int n = std::snprintf(buffer.data(), buffer.size(), format, precision, value);
    if (n < 0) return {last, errc::value_too_large};
    return Copy(first, last, buffer.data(), static_cast<size_t>(n));
}

// Reads at T's own width, which the round-trip test in Shortest relies on: "1e-01" read as a
// double differs from 0.1f, but read as a float it is equal.
template <class T>
T Parse(const char* text);
template <>
inline float Parse<float>(const char* text) {
    return std::strtof(text, nullptr);
}
template <>
inline double Parse<double>(const char* text) {
    return std::strtod(text, nullptr);
}

template <class T>
to_chars_result Shortest(char* first, char* last, T value) {
    // NaN and infinity must leave here: their printf text has no 'e' for the strchr below to find,
    // and a NaN never equals what is read back.
    if (std::isnan(value))
        return Copy(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    if (std::isinf(value)) return Copy(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    // The fewest significant digits that read back as the same value.
    char sci[64];
    // 9 and 17 significant digits are enough to identify any float or double, so the loop ends on
    // a match at the latest there.
    const int maxDigits = sizeof(T) == 4 ? 9 : 17;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        // %e prints one digit before the point, hence digits - 1.
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (Parse<T>(sci) == value) break;
    }
    // Taken from the text rather than by comparing with zero, so that -0.0 keeps its sign.
    const bool negative = sci[0] == '-';
    const char* mantissa = sci + (negative ? 1 : 0);
    const char* e = std::strchr(mantissa, 'e');
    std::string digits;
    for (const char* p = mantissa; p != e; ++p)
        if (*p != '.') digits.push_back(*p);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(e + 1);
    const int n = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    scientific += exp;

    std::string fixed;
    // True when no digit falls after the point. 2^63 has the shortest digits 9223372036854776 and
    // exponent 18, yet must print as 9223372036854775808.
    if (exponent >= n - 1) {
        // A whole number: "as if by printf", so every digit of the value, not zeros after the
        // shortest digits.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        // 1234.5 has digits 12345 and exponent 3, so the point goes after four digits.
        fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<size_t>(exponent + 1));
    } else {
        // 0.001 has exponent -3, so two zeros go between the point and the digit 1.
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    // The length of the shortest whole number form counts its integer digits alone.
    const size_t fixedLength = exponent >= n - 1 ? static_cast<size_t>(exponent + 1) : fixed.size();
    std::string out = negative ? "-" : "";
    // 0.001 and 1e-03 are both five characters, so fixed wins; 100000 takes six against five and
    // becomes 1e+05. The sign is left out of both lengths, so it can't sway the choice.
    out += fixedLength <= scientific.size() ? fixed : scientific;
    return Copy(first, last, out.data(), out.size());
}

// Leaves value unchanged on any error. Text with no number gives back first, while a number out of
// range gives back its end, so the caller can skip it.
template <class T>
from_chars_result FromChars(const char* first, const char* last, T& value, chars_format fmt) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so word must be given in
    // lower case.
    auto ieq = [&](const char* word) {
        size_t n = std::strlen(word);
        if (static_cast<size_t>(last - p) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != word[i]) return false;
        return true;
    };
    const char* end = nullptr;
    if (ieq("inf")) {
        end = p + (ieq("infinity") ? 8 : 3);
    } else if (ieq("nan")) {
        end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            // Without the closing bracket only "nan" is consumed.
            if (q != last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        size_t digits = 0;
        while (q != last && *q >= '0' && *q <= '9') ++q, ++digits;
        if (q != last && *q == '.') {
            ++q;
            while (q != last && *q >= '0' && *q <= '9') ++q, ++digits;
        }
        // Digits on either side of the point count, so "5." and ".5" pass while "." and "-" fail.
        if (digits == 0) return {first, errc::invalid_argument};
        const bool allowExponent = (fmt & chars_format::scientific) == chars_format::scientific;
        const bool needExponent = fmt == chars_format::scientific;
        bool hasExponent = false;
        if (allowExponent && q != last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r != last && (*r == '+' || *r == '-')) ++r;
            // An 'e' without digits after it isn't part of the number: "1e+" reads as 1 and ends
            // at the 'e', unless the format demands an exponent.
            if (r != last && *r >= '0' && *r <= '9') {
                while (r != last && *r >= '0' && *r <= '9') ++r;
                q = r;
                hasExponent = true;
            }
        }
        if (needExponent && !hasExponent) return {first, errc::invalid_argument};
        end = q;
    }
    // The copy supplies the terminating zero that the caller's range may lack, and stops strtod
    // from reading past the accepted end, as with "1e5" in fixed format.
    const std::string text(first, end);
    // The C library sets errno on failure but doesn't clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    const T parsed = Parse<T>(text.c_str());
    // ERANGE may also accompany a tiny but nonzero result, which is accepted. A literal "inf"
    // doesn't set it and passes too.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}

inline to_chars_result WithPrecision(char* first, char* last, double value, chars_format fmt, int precision) {
    // As in printf, a negative precision counts as none given, which means 6 for %f, %e and %g.
    if (precision < 0) precision = 6;
    switch (fmt) {
        case chars_format::fixed:
            return Printf(first, last, "%.*f", precision, value);
        case chars_format::scientific:
            return Printf(first, last, "%.*e", precision, value);
        case chars_format::hex:
            return Printf(first, last, "%.*a", precision, value);
        default:
            return Printf(first, last, "%.*g", precision, value);
    }
}

}  // namespace munch_charconv

inline to_chars_result to_chars(char* first, char* last, float value) {
    return munch_charconv::Shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return munch_charconv::Shortest(first, last, value);
}
// Widening a float to double is exact, so the digits printed are those of the float itself.
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
    return munch_charconv::WithPrecision(first, last, static_cast<double>(value), fmt, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return munch_charconv::WithPrecision(first, last, value, fmt, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return munch_charconv::FromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return munch_charconv::FromChars(first, last, value, fmt);
}

}  // namespace std
#endif
