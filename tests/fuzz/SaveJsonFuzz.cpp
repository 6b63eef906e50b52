// Any bytes as the JSON of `save write`: one line and exit 1 with nothing written, or a save file
// that `save dump` gives back as the same record.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "game/persistence/SaveJson.h"
#include "game/persistence/SaveTool.h"
#include "tests/fuzz/FuzzSupport.h"

namespace Helpers = ZPEngine::Scripts::Managers::Helpers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    const std::string file = (fuzz::Folder() / "ZP.dat").string();
    std::filesystem::remove(file);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream err;
    const int code = Helpers::SaveWrite(file, in, err);
    if (code != 0) {
        const std::string e = err.str();
        if (e.empty() || e.back() != '\n' || e.find('\n') != e.size() - 1) std::abort();
        if (std::filesystem::exists(file)) std::abort();
        return 0;
    }
    std::ostringstream dumped, dumpErr;
    if (Helpers::SaveDump(file, dumped, dumpErr) != 0) std::abort();
    // The dump written back gives the same bytes.
    const std::string first = [&] {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    std::istringstream again(dumped.str());
    std::ostringstream againErr;
    if (Helpers::SaveWrite(file, again, againErr) != 0) std::abort();
    std::ifstream f(file, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(f), {}) != first) std::abort();
    return 0;
}
