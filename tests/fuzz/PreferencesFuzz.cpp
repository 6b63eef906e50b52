// Any bytes as the preferences file, and as the daily reward's date text: reading never crashes,
// writes one line per problem, keeps an unreadable file aside, and what it keeps saves and reads
// back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/DateTime.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "tests/fuzz/FuzzSupport.h"

namespace Preferences = engine::Preferences;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const bool once = [] {
        engine::SetPersistentDataPath((fuzz::Folder() / "data").string());
        std::filesystem::create_directories(fuzz::Folder() / "data");
        return true;
    }();
    (void)once;

    // The date text entry as it is stored.
    if (auto due = engine::DateTime::FromBinaryText(bytes)) {
        (void)due->ToLocalTime();
        if (engine::DateTime::FromBinaryText(due->ToBinaryText()) != due) std::abort();
    }

    fuzz::Clear(fuzz::Folder() / "data");
    fuzz::WriteFile(Preferences::FilePath(), bytes);
    Preferences::Reload();
    const std::string reward = Preferences::GetString("DAILY_REWARD", "none");
    const int music = Preferences::GetInt("MusicPreference", -7);
    const float volume = Preferences::GetFloat("Volume", -7.0f);
    if (auto due = engine::DateTime::FromBinaryText(reward)) (void)due->ToLocalTime();
    if (!Preferences::Save()) std::abort();
    Preferences::Reload();
    if (Preferences::GetString("DAILY_REWARD", "none") != reward ||
        Preferences::GetInt("MusicPreference", -7) != music)
        std::abort();
    const float again = Preferences::GetFloat("Volume", -7.0f);
    if (again != volume && !(again != again && volume != volume)) std::abort();
    return 0;
}
