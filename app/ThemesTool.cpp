#include "app/ThemesTool.h"

#include <ostream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/themes/ThemeText.h"
#include "game/themes/ThemesManager.h"

namespace app {

using Quorrin::LevelDesign::ThemesManager;
using Quorrin::LevelDesign::ThemeTextReport;

namespace {

// Loads the registry of the assets folder; false (with the reason on `err`) when it has no themes.
bool LoadRegistry(const std::string& assetsDir, std::ostream& err) {
    if (engine::Resources::Root() != assetsDir) engine::Resources::SetRoot(assetsDir);
    // The registry reports a missing asset through the engine log; the tool says it in its own words.
    engine::LogCapture log;
    bool valid = ThemesManager::IsValid();
    for (const engine::LogLine& line : log.Lines())
        if (line.level != engine::LogLevel::Error || line.text.rfind("There is no ThemeManager", 0) != 0)
            err << "munch: " << line.text << "\n";
    if (!ThemesManager::Instance()) {
        err << "munch: no theme registry (looked for " << assetsDir << "/resources/ThemesManager.json)\n";
        return false;
    }
    if (!valid) {
        err << "munch: the theme registry has no themes (looked in " << assetsDir
            << "/resources/GameThemes)\n";
        return false;
    }
    return true;
}

void PrintAll(std::ostream& out) {
    std::string text = ThemesManager::SaveAllThemes();
    out << text << (text.empty() ? "" : "\n");
}

}  // namespace

int ThemesSave(const std::string& assetsDir, std::ostream& out, std::ostream& err) {
    if (!LoadRegistry(assetsDir, err)) return 2;
    PrintAll(out);
    return 0;
}

int ThemesLoad(const std::string& assetsDir, const std::string& file, std::ostream& out, std::ostream& err) {
    std::string text;
    if (std::string why; !engine::ReadWholeFile(file, text, &why)) {
        err << "munch: cannot read " << file << ": " << why << "\n";
        return 2;
    }
    if (!LoadRegistry(assetsDir, err)) return 2;
    // A file edited with CRLF line ends reads as one with LF ends.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
    text.resize(kept);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    ThemeTextReport report;
    ThemesManager::LoadTheme(text, &report);
    for (const std::string& problem : report.Summary()) err << "munch: " << file << ": " << problem << "\n";
    PrintAll(out);
    return report.empty() ? 0 : 1;
}

}  // namespace app
