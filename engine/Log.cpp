#include "engine/Log.h"

#include <cstdio>
#include <string>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

namespace engine {
namespace {

// One lock for the sinks and for writing: lines from several threads (worlds stepped in parallel)
// reach each sink one at a time and whole, and a sink removed is never called afterwards. Recursive,
// so a sink may itself write a line.
struct LogState {
    std::recursive_mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    LogLevel minimum = LogLevel::Info;
    bool defaultSink = true;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (level < s.minimum) return;
    // A copy: a sink may add or remove sinks while called.
    std::vector<Sink> sinks;
    sinks.reserve(s.sinks.size());
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    LogLine line{level, std::string(text)};
    if (s.defaultSink) {
        // Put together first and written at once: stderr is unbuffered, and formatted piece by
        // piece it costs a write for each piece.
        std::string out;
        out.reserve(line.text.size() + 12);
        out += '[';
        out += LogLevelName(level);
        out += "] ";
        out += line.text;
#ifdef __EMSCRIPTEN__
        // Straight to the page's error printer, where stderr's lines end up anyway: through the
        // file system, each byte is a call into the page's script.
        _emscripten_err(out.c_str());
#else
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stderr);
#endif
    }
    for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minimum = level;
}

void Log::SetDefaultSinkEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().defaultSink = enabled;
}

LogCapture::LogCapture() {
    {
        std::lock_guard lock(State().mutex);
        hadDefault_ = State().defaultSink;
        State().defaultSink = false;
    }
    sink_ = Log::AddSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
    Log::SetDefaultSinkEnabled(hadDefault_);
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    size_t n = 0;
    for (const auto& l : lines_) n += l.level == level ? 1 : 0;
    return n;
}

}  // namespace engine
