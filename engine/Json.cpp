#include "engine/Json.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// Reads the documents the game ships, and most others, faster than the library's lexer, which
// copies every character it reads into a token and tracks its line: ASCII strings without escapes,
// numbers as the library reads them, no byte order mark. It feeds the same builder; on anything
// else, or anything wrong, it gives up and the library reads the text from the start, so what is
// read and every message stay the library's.
class PlainReader {
public:
    PlainReader(std::string_view text, Builder& builder) : text_(text), builder_(builder) {}

    bool Read() {
        if (!Value()) return false;
        Space();
        return at_ == text_.size();
    }

private:
    void Space() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++at_;
        }
    }
    bool Take(char c) {
        Space();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool String(std::string& out) {
        const size_t start = ++at_;  // past the quote
        for (; at_ < text_.size(); ++at_) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out.assign(text_.substr(start, at_ - start));
                ++at_;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
        }
        return false;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    bool Number() {
        const size_t start = at_;
        const bool negative = text_[at_] == '-';
        if (negative) ++at_;
        if (at_ >= text_.size() || !Digit(text_[at_])) return false;
        uint64_t magnitude = 0;
        bool overflow = false;
        if (text_[at_] == '0') {
            ++at_;
        } else {
            for (; at_ < text_.size() && Digit(text_[at_]); ++at_) {
                const auto digit = static_cast<uint64_t>(text_[at_] - '0');
                if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
                magnitude = magnitude * 10 + digit;
            }
        }
        bool whole = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            whole = false;
            if (++at_ >= text_.size() || !Digit(text_[at_])) return false;
            while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            whole = false;
            if (++at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (at_ >= text_.size() || !Digit(text_[at_])) return false;
            while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        }
        // A digit right after the number ("01") is the library's error to report.
        if (at_ < text_.size() && Digit(text_[at_])) return false;
        if (whole && !overflow) {
            if (!negative) return builder_.number_unsigned(magnitude);
            constexpr uint64_t kMostNegative = uint64_t{1} << 63;
            if (magnitude > kMostNegative) return false;  // the library reads it as a double
            return builder_.number_integer(
                magnitude == kMostNegative ? INT64_MIN : -static_cast<json::number_integer_t>(magnitude));
        }
        if (whole) return false;  // an integer past 64 bits: the library reads it as a double
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        if (!ExactDecimal(std::string_view(first, static_cast<size_t>(last - first)), value)) {
            const auto [end, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
        }
        json::string_t raw(first, last);
        return builder_.number_float(value, raw);
    }
    // The value of a decimal whose digits make an integer a double holds exactly and whose power of
    // ten is one too (up to 10^22): one multiplication or division then rounds as reading the text
    // would, to the same double, without the long arithmetic a general reader needs (slow in wasm).
    // False for any other number.
    static bool ExactDecimal(std::string_view token, double& out) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr uint64_t kExactLimit = uint64_t{1} << 53;
        size_t i = 0;
        const bool negative = token[i] == '-';
        if (negative) ++i;
        uint64_t digits = 0;
        int scale = 0;
        bool fraction = false;
        for (; i < token.size(); ++i) {
            const char c = token[i];
            if (c == '.') {
                fraction = true;
                continue;
            }
            if (!Digit(c)) break;
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            if (digits > kExactLimit) return false;
            if (fraction) --scale;
        }
        if (i < token.size()) {  // the exponent
            ++i;
            const bool down = token[i] == '-';
            if (token[i] == '+' || token[i] == '-') ++i;
            int exponent = 0;
            for (; i < token.size(); ++i) {
                exponent = exponent * 10 + (token[i] - '0');
                if (exponent > 1000) return false;
            }
            scale += down ? -exponent : exponent;
        }
        if (scale < -22 || scale > 22) return false;
        double value = static_cast<double>(digits);
        value = scale < 0 ? value / kPowers[-scale] : value * kPowers[scale];
        out = negative ? -value : value;
        return true;
    }
    bool Value() {
        Space();
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{': {
                ++at_;
                if (!builder_.start_object(std::string::npos)) return false;
                if (Take('}')) return builder_.end_object();
                do {
                    Space();
                    if (at_ >= text_.size() || text_[at_] != '"') return false;
                    std::string key;
                    if (!String(key) || !builder_.key(key) || !Take(':') || !Value()) return false;
                } while (Take(','));
                return Take('}') && builder_.end_object();
            }
            case '[': {
                ++at_;
                if (!builder_.start_array(std::string::npos)) return false;
                if (Take(']')) return builder_.end_array();
                do {
                    if (!Value()) return false;
                } while (Take(','));
                return Take(']') && builder_.end_array();
            }
            case '"': {
                std::string value;
                return String(value) && builder_.string(value);
            }
            case 't':
                return Word("true") && builder_.boolean(true);
            case 'f':
                return Word("false") && builder_.boolean(false);
            case 'n':
                return Word("null") && builder_.null();
            default:
                return Number();
        }
    }

    std::string_view text_;
    Builder& builder_;
    size_t at_ = 0;
};

}  // namespace

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
    {
        json doc;
        Builder builder(doc);
        if (PlainReader(text, builder).Read()) {
            out = std::move(doc);
            return true;
        }
    }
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
