#include "engine/Json.h"

#include <cctype>
#include <set>
#include <vector>

#include "engine/Numbers.h"

namespace engine::Json {
namespace {

using nlohmann::json;

struct Refused {
    std::string message;
};

// Follows the parser's events to know where it is (for messages), how deep, and which keys each
// open object has had so far.
class Tracker {
public:
    bool Event(int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                if (frames_.size() >= static_cast<size_t>(MaxDepth))
                    throw Refused{Where() + "nested deeper than " + std::to_string(MaxDepth) + " levels"};
                frames_.push_back({event == json::parse_event_t::object_start, {}, 0, {}});
                break;
            case json::parse_event_t::key: {
                Frame& top = frames_.back();
                const std::string& key = parsed.get_ref<const std::string&>();
                if (!top.keys.insert(key).second) {
                    top.key = key;
                    throw Refused{Where() + "the key is given twice"};
                }
                top.key = key;
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                frames_.pop_back();
                Advance();
                break;
            case json::parse_event_t::value:
                Advance();
                break;
        }
        return true;
    }

    // "objects[0].name: " for the value being read, or "" at the top.
    std::string Where() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (f.object) {
                if (f.key.empty() && f.keys.empty()) continue;
                std::string key = f.key;
                bool plain = !key.empty();
                for (char c : key) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
                if (plain) {
                    if (!path.empty()) path += '.';
                    path += key;
                } else {
                    path.append("[").append(Numbers::Quote(key, 40)).append("]");
                }
            } else {
                path.append("[").append(std::to_string(f.index)).append("]");
            }
        }
        // A deep path is shown by its two ends.
        if (path.size() > 120) {
            std::string shown = path.substr(0, 60);
            shown.append("...").append(path, path.size() - 40, 40);
            path = std::move(shown);
        }
        if (!path.empty()) path.append(": ");
        return path;
    }

private:
    struct Frame {
        bool object;
        std::string key;
        size_t index;
        std::set<std::string> keys;
    };
    void Advance() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }
    std::vector<Frame> frames_;
};

// The library's message without its "[json.exception.parse_error.101] " prefix, kept short: it
// may quote a long token of the file.
std::string Plain(const std::string& what) {
    std::string s = what;
    if (!s.empty() && s.front() == '[') {
        size_t close = s.find("] ");
        if (close != std::string::npos) s.erase(0, close + 2);
    }
    if (s.rfind("parse error at ", 0) == 0) s.erase(0, 15);
    constexpr size_t limit = 200;
    if (s.size() > limit) s = s.substr(0, limit) + "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return s;
}

}  // namespace

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
    Tracker tracker;
    try {
        json doc = json::parse(
            text.begin(), text.end(),
            [&tracker](int depth, json::parse_event_t event, json& parsed) {
                return tracker.Event(depth, event, parsed);
            },
            true);
        out = std::move(doc);
        return true;
    } catch (const Refused& r) {
        error = r.message;
    } catch (const json::out_of_range& e) {
        // The only range error of the parser: a number beyond the double range.
        std::string number = e.what();
        size_t open = number.find('\'');
        size_t close = number.rfind('\'');
        number = open != std::string::npos && close > open ? number.substr(open + 1, close - open - 1) : "";
        error = tracker.Where() + "number " + (number.size() > 40 ? number.substr(0, 40) + "..." : number) +
                " is out of range for a double";
    } catch (const json::exception& e) {
        error = "not valid JSON: " + Plain(e.what());
    }
    return false;
}

std::string KindOf(const nlohmann::json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

}  // namespace engine::Json
