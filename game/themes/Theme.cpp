/*
 * Converts a theme to and from one line of text and builds the map from tag names to tag records.
 * The text has the form name+tag-#colour_tag-#colour+#top_#horizon_#bottom. Save writes that order
 * and Load reads it back by position, changing the existing records in place, so whoever shares a
 * record sees its new name and colour. Load leaves the map alone: after it has renamed a tag, the
 * map keeps its old keys until Init runs again.
 */
#include "game/themes/Theme.h"

#include "engine/Numbers.h"
#include "game/themes/ThemesManager.h"

namespace Quorrin::LevelDesign {

namespace {

// Theme text quoted for a problem line: at most 80 bytes, control characters escaped.
std::string Quoted(std::string_view text) {
    return engine::Numbers::Quote(text, 80);
}

}  // namespace

void Theme::Init() {
    m_Manager = ThemesManager::Instance();
    // Cleared before the manager check, so without a manager the map ends up empty instead of
    // keeping the entries of an earlier Init.
    m_ThemeDict = {};
    if (!m_Manager) return;
    m_ThemeDict.reserve(m_Manager->m_AllTags.size());
    // emplace keeps the first entry of a name the vocabulary repeats.
    for (const std::string& name : m_Manager->m_AllTags) m_ThemeDict.emplace(name, GetTagByName(name));
}

// Returns the record's own shared pointer on a match, so the map and the list hold one object. On
// a miss the new record is not added to m_Tags, so Save does not write it and Load does not reach
// it.
std::shared_ptr<ThemeTag> Theme::GetTagByName(const std::string& _Name) const {
    for (const ThemeTagRecord& record : m_Tags)
        if (record->m_TagName == _Name) return record.shared();
    return std::make_shared<ThemeTag>(_Name);
}

// A theme Sea without tags gives "Sea++#" and the lighting colours; Load takes that empty middle
// section as no entries.
std::string Theme::Save() const {
    std::string out = name();
    out += '+';
    for (size_t i = 0; i < m_Tags.size(); ++i) {
        if (i > 0) out += '_';
        out += m_Tags[i]->m_TagName;
        out += "-#";
        out += ThemeText::ColorCode(m_Tags[i]->m_MainColor);
    }
    out += "+#";
    out += ThemeText::ColorCode(m_Lighting.m_TopColor);
    out += "_#";
    out += ThemeText::ColorCode(m_Lighting.m_HorizonColor);
    out += "_#";
    out += ThemeText::ColorCode(m_Lighting.m_BottomColor);
    out += '\n';
    return out;
}

void Theme::Load(std::string_view _save, ThemeTextReport* report) {
    // Without a report the problems go unmentioned, but the same parts of the text are skipped.
    auto problem = [&](std::string_view kind, const std::string& what) {
        if (report) report->Add(what, kind);
    };
    const std::string theme = "theme " + Quoted(name());
    std::vector<std::string_view> pieces = ThemeText::Split(_save, '+');
    if (pieces.size() < 2) {
        problem(_save.empty() ? "empty line" : "no plus",
                _save.empty() ? "empty line; " + theme + " is unchanged"
                              : "no \"+\" in " + Quoted(_save) + "; " + theme + " is unchanged");
        return;
    }
    if (pieces.size() > 3)
        problem("surplus sections",
                std::to_string(pieces.size()) +
                    " \"+\"-separated sections instead of 3; those after the third are ignored");

    // An empty tag section is a theme without tag records, not one empty entry.
    if (!pieces[1].empty()) {
        std::vector<std::string_view> entries = ThemeText::Split(pieces[1], '_');
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string entry = "tag entry " + std::to_string(i + 1) + " " + Quoted(entries[i]);
            // With 2 records and 3 entries, the third entry (i = 2) is reported and skipped. With
            // fewer entries than records, the remaining records stay as they are and nothing is
            // reported.
            if (i >= m_Tags.size()) {
                problem("surplus tag entry", entry + " is ignored: " + theme + " has " +
                                                 std::to_string(m_Tags.size()) + " tag records");
                continue;
            }
            ThemeTag& record = *m_Tags[i];
            std::vector<std::string_view> parts = ThemeText::Split(entries[i], '-');
            if (parts.size() < 2) {
                problem("tag without dash", entry + " has no \"-\"; tag record " + std::to_string(i + 1) +
                                                " of " + theme + " keeps its name and colour");
                continue;
            }
            // The name is taken before the colour is tried, so an entry with a bad colour still
            // renames its record, and the message below quotes the new name.
            record.m_TagName = std::string(parts[0]);
            if (parts.size() > 2)
                problem("tag with dashes",
                        entry + " has more than one \"-\"; the text after the second is ignored");
            engine::Color color;
            if (ThemeText::ParseHtmlColor(parts[1], color))
                record.m_MainColor = color;
            else
                problem("tag colour", entry + ": the colour " + Quoted(parts[1]) + " does not parse; " +
                                          Quoted(record.m_TagName) + " keeps its colour");
        }
    }

    if (pieces.size() < 3) {
        // The tag changes made above stay in force; only the lighting is left out.
        problem("no lighting", "no lighting section; the sky colours of " + theme + " are unchanged");
        return;
    }
    std::vector<std::string_view> colors = ThemeText::Split(pieces[2], '_');
    // These two arrays and the text share one order, the one Save writes, so a change to it has to
    // be made in all three places.
    engine::Color* targets[3] = {&m_Lighting.m_TopColor, &m_Lighting.m_HorizonColor,
                                 &m_Lighting.m_BottomColor};
    const char* names[3] = {"top", "horizon", "bottom"};
    for (size_t j = 0; j < 3; ++j) {
        // Two colours in the text set top and horizon; at j = 2 the missing one is reported and
        // the bottom colour stays.
        if (j >= colors.size()) {
            problem("lighting colour missing",
                    std::string("lighting: no ") + names[j] + " colour; it keeps its value");
            continue;
        }
        // Parses straight into the lighting field, so keeping the old value relies on
        // ParseHtmlColor leaving its output alone when it fails.
        if (!ThemeText::ParseHtmlColor(colors[j], *targets[j]))
            problem("lighting colour", std::string("lighting: the ") + names[j] + " colour " +
                                           Quoted(colors[j]) + " does not parse; it keeps its value");
    }
    if (colors.size() > 3)
        problem("surplus lighting", "lighting: " + std::to_string(colors.size()) +
                                        " colours instead of 3; those after the third are ignored");
}

MUNCH_REGISTER_ASSET(Theme);

}  // namespace Quorrin::LevelDesign
