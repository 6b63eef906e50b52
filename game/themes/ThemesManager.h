#pragma once
// The theme registry: the tag vocabulary and the themes, a data asset at resource path
// "ThemesManager"; the themes are every Theme under "GameThemes", in the resource loader's order
// (byte order of their paths, so the file names decide which theme is current at start). One theme
// is current; changing it applies its sky lighting and raises onThemeChanged, which the taggers
// follow. The operations are static and reach the one loaded registry themselves.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "game/themes/Theme.h"
#include "game/themes/ThemeText.h"

namespace Quorrin::LevelDesign {

class ThemesManager : public engine::DataAsset {
public:
    // The handler type of onThemeChanged: true when subscribers should apply the new look at once,
    // false when they may wait for their next frame. A handler is identified by its object and
    // method, so binding the same pair again gives an equal handler (which unsubscribes the first).
    class OnThemeChanged {
    public:
        template <class T>
        static OnThemeChanged Bind(T& target, void (T::*method)(bool)) {
            OnThemeChanged h;
            h.call_ = [&target, method](bool instant) { (target.*method)(instant); };
            h.target_ = &target;
            if constexpr (std::is_base_of_v<engine::Object, T>)
                h.life_ = static_cast<engine::Object&>(target).Life();
            h.method_ = Identity(method);
            return h;
        }
        // NOLINTNEXTLINE(google-explicit-constructor): a plain function is a handler as it is.
        OnThemeChanged(void (*function)(bool)) : call_(function), method_(Identity(function)) {}

        void operator()(bool instant) const { call_(instant); }
        // False once the object of a bound handler has been destroyed; such handlers are not called.
        bool TargetAlive() const { return !life_ || life_->target != nullptr; }
        bool operator==(const OnThemeChanged& o) const {
            return target_ == o.target_ && method_ == o.method_;
        }

    private:
        OnThemeChanged() = default;
        struct MethodId {
            std::type_index type = typeid(void);
            std::array<unsigned char, 32> bytes{};
            bool operator==(const MethodId&) const = default;
        };
        template <class M>
        static MethodId Identity(M method) {
            static_assert(sizeof(M) <= sizeof(MethodId::bytes));
            MethodId id;
            id.type = typeid(M);
            std::memcpy(id.bytes.data(), &method, sizeof(M));
            return id;
        }
        std::function<void(bool)> call_;
        const void* target_ = nullptr;
        std::shared_ptr<engine::ObjectLife> life_;
        MethodId method_;
    };

    // The event: handlers run in subscription order. A raising works on the handlers as they were when
    // it began, so subscribing or unsubscribing meanwhile changes only later raisings.
    class ThemeChangedEvent {
    public:
        void operator+=(const OnThemeChanged& handler) { handlers_.push_back(handler); }
        // Removes the last subscription of an equal handler (none: nothing happens).
        void operator-=(const OnThemeChanged& handler);
        bool HasSubscribers() const { return !handlers_.empty(); }
        size_t SubscriberCount() const { return handlers_.size(); }
        void Raise(bool instant);

    private:
        std::vector<OnThemeChanged> handlers_;
    };

    static constexpr const char* c_StashSaveAcces = "LanternfoldApp.Theme";

    // Designer data. m_Themes is replaced by the themes of the "GameThemes" folder at initialisation.
    std::vector<engine::Ref<Theme>> m_Themes;
    // The tag vocabulary; the names should be distinct (a repeated name maps to its first record).
    std::vector<std::string> m_AllTags;

    ThemeChangedEvent onThemeChanged;
    bool m_Initialized = false;
    // Reused by every random change.
    std::vector<engine::Ref<Theme>> m_RandomCandidates;

    // ---- Static operations (each but s_CurrentTheme, SaveAllThemes and LoadTheme first makes sure
    // the registry is loaded and initialised) ----
    static ThemesManager* Instance();
    // A registry is loaded and a current theme exists.
    static bool IsValid();
    // The current theme as it is: no loading.
    static Theme* s_CurrentTheme() { return s_Current.get(); }
    // A random other theme, not instant.
    static void ChangeTheme();
    // The current theme again, instant: every tagger re-applies at once.
    static void RefreshTheme();
    // A new empty theme appended to the registry and initialised; it does not become current.
    static Theme* CreateNewTheme();
    // By the theme's name (the first theme of that name is chosen).
    static void ChangeTheme(Theme* _NewTheme, bool _Instant);
    static void ChangeTheme(const std::string& _themeName, bool _instant);
    static void ChangeTheme(int _themeIndex, bool _instant);
    // The current theme's record for a vocabulary name; nullptr otherwise.
    static std::shared_ptr<ThemeTag> GetTag(const std::string& _TagName);
    // That record's main colour, otherwise (0, 0, 0, 0).
    static engine::Color GetColor(const std::string& _TagName);
    // The names of the themes in list order; nullopt without a registry.
    static std::optional<std::vector<std::string>> GetThemesName();

    // The text of all themes of the loaded registry, one line each; "" when none is loaded.
    static std::string SaveAllThemes();
    // Reads such a text into the loaded registry's themes by position (line i into theme i); nothing
    // without a loaded registry. Problems go to `report` when one is given.
    static void LoadTheme(std::string_view _saveSting, ThemeTextReport* report = nullptr);

    void Fields(engine::FieldVisitor& v) override {
        v("m_Themes", m_Themes);
        v("m_AllTags", m_AllTags);
    }

private:
    static void GetInstance();
    static void SetLightingSettings();
    static void ChangeToTheme(Theme* theme, bool instant);
    void Initialize();

    // Per thread, like the world that loaded them (each world loads its own data assets).
    static inline thread_local engine::Ref<ThemesManager> s_Instance;
    static inline thread_local engine::Ref<Theme> s_Current;
};

}  // namespace Quorrin::LevelDesign
