#pragma once
// A throw-away assets folder for theme tests: the registry file, theme files and materials are
// written on demand, and the resource root points at the folder while the fixture lives.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace themetest {

using nlohmann::json;

class ThemeAssets {
public:
    ThemeAssets() : root_(Made(dir_)) {}
    ThemeAssets(const ThemeAssets&) = delete;
    ThemeAssets& operator=(const ThemeAssets&) = delete;

    void Registry(const std::vector<std::string>& tags) {
        Write("resources/ThemesManager.json", {{"type", "ThemesManager"}, {"fields", {{"m_AllTags", tags}}}});
    }
    // `file` without ".json"; the file name is the theme's name.
    void Theme(const std::string& file, const json& fields) {
        Write("resources/GameThemes/" + file + ".json", {{"type", "Theme"}, {"fields", fields}});
    }
    void Write(const std::string& relative, const json& content) {
        std::filesystem::path path = dir_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content.dump(2);
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    static std::string Made(const testsupport::TempDir& dir) {
        std::filesystem::create_directories(dir.path() / "resources" / "GameThemes");
        return dir.str();
    }
    testsupport::TempDir dir_;
    testsupport::AssetsRoot root_;  // at the folder while the fixture lives
};

// A tag record in a theme file.
inline json Tag(const std::string& name, const std::string& color) {
    return {{"m_TagName", name}, {"m_MainColor", color}};
}

inline json Tags(const std::vector<json>& records) {
    json out = json::object();
    out["m_Tags"] = json(records);
    return out;
}

}  // namespace themetest
