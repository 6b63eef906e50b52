#include "game/economy/AmountText.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace AmountText {

namespace {

constexpr int SignificantDigits = 7;

// A decimal value 0.d1d2d3... x 10^point, with no leading or trailing zero digits; no digits is zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

void StripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit after them.
void KeepDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    StripTrailingZeros(d);
}

// The exact decimal digits of a finite non-zero magnitude, through the C library's conversion.
void ExactDigitsByConversion(float magnitude, Decimal& d) {
    // A float's exact decimal expansion has at most 112 significant digits; ask for more so the
    // digits are exact and the rounding below sees the true remainder.
    char buffer[200];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(magnitude),
                                      std::chars_format::scientific, 150);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.') d.digits.push_back(c);
    }
    d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
}

// The same digits by integer arithmetic, for the magnitudes whose exact value m x 2^e fits 128 bits
// as an integer (e >= 0) or as m x 5^-e over 10^-e: every amount the game shows. False for the rest.
__extension__ typedef unsigned __int128 Wide;  // GCC's and Clang's, on every target we build

// 5^k for k = 0..44, the largest power a float's fraction needs (5^44 < 2^103).
constexpr auto kPowersOfFive = [] {
    struct Table {
        Wide p[45];
    } t{};
    t.p[0] = 1;
    for (int k = 1; k < 45; ++k) t.p[k] = t.p[k - 1] * 5;
    return t;
}();

// Writes v's decimal digits backwards from `end` (at least `width` of them, zero-padded); returns
// the new start.
char* DigitsBackwards(uint64_t v, char* end, int width) {
    while (v != 0 || width > 0) {
        *--end = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
        --width;
    }
    return end;
}

bool ExactDigitsByIntegers(float magnitude, Decimal& d) {
    const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
    const int biased = static_cast<int>(bits >> 23);
    Wide n = bits & 0x7fffffu;
    int exponent = -149;  // subnormal
    if (biased != 0) {
        n |= 0x800000u;
        exponent = biased - 150;
    }
    int scale = 0;  // the value is n / 10^scale
    if (exponent >= 0) {
        if (exponent > 103) return false;
        n <<= exponent;
    } else {
        if (-exponent > 44) return false;
        n *= kPowersOfFive.p[-exponent];
        scale = -exponent;
    }
    // In 19-digit pieces, so that all but the (at most two) wide divisions are 64-bit ones.
    constexpr uint64_t kPiece = 10000000000000000000ull;
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* at = end;
    while (n >= kPiece) {
        at = DigitsBackwards(static_cast<uint64_t>(n % kPiece), at, 19);
        n /= kPiece;
    }
    at = DigitsBackwards(static_cast<uint64_t>(n), at, 0);
    const int count = static_cast<int>(end - at);
    d.digits.assign(at, end);
    d.point = count - scale;
    return true;
}

// The finite value reduced to 7 significant digits.
Decimal Reduce(float value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0.0f) return d;
    const float magnitude = std::fabs(value);
    if (!ExactDigitsByIntegers(magnitude, d)) ExactDigitsByConversion(magnitude, d);
    StripTrailingZeros(d);
    KeepDigits(d, SignificantDigits);
    StripTrailingZeros(d);
    return d;
}

}  // namespace

std::string ReducedDigits(float value, bool byConversion) {
    Decimal d;
    if (std::isfinite(value) && value != 0.0f) {
        if (!byConversion) {
            d = Reduce(value);
        } else {
            ExactDigitsByConversion(std::fabs(value), d);
            StripTrailingZeros(d);
            KeepDigits(d, SignificantDigits);
            StripTrailingZeros(d);
        }
    }
    return d.digits + "e" + std::to_string(d.point);
}

namespace {

// The player's separator once set; empty: the process's locale decides.
std::string& ChosenSeparator() {
    static std::string separator;
    return separator;
}

std::string DecimalSeparator() {
    if (!ChosenSeparator().empty()) return ChosenSeparator();
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        *conventions->decimal_point == '\0') {
        return ".";
    }
    return conventions->decimal_point;
}

// Plain positional digits; `integerDigit` forces a "0" before the separator when the integer part is zero.
std::string Positional(const Decimal& d, bool integerDigit) {
    std::string text;
    if (d.negative && !d.digits.empty()) text += '-';
    const int size = static_cast<int>(d.digits.size());
    if (d.point > 0) {
        text.append(d.digits, 0, static_cast<size_t>(std::min(d.point, size)));
        if (d.point > size) text.append(static_cast<size_t>(d.point - size), '0');
    } else if (integerDigit) {
        text += '0';
    }
    if (size > d.point) {
        text += DecimalSeparator();
        if (d.point < 0) text.append(static_cast<size_t>(-d.point), '0');
        text.append(d.digits, static_cast<size_t>(std::max(d.point, 0)), std::string::npos);
    }
    return text;
}

bool NotFinite(float value, std::string& text) {
    if (std::isnan(value)) {
        text = "NaN";
        return true;
    }
    if (std::isinf(value)) {
        text = value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

std::string WithDecimals(float value, int decimals, bool integerDigit) {
    std::string special;
    if (NotFinite(value, special)) return special;
    Decimal d = Reduce(value);
    KeepDigits(d, d.point + decimals);
    return Positional(d, integerDigit);
}

// Languages whose numbers take a decimal comma, and the regions of those (or of others) that differ.
constexpr std::string_view kCommaLanguages[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr", "fy",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lb", "lt", "lv", "mk", "nb", "nl", "nn",
    "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tk", "tr", "uk", "uz", "vi"};
constexpr std::string_view kPointRegions[] = {"de_CH", "de_LI", "it_CH", "es_MX", "es_US", "es_419", "es_DO",
                                              "es_GT", "es_HN", "es_NI", "es_PA", "es_PE", "es_PR",  "es_SV"};
constexpr std::string_view kCommaRegions[] = {"en_ZA"};

template <size_t N>
bool Listed(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

}  // namespace

void UseSeparator(std::string separator) {
    ChosenSeparator() = std::move(separator);
}

std::string SeparatorOfLanguage(std::string_view language) {
    // "pt-BR", "pt_BR.UTF-8", "sr_RS@latin": language and region, the rest dropped.
    language = language.substr(0, std::min(language.find('.'), language.find('@')));
    std::string lang, region;
    size_t i = 0;
    for (; i < language.size() && std::isalpha(static_cast<unsigned char>(language[i])); ++i)
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(language[i])));
    if (i < language.size() && (language[i] == '-' || language[i] == '_')) {
        for (++i; i < language.size() && std::isalnum(static_cast<unsigned char>(language[i])); ++i)
            region += static_cast<char>(std::toupper(static_cast<unsigned char>(language[i])));
    }
    const std::string both = lang + "_" + region;
    if (Listed(kPointRegions, both)) return ".";
    if (Listed(kCommaRegions, both)) return ",";
    return Listed(kCommaLanguages, lang) ? "," : ".";
}

void UseEnvironmentLocale() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
#ifndef __EMSCRIPTEN__
    // The installed locale knows best; the browser's C library has no locale data to ask.
    if (locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, locale);
        std::string separator = radix && *radix ? radix : ".";
        freelocale(locale);
        UseSeparator(std::move(separator));
        return;
    }
#endif
    UseSeparator(SeparatorOfLanguage(name.empty() ? "C" : name));
}

namespace {

// The last text of one form, for the value's bits and the separator it was written with: the same
// price or pop-up amount is asked for at every credit. One per thread, as worlds step on many.
struct LastText {
    uint32_t bits = 0;
    bool valid = false;
    std::string separator, text;
};

template <class Write>
std::string Remembered(LastText& last, float value, Write write) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    std::string separator = DecimalSeparator();
    if (last.valid && last.bits == bits && last.separator == separator) return last.text;
    last.text = write(value);
    last.bits = bits;
    last.separator = std::move(separator);
    last.valid = true;
    return last.text;
}

std::string WrittenGeneral(float value);

}  // namespace

std::string UpToTwoDecimals(float value) {
    thread_local LastText last;
    return Remembered(last, value, [](float v) { return WithDecimals(v, 2, true); });
}

std::string UpToOneDecimal(float value) {
    thread_local LastText last;
    return Remembered(last, value, [](float v) { return WithDecimals(v, 1, false); });
}

std::string General(float value) {
    thread_local LastText last;
    return Remembered(last, value, WrittenGeneral);
}

namespace {

std::string WrittenGeneral(float value) {
    std::string special;
    if (NotFinite(value, special)) return special;
    const Decimal d = Reduce(value);
    if (d.digits.empty()) return "0";
    const int exponent = d.point - 1;
    if (exponent > -5 && exponent < SignificantDigits) return Positional(d, true);

    std::string text = d.negative ? "-" : "";
    text += d.digits[0];
    if (d.digits.size() > 1) {
        text += DecimalSeparator();
        text.append(d.digits, 1, std::string::npos);
    }
    text += exponent < 0 ? "E-" : "E+";
    const std::string magnitude = std::to_string(std::abs(exponent));
    if (magnitude.size() < 2) text += '0';
    text += magnitude;
    return text;
}

}  // namespace

}  // namespace AmountText
