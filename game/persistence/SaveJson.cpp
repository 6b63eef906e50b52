/*
 * Converts a GameData record to a JSON object and back, strictly in the reading direction. Writing
 * emits one key per field, with null for an absent optional. Reading first checks the set of keys,
 * then converts field by field through small typed helpers. A helper that meets a bad value
 * throws, and the reader turns that into a false return and a message naming the key.
 */
#include "game/persistence/SaveJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/Numbers.h"

namespace ZPEngine::Scripts::Managers::Helpers {
namespace {

using nlohmann::json;

// Not derived from std::exception, so a handler for that type would miss it; GameDataFromJson
// catches it by its own type.
struct JsonError {
    std::string message;
};

[[noreturn]] void Fail(std::string message) {
    throw JsonError{std::move(message)};
}

// The double whose shortest form is the float's shortest form, so the dump shows 0.1 and not
// 0.10000000149011612, and reading it back gives the same float.
json FloatToJson(float value) {
    // JSON has no literal for NaN or infinity, and the library would dump them as null, which
    // FloatFromJson rejects. These three strings are the ones it accepts, so both sides must
    // change together.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double d = 0;
    std::from_chars(buffer, end, d);
    return d;
}

float FloatFromJson(const json& j, std::string_view key) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    if (!j.is_number()) Fail(std::string(key) + " must be a number");
    float out = 0;
    if (!engine::Numbers::ToFloat(j.get<double>(), out).empty())
        Fail(std::string(key) + " is out of range for a single-precision number");
    return out;
}

int32_t IntFromJson(const json& j, std::string_view key) {
    constexpr auto lo = std::numeric_limits<int32_t>::min();
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    const std::string range =
        std::string(key) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    // A double holds each int32_t exactly, so going through it loses nothing within the range.
    int out = 0;
    if (!j.is_number() || !engine::Numbers::ToInt(j.get<double>(), out, lo, hi).empty()) Fail(range);
    return out;
}

std::optional<std::string> StringFromJson(const json& j, std::string_view key) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) Fail(std::string(key) + " must be a string or null");
    return j.get<std::string>();
}

std::optional<std::vector<std::string>> ListFromJson(const json& j, std::string_view key) {
    // Null and an empty array stay distinct: null gives nullopt, [] gives an empty vector.
    // GameDataToJson keeps the same distinction.
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Fail(std::string(key) + " must be an array of strings or null");
    std::vector<std::string> out;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // The message carries the zero-based index, so a number in third place of UnlockedPlayers
        // reports "UnlockedPlayers[2] must be a string".
        if (!j[i].is_string()) Fail(std::string(key) + "[" + std::to_string(i) + "] must be a string");
        out.push_back(j[i].get<std::string>());
    }
    return out;
}

}  // namespace

nlohmann::json GameDataToJson(const GameData& d) {
    json j = json::object();
    j["Version"] = d.Version;
    j["Level"] = d.Level;
    j["Coins"] = FloatToJson(d.Coins);
    j["Weight"] = FloatToJson(d.Weight);
    j["HighScore"] = d.HighScore;
    j["SpeedUp"] = d.SpeedUp;
    j["InCome"] = d.InCome;
    j["AddMergable"] = d.AddMergable;
    j["LastActivatedItem"] = d.LastActivatedItem ? json(*d.LastActivatedItem) : json(nullptr);
    j["UnlockedPlayers"] = d.UnlockedPlayers ? json(*d.UnlockedPlayers) : json(nullptr);
    j["UnlockedShopItems"] = d.UnlockedShopItems ? json(*d.UnlockedShopItems) : json(nullptr);
    return j;
}

bool GameDataFromJson(const nlohmann::json& j, GameData& data, std::string* error) {
    try {
        if (!j.is_object()) Fail("the save must be a JSON object");
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            for (auto k : kGameDataMembers) known = known || key == k;
            // Dumping the key quotes it and escapes control and non-ASCII characters, which keeps
            // the message on one line. The replace handler matters because invalid UTF-8 would
            // otherwise throw a library exception that the catch below does not handle.
            if (!known) Fail("unknown key " + json(key).dump(-1, ' ', true, json::error_handler_t::replace));
        }
        // Must run before the reads below: operator[] on a const json object has undefined
        // behaviour for a missing key.
        for (auto k : kGameDataMembers)
            if (!j.contains(k)) Fail("missing key \"" + std::string(k) + "\"");
        // Filled as a local and moved out only after the last field converts, so the caller's data
        // is untouched on failure.
        GameData d;
        d.Version = IntFromJson(j["Version"], "Version");
        d.Level = IntFromJson(j["Level"], "Level");
        d.Coins = FloatFromJson(j["Coins"], "Coins");
        d.Weight = FloatFromJson(j["Weight"], "Weight");
        d.HighScore = IntFromJson(j["HighScore"], "HighScore");
        d.SpeedUp = IntFromJson(j["SpeedUp"], "SpeedUp");
        d.InCome = IntFromJson(j["InCome"], "InCome");
        d.AddMergable = IntFromJson(j["AddMergable"], "AddMergable");
        d.LastActivatedItem = StringFromJson(j["LastActivatedItem"], "LastActivatedItem");
        d.UnlockedPlayers = ListFromJson(j["UnlockedPlayers"], "UnlockedPlayers");
        d.UnlockedShopItems = ListFromJson(j["UnlockedShopItems"], "UnlockedShopItems");
        data = std::move(d);
        return true;
    } catch (const JsonError& e) {
        if (error) *error = e.message;
        return false;
    }
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
