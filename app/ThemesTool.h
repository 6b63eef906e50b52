#pragma once
// `munch themes save` and `munch themes load FILE`: the text form of the shipped themes.
//
// save prints the all-themes text of the registry under the assets folder, one line per theme and a
// line feed at the end. load reads a file of such text into that registry by position (line i into
// theme i, tag entry j into tag record j) and prints the resulting all-themes text the same way. One
// line feed at the end of the file is dropped first, so what save printed reads back unchanged. Text
// that save did not produce is read as far as it parses: a field whose colour does not parse keeps
// its value, and each line and entry that could not be read is named on standard error.
//
// Exit codes: 0 done; 1 done, but some of the file could not be read; 2 no registry, no themes or an
// unreadable file (nothing printed on standard output).
#include <iosfwd>
#include <string>

namespace app {

int ThemesSave(const std::string& assetsDir, std::ostream& out, std::ostream& err);
int ThemesLoad(const std::string& assetsDir, const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace app
