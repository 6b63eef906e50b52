#include "game/persistence/SaveTool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "engine/AtomicFile.h"
#include "engine/Files.h"
#include "engine/Json.h"
#include "game/persistence/Nrbf.h"
#include "game/persistence/SaveJson.h"
#include "game/persistence/SaveLoadManager.h"

namespace ZPEngine::Scripts::Managers::Helpers {
namespace {

// Messages may quote the file's own text: keep them to one line.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// The target of `save write` is a save file: a regular file or a new name. Anything else (a device,
// a folder, a FIFO, a link) is refused rather than replaced: the rename would put a regular file
// in the place of /dev/null or of a link the player made. "" when the target may be written.
std::string RefusedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "" : std::string("cannot look at it: ") + std::strerror(errno);
    if (S_ISREG(st.st_mode)) return "";
    const char* what = S_ISLNK(st.st_mode)                          ? "a link"
                       : S_ISDIR(st.st_mode)                        ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
    return std::string("it is ") + what + "; save write replaces only a regular file or makes a new one";
}

}  // namespace

int SaveDump(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    std::string error;
    if (!ReadSaveFile(path, bytes, &error)) {
        err << OneLine("cannot read " + path + ": " + error) << '\n';
        return 1;
    }
    Nrbf::ReadResult read = Nrbf::Read(bytes);
    if (read.Status == Nrbf::ReadStatus::NotGameData) {
        err << OneLine(path + " holds no GameData: " + read.Message) << '\n';
        return 1;
    }
    if (!read.Ok()) {
        err << OneLine(path + " is damaged: " + read.Message) << '\n';
        return 1;
    }
    out << GameDataToJson(read.Data).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return out ? 0 : 1;
}

int SaveWrite(const std::string& path, std::istream& in, std::ostream& err) {
    if (std::string why = RefusedTarget(path); !why.empty()) {
        err << OneLine("cannot write " + path + ": " + why) << '\n';
        return 1;
    }
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxSaveJsonBytes) {
            err << "bad JSON on standard input: larger than " << engine::SizeText(kMaxSaveJsonBytes) << '\n';
            return 1;
        }
    }
    // The bounded parse: a number beyond the double range, a key given twice or a deep nesting is
    // one line, never an uncaught exception or a silent choice.
    nlohmann::json json;
    std::string why;
    if (!engine::Json::Parse(text, json, why)) {
        err << OneLine("bad JSON on standard input: " + why) << '\n';
        return 1;
    }
    GameData data;
    std::string error;
    if (!GameDataFromJson(json, data, &error)) {
        err << OneLine("bad save: " + error) << '\n';
        return 1;
    }
    const std::string bytes = Nrbf::Write(data);
    // A record the game would refuse to read back is not written.
    if (bytes.size() > kMaxSaveFileBytes) {
        err << OneLine("cannot write " + path + ": the record would be " + std::to_string(bytes.size()) +
                       " bytes, larger than the " + engine::SizeText(kMaxSaveFileBytes) +
                       " a save file may hold")
            << '\n';
        return 1;
    }
    if (!engine::WriteFileAtomically(path, bytes, &error)) {
        err << OneLine("cannot write " + path + ": " + error) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
