// Any bytes as a theme text file through `munch themes load`: exit code 0 or 1, every problem one
// line of the tool's own form, at most one line per kind of problem, and the themes printed whole.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "app/ThemesTool.h"
#include "engine/Resources.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckLogLines();
    static const std::string file = (fuzz::Folder() / "themes.txt").string();
    static size_t themes = 0;
    if (themes == 0) {
        std::ostringstream out, err;
        if (app::ThemesSave(MUNCH_ASSETS_DIR, out, err) != 0) std::abort();
        const std::string text = out.str();
        for (char c : text) themes += c == '\n';
    }
    fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    engine::Resources::UnloadAll();  // every input starts from the shipped themes
    std::ostringstream out, err;
    const int code = app::ThemesLoad(MUNCH_ASSETS_DIR, file, out, err);
    if (code != 0 && code != 1) std::abort();
    const std::string printed = out.str();
    size_t lines = 0;
    for (char c : printed) lines += c == '\n';
    if (lines != themes) std::abort();
    std::istringstream problems(err.str());
    size_t count = 0;
    const std::string prefix = "munch: " + file + ": ";
    for (std::string line; std::getline(problems, line); ++count)
        if (line.rfind(prefix, 0) != 0) std::abort();
    // A dozen kinds of problem exist; a flood of one kind is still one line.
    if (count > 16 || (code == 0) != (count == 0)) std::abort();
    return 0;
}
