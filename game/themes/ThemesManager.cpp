/*
 * Keeps the list of themes and the current one, switches between them and answers tag lookups.
 * GetInstance loads the registry on first need and Initialize fills its list, so most entry points
 * call it first. The ChangeTheme overloads all end in ChangeToTheme, which prepares the theme,
 * makes it current, updates the sky and then notifies subscribers. Lookups read the current
 * theme's dictionary, so their results change with each switch. The text form matches lines to
 * themes by list position.
 */
#include "game/themes/ThemesManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Render.h"

namespace Quorrin::LevelDesign {

// ---------------------------------------------------------------- the event

void ThemesManager::ThemeChangedEvent::operator-=(const OnThemeChanged& handler) {
    // Searches from the back, so when a handler was added twice the latest subscription goes
    // first.
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
        if (*it == handler) {
            // A reverse iterator's base lies one past its element, hence the extra step. For a
            // match at index 1 of 3, it.base() is index 2 and next(it).base() is index 1, the one
            // to erase.
            handlers_.erase(std::next(it).base());
            return;
        }
}

void ThemesManager::ThemeChangedEvent::Raise(bool instant) {
    // Handlers whose object is gone can never unsubscribe; drop them rather than call into them.
    std::erase_if(handlers_, [](const OnThemeChanged& h) { return !h.TargetAlive(); });
    // Handlers may subscribe or unsubscribe while being called, which would invalidate iteration
    // over handlers_. One added during the raise waits for the next raise; one removed during it
    // is still called this time if its target lives.
    const std::vector<OnThemeChanged> snapshot = handlers_;
    // Alive is tested again because an earlier handler may have destroyed a later one's object.
    for (const OnThemeChanged& handler : snapshot)
        if (handler.TargetAlive()) handler(instant);
}

// ---------------------------------------------------------------- loading

void ThemesManager::GetInstance() {
    if (!s_Instance) s_Instance = engine::Resources::Load<ThemesManager>("ThemesManager");
    if (!s_Instance) {
        engine::Log::Error(
            "There is no ThemeManager in the project! Create one by clicking on 'Quorrin -> Huecraft/Edit "
            "Manager'");
        return;
    }
    // Runs on every call and returns at once when the list is ready.
    s_Instance->Initialize();
}

void ThemesManager::Initialize() {
    // The flag alone is not enough: if the current theme has gone, the list is loaded again.
    if (s_Current && m_Initialized) return;
    m_Initialized = true;
    m_Themes.clear();
    for (Theme* theme : engine::Resources::LoadAll<Theme>("GameThemes")) m_Themes.emplace_back(theme);
    // Runs backwards so that an erase shifts only entries already visited. With entries 1 and 2 of
    // four empty, 2 goes first and 1 keeps its index.
    for (size_t i = m_Themes.size(); i-- > 0;)
        if (!m_Themes[i]) m_Themes.erase(m_Themes.begin() + static_cast<std::ptrdiff_t>(i));
    // Has to be set before the Init loop: a nested call to Initialize then meets the guard at the
    // top and returns instead of rebuilding the list.
    s_Current = m_Themes.empty() ? nullptr : m_Themes.front().get();
    if (!s_Current) return;
    // By index: Init reaches the registry again, which must not see the list change under it.
    for (size_t i = 0; i < m_Themes.size(); ++i)
        if (Theme* theme = m_Themes[i].get()) theme->Init();
    SetLightingSettings();
}

ThemesManager* ThemesManager::Instance() {
    GetInstance();
    return s_Instance.get();
}

bool ThemesManager::IsValid() {
    GetInstance();
    return s_Instance && s_Current;
}

// ---------------------------------------------------------------- changing

void ThemesManager::ChangeToTheme(Theme* theme, bool instant) {
    if (!theme) return;
    // The order matters: the theme is initialised before lookups can reach it, and subscribers are
    // told last, so a handler that calls GetTag already gets the new theme's record.
    theme->Init();
    s_Current = theme;
    SetLightingSettings();
    if (ThemesManager* registry = s_Instance.get(); registry && registry->onThemeChanged.HasSubscribers())
        registry->onThemeChanged.Raise(instant);
}

void ThemesManager::ChangeTheme(Theme* _NewTheme, bool _Instant) {
    // Ends in a lookup by name, so a theme whose name is not in the registry changes nothing.
    if (!_NewTheme) return;
    // Copied: the lookup by name must not depend on the theme it was asked with.
    const std::string name = _NewTheme->name();
    ChangeTheme(name, _Instant);
}

void ThemesManager::ChangeTheme(const std::string& _themeName, bool _instant) {
    GetInstance();
    ThemesManager* registry = s_Instance.get();
    if (!registry) return;
    // The first theme with the name wins; empty entries are skipped, and an unknown name leaves
    // the current theme in place.
    for (const engine::Ref<Theme>& theme : registry->m_Themes)
        if (theme && theme->name() == _themeName) {
            ChangeToTheme(theme.get(), _instant);
            return;
        }
}

void ThemesManager::ChangeTheme(int _themeIndex, bool _instant) {
    GetInstance();
    ThemesManager* registry = s_Instance.get();
    if (!registry) return;
    // Tested before the cast below, which would turn -1 into a huge unsigned index. A negative
    // index is logged, while one past the end is ignored silently.
    if (_themeIndex < 0) {
        engine::Log::Error("Trying to get a negative index in Thememanager");
        return;
    }
    if (static_cast<size_t>(_themeIndex) >= registry->m_Themes.size()) return;
    ChangeToTheme(registry->m_Themes[static_cast<size_t>(_themeIndex)].get(), _instant);
}

void ThemesManager::ChangeTheme() {
    GetInstance();
    ThemesManager* registry = s_Instance.get();
    if (!registry) return;
    // A member list, so its storage is reused between calls; the copy lets the current theme be
    // removed without touching m_Themes.
    std::vector<engine::Ref<Theme>>& candidates = registry->m_RandomCandidates;
    candidates.clear();
    candidates.insert(candidates.end(), registry->m_Themes.begin(), registry->m_Themes.end());
    Theme* current = s_Current.get();
    auto it = std::find_if(candidates.begin(), candidates.end(),
                           [current](const engine::Ref<Theme>& t) { return t.get() == current; });
    if (it != candidates.end()) candidates.erase(it);
    // With the current theme as the only entry nothing is left to pick, so nothing changes and no
    // event is raised.
    if (candidates.empty()) return;
    int index = engine::Random::Range(0, static_cast<int>(candidates.size()));
    ChangeTheme(candidates[static_cast<size_t>(index)].get(), false);
}

void ThemesManager::RefreshTheme() {
    GetInstance();
    // Goes through the full change with the same theme, so the sky is set again and subscribers
    // reapply their look at once.
    if (s_Instance && s_Current) ChangeTheme(s_Current.get(), true);
}

Theme* ThemesManager::CreateNewTheme() {
    GetInstance();
    ThemesManager* registry = s_Instance.get();
    if (!registry) return nullptr;
    Theme& theme = engine::Resources::Create<Theme>("");
    // Joins the list before Init, which reaches the registry. This method does not make the new
    // theme current.
    registry->m_Themes.emplace_back(&theme);
    theme.Init();
    return &theme;
}

void ThemesManager::SetLightingSettings() {
    Theme* theme = s_Current.get();
    if (!theme) return;
    engine::RenderSettings* settings = engine::RenderSettings::Current();
    // A scene without render settings has no skybox to replace or to colour.
    if (!settings) return;
    const ThemeLighting& lighting = theme->m_Lighting;
    // A theme without its own skybox keeps the scene's present one and only recolours it.
    if (lighting.m_Skybox) settings->skybox = lighting.m_Skybox;
    engine::Material* sky = settings->skybox.get();
    if (!sky) return;
    sky->SetColor("_SkyColor1", lighting.m_TopColor);
    sky->SetColor("_SkyColor2", lighting.m_HorizonColor);
    sky->SetColor("_SkyColor3", lighting.m_BottomColor);
}

// ---------------------------------------------------------------- lookups

std::shared_ptr<ThemeTag> ThemesManager::GetTag(const std::string& _TagName) {
    if (!IsValid()) return nullptr;
    const auto& map = s_Current->m_ThemeDict;
    auto it = map.find(_TagName);
    // Null covers both an unknown tag and the absence of a usable theme.
    return it == map.end() ? nullptr : it->second;
}

engine::Color ThemesManager::GetColor(const std::string& _TagName) {
    std::shared_ptr<ThemeTag> record = GetTag(_TagName);
    // A missing tag gives fully transparent black, so callers need no null test.
    return record ? record->m_MainColor : engine::Color(0, 0, 0, 0);
}

std::optional<std::vector<std::string>> ThemesManager::GetThemesName() {
    GetInstance();
    ThemesManager* registry = s_Instance.get();
    // No value means there is no registry; an empty list means a registry without themes.
    if (!registry) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(registry->m_Themes.size());
    // Gone themes yield an empty name instead of being skipped, so positions match the index taken
    // by ChangeTheme.
    for (const engine::Ref<Theme>& theme : registry->m_Themes)
        names.push_back(theme ? theme->name() : std::string());
    return names;
}

// ---------------------------------------------------------------- text form

std::string ThemesManager::SaveAllThemes() {
    // Uses the registry only if it is already loaded; GetInstance is not called here or in
    // LoadTheme.
    ThemesManager* registry = s_Instance.get();
    if (!registry) return {};
    std::string out;
    for (const engine::Ref<Theme>& theme : registry->m_Themes)
        if (theme) out += theme->Save();
    if (!out.empty()) out.pop_back();  // no line feed after the last line
    return out;
}

void ThemesManager::LoadTheme(std::string_view _saveSting, ThemeTextReport* report) {
    ThemesManager* registry = s_Instance.get();
    if (!registry) return;
    // The empty text is what an empty registry saves: no lines at all.
    if (_saveSting.empty()) return;
    std::vector<std::string_view> lines = ThemeText::Split(_saveSting, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (report) report->line = static_cast<int>(i + 1);
        // Line i belongs to theme i. With two themes and three lines, the third is reported as
        // surplus; with fewer lines, the remaining themes are left as they are.
        Theme* theme = i < registry->m_Themes.size() ? registry->m_Themes[i].get() : nullptr;
        if (!theme) {
            if (report) {
                if (i < registry->m_Themes.size())
                    report->Add("the theme at this position is gone; the line is ignored", "theme gone");
                else
                    report->Add(
                        "ignored: the registry has " + std::to_string(registry->m_Themes.size()) + " themes",
                        "surplus line");
            }
            continue;
        }
        theme->Load(lines[i], report);
    }
    // Reset so that problems added later, outside this loop, carry no stale line number.
    if (report) report->line = 0;
}

MUNCH_REGISTER_ASSET(ThemesManager);

}  // namespace Quorrin::LevelDesign

const std::vector<std::string>* engine::EnumNames<Quorrin::LevelDesign::TagApplications>::Get() {
    // Static, so the returned pointer stays valid after the call.
    static const std::vector<std::string> names{"Basic", "Advanced"};
    return &names;
}
