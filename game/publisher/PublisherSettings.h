#pragma once
// Build and install settings of the publisher services. The ad account key comes from the
// environment variable MUNCH_AD_SDK_KEY or, when that is unset or empty, from "adSdkKey" in the
// settings file "settings.json" of the persistent data folder. The key is never a constant in the
// code and never written to the log.
#include <optional>
#include <string>

namespace Harbeck {

struct PublisherSettings {
    static constexpr const char* KeyVariable = "MUNCH_AD_SDK_KEY";
    static constexpr const char* SettingsFileName = "settings.json";
    static constexpr const char* KeyField = "adSdkKey";

    // The settings file in the current persistent data folder.
    static std::string SettingsFilePath();
    // The configured key, or none; an unreadable settings file counts as no key (one warning that
    // names the file, not its content).
    static std::optional<std::string> AdSdkKey();
    // 86 characters, each a letter, a digit, "-" or "_".
    static bool IsWellFormedKey(const std::string& key);
};

}  // namespace Harbeck
