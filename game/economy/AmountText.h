#pragma once
// The texts of amounts shown to the player: money, weight, upgrade values and prices, shop prices.
// Every form first reduces the single-precision value to 7 significant digits (halves away from
// zero, taken from the value's exact decimal expansion), never groups digits, and uses the decimal
// separator of the player's locale: the one set by UseEnvironmentLocale or UseSeparator, else that of
// the process's current locale (LC_NUMERIC). A value that rounds to zero carries no minus sign. NaN
// and the infinities show as "NaN", "Infinity" and "-Infinity".
#include <string>
#include <string_view>

namespace AmountText {

// Pattern "0.##" (money and weight; the caller appends "$" or "KG"): at least one integer digit, at
// most two decimals, trailing zeros and a bare separator dropped, never an exponent.
// 12.5 -> "12.5", 0.25 -> "0.25", 2 -> "2", 0 -> "0", 12345678.9 -> "12345680".
std::string UpToTwoDecimals(float value);

// Pattern "#.#" (upgrade values and prices, pop-ups): at most one decimal, no integer digit when the
// integer part is zero, and no digits at all for a value that rounds to zero.
// 2 -> "2", 0.5 -> ".5", 0.25 -> ".3", -0.5 -> "-.5", 0 -> "", 0.04 -> "".
std::string UpToOneDecimal(float value);

// The general form (shop prices): all 7 significant digits as needed, trailing zeros dropped; written
// as mantissa, "E", sign and at least two exponent digits when the decimal exponent is 7 or more or
// below -4. 250 -> "250", 1E+07 -> "1E+07", 12345678.9 -> "1.234568E+07", 0.0001 -> "0.0001",
// 0.00001 -> "1E-05".
std::string General(float value);

// The value's 7 significant digits and decimal point as "DIGITSeN" (0.d1d2... x 10^N), found from its
// exact expansion the quick way or, with `byConversion`, through the C library; both must agree.
std::string ReducedDigits(float value, bool byConversion = false);

// The player's numeric locale, taken once at start. The process's own locale stays "C", so the
// readers of files, flags and scripts keep reading "1.5" whatever the player's language.
//
// From the environment, as setlocale(LC_NUMERIC, "") reads it (LC_ALL, then LC_NUMERIC, then
// LANG): the installed locale's separator, or, where it is not installed or the C library has no
// locale data (the browser, whose LANG is the browser's language), the separator of its language
// (see SeparatorOfLanguage).
void UseEnvironmentLocale();
// A fixed separator; empty goes back to the process's current locale.
void UseSeparator(std::string separator);
// The decimal separator numbers use in a language, named as a locale ("de_DE.UTF-8") or a browser
// language ("pt-BR"): "," for the languages that write a decimal comma (German, French, Russian,
// Brazilian Portuguese...), "." otherwise (English, Chinese, Swiss German, Mexican Spanish, "C"...).
std::string SeparatorOfLanguage(std::string_view language);

}  // namespace AmountText
