#pragma once
// A colour theme: the designer's tag records and sky lighting, loaded from resources/GameThemes.
// Its asset name is the theme's name.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Resources.h"
#include "game/themes/ThemeTag.h"
#include "game/themes/ThemeText.h"

namespace Quorrin::LevelDesign {

class ThemesManager;

class Theme : public engine::DataAsset {
public:
    // Designer order.
    std::vector<ThemeTagRecord> m_Tags;
    ThemeLighting m_Lighting;
    // Built by Init from the registry's tag names; not stored in the asset.
    std::unordered_map<std::string, std::shared_ptr<ThemeTag>> m_ThemeDict;
    engine::Ref<ThemesManager> m_Manager;

    // Binds the theme to the registry and rebuilds its tag map: every registry tag name maps to the
    // first record of that name, or to a fresh default record (a new one at every Init).
    void Init();

    // The one-theme text, ending in "\n".
    std::string Save() const;
    // Reads a one-theme line (without its line feed) into this theme: tag records and lighting
    // colours by position; the name in the text is not used. Whatever does not parse is skipped
    // (the field keeps its value) and told to `report` when one is given.
    void Load(std::string_view _save, ThemeTextReport* report = nullptr);

    void Fields(engine::FieldVisitor& v) override {
        v("m_Tags", m_Tags);
        v("m_Lighting", m_Lighting);
    }

private:
    std::shared_ptr<ThemeTag> GetTagByName(const std::string& _Name) const;
};

}  // namespace Quorrin::LevelDesign
