// Any bytes as a JSON file: the engine's reader gives one error line or a document, and a document
// only where the library reads the same one (the quick reader must never accept what the library
// refuses, nor read a value another way).
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/Json.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json doc;
    std::string error;
    if (!engine::Json::Parse(text, doc, error)) {
        if (!fuzz::OneLine(error)) std::abort();
        return 0;
    }
    nlohmann::json library;
    try {
        library = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        std::abort();  // accepted what the library refuses
    }
    if (doc.dump() != library.dump()) std::abort();
    return 0;
}
