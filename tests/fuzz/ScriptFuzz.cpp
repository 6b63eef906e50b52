// Any bytes as a headless script: the actions in time order with finite numbers, or one error
// line naming the file and line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Script.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const app::ParsedScript parsed =
        app::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.script");
    if (!parsed.error.empty()) {
        if (!fuzz::OneLine(parsed.error) || parsed.error.rfind("fuzz.script:", 0) != 0) std::abort();
        if (!parsed.actions.empty()) std::abort();
        return 0;
    }
    double previous = 0;
    for (const app::ScriptAction& a : parsed.actions) {
        if (!std::isfinite(a.time) || a.time < previous || !std::isfinite(a.point.x) ||
            !std::isfinite(a.point.y))
            std::abort();
        previous = a.time;
    }
    return 0;
}
