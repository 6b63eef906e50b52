#pragma once
// Pieces of the theme text form: colour codes, HTML colour parsing, splitting, and the report of what
// a reading could not use.
//
// One theme is one line:  Name+Tag-#RRGGBBAA_Tag-#RRGGBBAA+#top_#horizon_#bottom
// All themes are those lines joined by "\n" (no line feed after the last one).
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Quorrin::LevelDesign {

namespace ThemeText {

// Eight upper-case hexadecimal digits, red, green, blue, alpha: each channel times 255 (a
// single-precision product), rounded to nearest with halves to even, clamped to 0 .. 255. NaN is 0.
std::string ColorCode(engine::Color color);

// "#" and 3, 4, 6 or 8 hexadecimal digits (either case), each channel read back as byte / 255;
// without alpha digits alpha is 1. False (and `out` untouched) for anything else.
bool ParseHtmlColor(std::string_view text, engine::Color& out);

// Splits at every `separator`, keeping empty pieces ("a++b" at "+" gives "a", "", "b").
std::vector<std::string_view> Split(std::string_view text, char separator);

}  // namespace ThemeText

// What a reading of theme text skipped, one sentence per problem, each naming its line (counted
// from 1) and entry. Reading never stops at a problem: whatever parses is used. A text of a
// million bad lines must not make a million sentences: of each kind of problem the first few are
// kept and the rest only counted.
class ThemeTextReport {
public:
    static constexpr size_t kKeptPerKind = 5;

    // The line that the next problems belong to; 0 for a reading of one theme on its own.
    int line = 0;
    // In the order found, at most kKeptPerKind of each kind.
    std::vector<std::string> problems;

    // `kind` groups problems that differ only in where they are (a fixed phrase of the caller).
    void Add(const std::string& what, std::string_view kind);
    bool empty() const { return problems.empty(); }
    // One line per kind, in the order first found: its first problem and, when there were more,
    // " (and 99999 more like it, the last on line 100002)".
    std::vector<std::string> Summary() const;

private:
    struct Kind {
        std::string kind;
        std::string first;
        size_t count = 0;
        int lastLine = 0;
    };
    std::vector<Kind> kinds_;
};

}  // namespace Quorrin::LevelDesign
