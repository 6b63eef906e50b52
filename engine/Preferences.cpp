#include "engine/Preferences.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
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

// The store is the process's, shared by every world; each change and each fresh copy holds this lock.
std::recursive_mutex& StoreMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

struct Lock {
    std::lock_guard<std::recursive_mutex> guard{StoreMutex()};
};

// Moves on at every change of the store (a set, a delete, a reload, a file read), under the lock.
// The game reads its flags every frame, from every world's thread: a thread keeps a copy of the
// store and reads it without the lock while the version is the one it copied.
std::atomic<uint64_t>& Version() {
    static std::atomic<uint64_t> version{0};
    return version;
}
void Changed() {
    Version().fetch_add(1, std::memory_order_release);
}

void Fail(Store& s, const std::string& why) {
    std::string error;
    std::string aside = MoveAside(s.path, "unreadable", &error);
    if (aside.empty())
        Log::Error("Preferences file " + s.path + " is unreadable (" + why +
                   ") and could not be moved aside (" + error + "); starting with empty preferences.");
    else
        Log::Error("Preferences file " + s.path + " is unreadable (" + why + "); kept as " + aside +
                   ", starting with empty preferences.");
    s.ints.clear();
    s.floats.clear();
    s.strings.clear();
}

// "ints.Level", or the key quoted when it is not a plain word.
std::string EntryName(const std::string& section, const std::string& key) {
    bool plain = !key.empty() && key.size() <= 64;
    for (char c : key) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    return section + (plain ? "." + key : " " + Numbers::Quote(key));
}

// Reads the file's entries into the store. False (with the reason) when the file as a whole cannot
// be read; an entry of the wrong kind or that does not fit its type is refused with one line and
// counts as missing, and the others are kept.
bool ReadEntries(Store& s, const std::string& text, std::string& why) {
    nlohmann::json doc;
    if (!Json::Parse(text, doc, why)) return false;
    if (!doc.is_object()) {
        why = "not a JSON object";
        return false;
    }
    auto refuse = [&](const std::string& where, const std::string& what) {
        Log::Error("Preferences file " + s.path + ": " + where + ": " + what + "; ignored.");
    };
    for (auto& [section, entries] : doc.items()) {
        if (section != "ints" && section != "floats" && section != "strings") {
            refuse(Numbers::Quote(section), "unknown section");
            continue;
        }
        if (!entries.is_object()) {
            refuse(section, "expected an object of entries, got " + Json::KindOf(entries));
            continue;
        }
        for (auto& [key, v] : entries.items()) {
            std::string error;
            if (section == "strings") {
                if (v.is_string())
                    s.strings[key] = v.get<std::string>();
                else
                    error = "expected a string, got " + Json::KindOf(v);
            } else if (!v.is_number()) {
                error = std::string("expected ") + (section == "ints" ? "a whole number" : "a number") +
                        ", got " + Json::KindOf(v);
            } else if (section == "ints") {
                int value = 0;
                error = Numbers::ToInt(v.get<double>(), value);
                if (error.empty()) s.ints[key] = value;
            } else {
                float value = 0;
                error = Numbers::ToFloat(v.get<double>(), value);
                if (error.empty()) s.floats[key] = value;
            }
            if (!error.empty()) refuse(EntryName(section, key), error);
        }
    }
    return true;
}

constexpr std::string_view kFileName = "/prefs.json";

// FilePath() without making the string: the store is asked several times a frame.
bool IsFilePath(const std::string& path) {
    const std::string& folder = PersistentDataPath();
    return path.size() == folder.size() + kFileName.size() && path.starts_with(folder) &&
           path.ends_with(kFileName);
}

Store& Loaded() {
    Store& s = S();
    if (s.loaded && IsFilePath(s.path)) return s;
    std::string path = FilePath();
    s = Store{};
    Changed();
    s.loaded = true;
    s.path = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return s;
    std::string text;
    if (std::string why; !ReadWholeFile(path, text, &why)) {
        Fail(s, "cannot read it (" + why + ")");
        return s;
    }
    std::string why;
    if (!ReadEntries(s, text, why)) Fail(s, why);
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

// This thread's copy of the store, brought up to date when the store or the data folder changed.
struct Copy {
    uint64_t version = UINT64_MAX;
    std::string dataPath;
    std::map<std::string, int, std::less<>> ints;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, std::string, std::less<>> strings;
};

const Copy& Reading() {
    thread_local Copy copy;
    if (copy.version == Version().load(std::memory_order_acquire) && copy.dataPath == PersistentDataPath())
        return copy;
    Lock lock;
    const Store& s = Loaded();
    copy.ints = s.ints;
    copy.floats = s.floats;
    copy.strings = s.strings;
    copy.dataPath = PersistentDataPath();
    copy.version = Version().load(std::memory_order_relaxed);
    return copy;
}

}  // namespace

std::string FilePath() {
    return PersistentDataPath() + std::string(kFileName);
}

int GetInt(std::string_view key, int defaultValue) {
    auto& m = Reading().ints;
    auto it = m.find(key);
    return it == m.end() ? defaultValue : it->second;
}

float GetFloat(std::string_view key, float defaultValue) {
    auto& m = Reading().floats;
    auto it = m.find(key);
    return it == m.end() ? defaultValue : it->second;
}

std::string GetString(std::string_view key, std::string_view defaultValue) {
    auto& m = Reading().strings;
    auto it = m.find(key);
    return it == m.end() ? std::string(defaultValue) : it->second;
}

void SetInt(std::string_view key, int value) {
    Lock lock;
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.ints[std::string(key)] = value;
    Changed();
}

void SetFloat(std::string_view key, float value) {
    Lock lock;
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.floats[std::string(key)] = value;
    Changed();
}

void SetString(std::string_view key, std::string_view value) {
    Lock lock;
    Store& s = Loaded();
    EraseEverywhere(s, key);
    s.strings[std::string(key)] = std::string(value);
    Changed();
}

bool HasKey(std::string_view key) {
    const Copy& s = Reading();
    return s.ints.contains(key) || s.floats.contains(key) || s.strings.contains(key);
}

void DeleteKey(std::string_view key) {
    Lock lock;
    EraseEverywhere(Loaded(), key);
    Changed();
}

void DeleteAll() {
    Lock lock;
    Store& s = Loaded();
    s.ints.clear();
    s.floats.clear();
    s.strings.clear();
    Changed();
}

bool Save() {
    Lock lock;
    Store& s = Loaded();
    nlohmann::json doc = {{"ints", s.ints}, {"floats", s.floats}, {"strings", s.strings}};
    const std::string bytes = doc.dump(2) + "\n";
    std::string error;
    // The folder is only looked at (and made) when the file could not be written: the game saves
    // its preferences at every switch, and a browser's file system answers each look slowly.
    bool written = WriteFileAtomically(s.path, bytes, &error);
    if (!written) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(s.path).parent_path();
        if (!folder.empty() && std::filesystem::create_directories(folder, ec)) {
            error.clear();
            written = WriteFileAtomically(s.path, bytes, &error);
        }
    }
    if (!written) {
        Log::Error("Could not save preferences to " + s.path + ": " + error);
        return false;
    }
    return true;
}

void Reload() {
    Lock lock;
    S() = Store{};
    Changed();
}

}  // namespace engine::Preferences
