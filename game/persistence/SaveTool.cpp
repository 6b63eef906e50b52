#include "game/persistence/SaveTool.h"

#include <istream>
#include <ostream>

#include "engine/AtomicFile.h"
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
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<size_t>(in.gcount()));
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
    if (!engine::WriteFileAtomically(path, Nrbf::Write(data), &error)) {
        err << OneLine("cannot write " + path + ": " + error) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace ZPEngine::Scripts::Managers::Helpers
