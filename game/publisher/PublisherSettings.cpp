/*
 * Looks up the ad key afresh on every call, first in the process environment and then in the JSON
 * settings file, and offers a separate test of a key's shape. The lookup does not apply that test,
 * so a caller that needs a well-formed key has to use both.
 */
#include "game/publisher/PublisherSettings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace Harbeck {

std::string PublisherSettings::SettingsFilePath() {
    return (std::filesystem::path(engine::PersistentDataPath()) / SettingsFileName).string();
}

std::optional<std::string> PublisherSettings::AdSdkKey() {
    if (const char* env = std::getenv(KeyVariable); env && *env) return std::string(env);
    std::string path = SettingsFilePath();
    std::error_code ec;
    // A missing file returns without a warning. The error_code overload does not throw, and a
    // check that fails also reads as no file.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string text;
    if (std::string why; !engine::ReadWholeFile(path, text, &why)) {
        engine::Log::Warning("[Harbeck] Cannot read the settings file " + path + " (" + why +
                             "); no ad SDK key.");
        return std::nullopt;
    }
    nlohmann::json doc;
    std::string why;
    if (!engine::Json::Parse(text, doc, why)) {
        engine::Log::Warning("[Harbeck] The settings file " + path + " is unreadable (" + why +
                             "); no ad SDK key.");
        return std::nullopt;
    }
    // Without this test an array or a bare number would end in the silent return below, because
    // find on a non-object yields end().
    if (!doc.is_object()) {
        engine::Log::Warning("[Harbeck] The settings file " + path + " is not a JSON object; no ad SDK key.");
        return std::nullopt;
    }
    auto it = doc.find(KeyField);
    if (it == doc.end()) return std::nullopt;
    if (!it->is_string()) {
        engine::Log::Warning(std::string("[Harbeck] \"") + KeyField + "\" in " + path +
                             " is not a string; no ad SDK key.");
        return std::nullopt;
    }
    std::string key = it->get<std::string>();
    if (key.empty()) return std::nullopt;
    return key;
}

bool PublisherSettings::IsWellFormedKey(const std::string& key) {
    if (key.size() != 86) return false;
    // The cast matters for a char with a negative value, which isalnum must not be given.
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace Harbeck
