// Any bytes as the publisher's settings file: a key or none, with at most one warning line.
#include <cstdint>
#include <cstdlib>

#include "engine/Paths.h"
#include "game/publisher/PublisherSettings.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    static const bool once = [] {
        ::unsetenv(Harbeck::PublisherSettings::KeyVariable);
        std::filesystem::create_directories(fuzz::Folder() / "data");
        engine::SetPersistentDataPath((fuzz::Folder() / "data").string());
        return true;
    }();
    (void)once;
    fuzz::WriteFile(Harbeck::PublisherSettings::SettingsFilePath(),
                    std::string_view(reinterpret_cast<const char*>(data), size));
    if (auto key = Harbeck::PublisherSettings::AdSdkKey()) {
        if (key->empty()) std::abort();
        (void)Harbeck::PublisherSettings::IsWellFormedKey(*key);
    }
    return 0;
}
