#include "engine/Json.h"

#include <cctype>
#include <vector>

#include "engine/Numbers.h"

namespace engine::Json {
namespace {

using nlohmann::json;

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

// Builds the document from the parser's events, as the library's own builder does, and keeps
// what a message needs: where the value being read stands, how deep it is, and the keys each open
// object has had (the object itself holds them, so a repeated key costs one lookup).
class Builder {
public:
    explicit Builder(json& root) : root_(root) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(json::number_integer_t v) { return Value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(v); }
    bool number_float(json::number_float_t v, const json::string_t& /*raw*/) { return Value(v); }
    bool string(json::string_t& v) { return Value(std::move(v)); }
    bool binary(json::binary_t& v) { return Value(json::binary(std::move(v))); }

    bool start_object(std::size_t /*size*/) { return Open(json::value_t::object); }
    bool start_array(std::size_t /*size*/) { return Open(json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& key) {
        Frame& top = frames_.back();
        auto [at, fresh] = top.value->get_ref<json::object_t&>().try_emplace(std::move(key));
        top.key = &at->first;  // map keys stay where they are
        if (!fresh) return Refuse("the key is given twice");
        top.element = &at->second;
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& token,
                     const nlohmann::detail::exception& e) {
        // The only range error of the parser: a number beyond the double range.
        if (e.id == 406)
            return Refuse("number " + (token.size() > 40 ? token.substr(0, 40) + "..." : token) +
                          " is out of range for a double");
        error_ = "not valid JSON: " + Plain(e.what());
        return false;
    }

    const std::string& Error() const { return error_; }

private:
    struct Frame {
        json* value;
        const std::string* key = nullptr;  // the last key of an object
        json* element = nullptr;           // where an object's next value goes
    };

    json* Slot() {
        if (frames_.empty()) return &root_;
        Frame& top = frames_.back();
        if (top.value->is_array()) return &top.value->emplace_back();
        return top.element;
    }
    template <class V>
    bool Value(V&& v) {
        *Slot() = json(std::forward<V>(v));
        return true;
    }
    bool Open(json::value_t kind) {
        if (frames_.size() >= static_cast<size_t>(MaxDepth))
            return Refuse("nested deeper than " + std::to_string(MaxDepth) + " levels");
        json* slot = Slot();
        *slot = json(kind);
        // Most arrays of the game's files are vectors and colours of 2 to 4 numbers: room for four
        // at once spares them the growth from one.
        if (kind == json::value_t::array) slot->get_ref<json::array_t&>().reserve(4);
        frames_.push_back({slot});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return true;
    }
    bool Refuse(const std::string& why) {
        error_ = Where() + why;
        return false;
    }

    // "objects[0].name: " for the value being read, or "" at the top.
    std::string Where() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (f.value->is_object()) {
                if (!f.key) continue;
                const std::string& key = *f.key;
                bool plain = !key.empty();
                for (char c : key) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
                if (plain) {
                    if (!path.empty()) path += '.';
                    path += key;
                } else {
                    path.append("[").append(Numbers::Quote(key, 40)).append("]");
                }
            } else {
                // The element being read: an open container is the array's last element already,
                // a plain value is the one after those it has.
                size_t index = f.value->size() - (&f == &frames_.back() ? 0 : 1);
                path.append("[").append(std::to_string(index)).append("]");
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

    json& root_;
    std::vector<Frame> frames_;
    std::string error_;
};

}  // namespace

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
    json doc;
    Builder builder(doc);
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true)) {
        error = builder.Error();
        return false;
    }
    out = std::move(doc);
    return true;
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
