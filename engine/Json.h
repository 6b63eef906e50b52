#pragma once
// Parsing JSON that comes from outside (scene and data asset files, the preferences file,
// `save write`, the settings file). Stricter than the library's own parse, so that a hostile or
// damaged file gives one error line instead of a crash, a silent choice or an undefined conversion:
// - nesting deeper than MaxDepth is refused before anything that deep is built (reading and
//   copying JSON values recurses, so a file a million levels deep would overflow the stack);
// - a number too large for a double (1e400) is refused, naming where it stands;
// - a key given twice in one object is refused (the library would keep the last one silently).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::Json {

inline constexpr int MaxDepth = 256;

// True with the document in `out`; false with one line in `error` (without the file name), e.g.
// "Coins: number 1e400 is out of range for a double",
// "objects[0].children: nested deeper than 256 levels",
// "line 3, column 7: syntax error while parsing object - unexpected '}'".
bool Parse(std::string_view text, nlohmann::json& out, std::string& error);

// What kind of JSON value this is, for error lines ("a number", "an array", ...).
std::string KindOf(const nlohmann::json& value);

}  // namespace engine::Json
