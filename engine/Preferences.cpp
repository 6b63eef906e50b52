#include "engine/Preferences.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine::Preferences {
namespace {

struct Store {
    bool loaded = false;
    std::string path;
    std::map<std::string, int, std::less<>> ints;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, std::string, std::less<>> strings;
};

Store& S() {
    static Store store;
    return store;
}

void Fail(Store& s, const std::string& why) {
    std::string error;
    std::string aside = MoveAside(s.path, "unreadable", &error);
    if (aside.empty())
        Log::Error("Preferences file " + s.path + " is unreadable (" + why + ") and could not be moved aside (" + error +
                   "); starting with empty preferences.");
    else
        Log::Error("Preferences file " + s.path + " is unreadable (" + why + "); kept as " + aside +
                   ", starting with empty preferences.");
    s.ints.clear();
    s.floats.clear();
    s.strings.clear();
}

Store& Loaded() {
    Store& s = S();
    std::string path = FilePath();
    if (s.loaded && s.path == path) return s;
    s = Store{};
    s.loaded = true;
    s.path = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return s;
    std::string text;
    if (std::string why; !ReadWholeFile(path, text, &why)) {
        Fail(s, "cannot read it (" + why + ")");
        return s;
    }
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Fail(s, "not a JSON object");
        return s;
    }
    try {
        const nlohmann::json ints = doc.value("ints", nlohmann::json::object());
        const nlohmann::json floats = doc.value("floats", nlohmann::json::object());
        const nlohmann::json strings = doc.value("strings", nlohmann::json::object());
        for (auto& [k, v] : ints.items()) s.ints[k] = v.get<int>();
        for (auto& [k, v] : floats.items()) s.floats[k] = v.get<float>();
        for (auto& [k, v] : strings.items()) s.strings[k] = v.get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        Fail(s, e.what());
    }
    return s;
}

template <class M>
void EraseKey(M& m, std::string_view key) {
    if (auto it = m.find(key); it != m.end()) m.erase(it);
}

// One key holds one kind of value: setting it as another kind replaces it.
void EraseEverywhere(Store& s, std::string_view key) {
    EraseKey(s.ints, key);
    EraseKey(s.floats, key);
    EraseKey(s.strings, key);
}

}  // namespace

std::string FilePath() { return PersistentDataPath() + "/prefs.json"; }

int GetInt(std::string_view key, int defaultValue) {
    auto& m = Loaded().ints;
    auto it = m.find(key);
    return it == m.end() ? defaultValue : it->second;
}

float GetFloat(std::string_view key, float defaultValue) {
    auto& m = Loaded().floats;
    auto it = m.find(key);
    return it == m.end() ? defaultValue : it->second;
}

std::string GetString(std::string_view key, std::string_view defaultValue) {
    auto& m = Loaded().strings;
    auto it = m.find(key);
    return it == m.end() ? std::string(defaultValue) : it->second;
}

void SetInt(std::string_view key, int value) {
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.ints[std::string(key)] = value;
}

void SetFloat(std::string_view key, float value) {
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.floats[std::string(key)] = value;
}

void SetString(std::string_view key, std::string_view value) {
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.strings[std::string(key)] = std::string(value);
}

bool HasKey(std::string_view key) {
    Store& s = Loaded();
    return s.ints.contains(key) || s.floats.contains(key) || s.strings.contains(key);
}

void DeleteKey(std::string_view key) { EraseEverywhere(Loaded(), key); }

void DeleteAll() {
    Store& s = Loaded();
    s.ints.clear();
    s.floats.clear();
    s.strings.clear();
}

bool Save() {
    Store& s = Loaded();
    nlohmann::json doc = {{"ints", s.ints}, {"floats", s.floats}, {"strings", s.strings}};
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(s.path).parent_path(), ec);
    std::string error;
    if (!WriteFileAtomically(s.path, doc.dump(2) + "\n", &error)) {
        Log::Error("Could not save preferences to " + s.path + ": " + error);
        return false;
    }
    return true;
}

void Reload() { S() = Store{}; }

}  // namespace engine::Preferences
