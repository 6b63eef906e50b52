// Any bytes into the save stream reader: it must return, with a one-line reason when it refuses,
// and a record it accepts must come back the same after writing it again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/persistence/Nrbf.h"

namespace Nrbf = ZPEngine::Scripts::Managers::Helpers::Nrbf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Nrbf::ReadResult read = Nrbf::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.Ok()) {
        if (read.Message.empty() || read.Message.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    if (!read.Data.UnlockedPlayers || !read.Data.UnlockedShopItems) std::abort();
    // Compared as bytes, so NaN values count as equal to themselves.
    const std::string written = Nrbf::Write(read.Data);
    const Nrbf::ReadResult again = Nrbf::Read(written);
    if (!again.Ok() || Nrbf::Write(again.Data) != written) std::abort();
    return 0;
}
