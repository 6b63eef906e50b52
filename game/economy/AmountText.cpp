#include "game/economy/AmountText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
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

// The finite value reduced to 7 significant digits.
Decimal Reduce(float value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0.0f) return d;
    // A float's exact decimal expansion has at most 112 significant digits; ask for more so the
    // digits are exact and the rounding below sees the true remainder.
    char buffer[200];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                                      std::chars_format::scientific, 150);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.') d.digits.push_back(c);
    }
    d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    KeepDigits(d, SignificantDigits);
    StripTrailingZeros(d);
    return d;
}

std::string DecimalSeparator() {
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

}  // namespace

std::string UpToTwoDecimals(float value) {
    return WithDecimals(value, 2, true);
}

std::string UpToOneDecimal(float value) {
    return WithDecimals(value, 1, false);
}

std::string General(float value) {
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

}  // namespace AmountText
