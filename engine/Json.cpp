#include "engine/Json.h"

#include <array>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// What each byte is to Compact: 1 whitespace, 2 a character that ends the token before it and
// starts its own (so whitespace beside it separates nothing), 3 the quote, which is one of those
// too, 0 anything else.
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (unsigned char c : {' ', '\n', '\t', '\r'}) kinds[c] = 1;
    for (unsigned char c : {'{', '}', '[', ']', ':', ','}) kinds[c] = 2;
    kinds['"'] = 3;
    return kinds;
}();

// The text with the whitespace that separates no tokens taken out and every other run of it made
// one space: the same tokens in the same order, so the same document or a failure, at a fraction of
// the parser's per-character cost (files written for people are more than half indentation).
// Strings are copied as they are, escapes and all.
std::string Compact(std::string_view text) {
    std::string out(text.size(), '\0');
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    char* const first = out.data();
    char* o = first;
    while (p < end) {
        const uint8_t kind = kByteKinds[*p];
        if (kind == 0 || kind == 2) {
            *o++ = static_cast<char>(*p++);
        } else if (kind == 3) {
            // To the next quote that no backslash escapes (or the end), copied in one piece.
            const unsigned char* close = p + 1;
            for (;;) {
                const void* quote = std::memchr(close, '"', static_cast<size_t>(end - close));
                close = quote ? static_cast<const unsigned char*>(quote) : end;
                if (close == end) break;
                size_t backslashes = 0;
                while (close - backslashes > p + 1 &&
                       close[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0) break;
                ++close;
            }
            if (close < end) ++close;
            std::memcpy(o, p, static_cast<size_t>(close - p));
            o += close - p;
            p = close;
        } else {
            const bool afterToken = o != first && kByteKinds[static_cast<unsigned char>(o[-1])] < 2;
            while (p < end && kByteKinds[*p] == 1) ++p;
            // At either end of the text the space stays: a byte order mark counts only first.
            if (o == first || p == end || (afterToken && kByteKinds[*p] < 2)) *o++ = ' ';
        }
    }
    out.resize(static_cast<size_t>(o - first));
    return out;
}

bool ParseAsIs(std::string_view text, json& out, std::string& error) {
    json doc;
    Builder builder(doc);
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true)) {
        error = builder.Error();
        return false;
    }
    out = std::move(doc);
    return true;
}

// A reader for the plain run of files, feeding the same Builder: it takes only what it is sure
// the library reads the same way and gives up on anything else (a byte order mark, \u escapes,
// integers of more than 18 digits, any fault), which the library then reads, so the documents and
// the messages are the library's. It is several times quicker than the library's lexer.
class QuickReader {
public:
    QuickReader(std::string_view text, Builder& builder)
        : p_(reinterpret_cast<const unsigned char*>(text.data())),
          end_(p_ + text.size()),
          builder_(builder) {}

    bool Read() {
        if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) return false;
        SkipSpace();
        if (!Value()) return false;
        SkipSpace();
        return p_ == end_;
    }

private:
    void SkipSpace() {
        while (p_ < end_ && kByteKinds[*p_] == 1) ++p_;
    }
    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    bool Value() {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return Object();
            case '[':
                return Array();
            case '"': {
                std::string v;
                return String(v) && builder_.string(v);
            }
            case 't':
                return Literal("true") && builder_.boolean(true);
            case 'f':
                return Literal("false") && builder_.boolean(false);
            case 'n':
                return Literal("null") && builder_.null();
            default:
                return Number();
        }
    }

    bool Object() {
        ++p_;
        if (!builder_.start_object(static_cast<std::size_t>(-1))) return false;
        SkipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return builder_.end_object();
        }
        for (;;) {
            std::string key;
            if (p_ == end_ || *p_ != '"' || !String(key) || !builder_.key(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            if (!Value()) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return builder_.end_object();
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    bool Array() {
        ++p_;
        if (!builder_.start_array(static_cast<std::size_t>(-1))) return false;
        SkipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return builder_.end_array();
        }
        for (;;) {
            if (!Value()) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return builder_.end_array();
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    // Bytes of well-formed UTF-8 after a lead byte, as the library checks them; -1 for a bad lead.
    static int Continuations(unsigned char lead, unsigned char& lo, unsigned char& hi) {
        lo = 0x80;
        hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) return 1;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead >= 0xE0 && lead <= 0xEF) return 2;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
        if (lead >= 0xF0 && lead <= 0xF4) return 3;
        return -1;
    }

    bool String(std::string& out) {
        ++p_;
        for (;;) {
            const unsigned char* run = p_;
            while (p_ < end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
            out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run));
            if (p_ == end_ || *p_ < 0x20) return false;
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (end_ - p_ < 2) return false;
                char plain;
                switch (p_[1]) {
                    case '"':
                        plain = '"';
                        break;
                    case '\\':
                        plain = '\\';
                        break;
                    case '/':
                        plain = '/';
                        break;
                    case 'b':
                        plain = '\b';
                        break;
                    case 'f':
                        plain = '\f';
                        break;
                    case 'n':
                        plain = '\n';
                        break;
                    case 'r':
                        plain = '\r';
                        break;
                    case 't':
                        plain = '\t';
                        break;
                    default:
                        return false;  // \u and faults: the library's
                }
                out.push_back(plain);
                p_ += 2;
                continue;
            }
            unsigned char lo, hi;
            const int more = Continuations(c, lo, hi);
            if (more < 0 || end_ - p_ <= more) return false;
            if (p_[1] < lo || p_[1] > hi) return false;
            for (int k = 2; k <= more; ++k)
                if (p_[k] < 0x80 || p_[k] > 0xBF) return false;
            out.append(reinterpret_cast<const char*>(p_), static_cast<size_t>(more + 1));
            p_ += more + 1;
        }
    }

    static bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool Number() {
        const unsigned char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !Digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        const size_t intDigits = static_cast<size_t>(p_ - start) - (negative ? 1 : 0);
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        // What follows a number must end it, as in the library (which then reads it as the next token).
        if (p_ < end_ && kByteKinds[*p_] == 0) return false;
        if (!isFloat) {
            if (intDigits > 18) return false;  // the library's overflow rules: left to it
            uint64_t v = 0;
            for (const unsigned char* d = start + (negative ? 1 : 0); d < p_; ++d) v = v * 10 + (*d - '0');
            // The library reads "-0" and every other negative as a signed integer, the rest unsigned.
            return negative ? builder_.number_integer(-static_cast<int64_t>(v)) : builder_.number_unsigned(v);
        }
        const size_t length = static_cast<size_t>(p_ - start);
        char buffer[64];
        if (length >= sizeof buffer || decimalPoint_ != '.') return false;
        std::memcpy(buffer, start, length);
        buffer[length] = '\0';
        char* stop = nullptr;
        const double v = std::strtod(buffer, &stop);
        if (stop != buffer + length || !std::isfinite(v)) return false;
        return builder_.number_float(v, raw_);
    }

    const unsigned char* p_;
    const unsigned char* const end_;
    Builder& builder_;
    const char decimalPoint_ = *std::localeconv()->decimal_point;
    const json::string_t raw_;
};

}  // namespace

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
    {
        json doc;
        Builder builder(doc);
        if (QuickReader(text, builder).Read()) {
            out = std::move(doc);
            return true;
        }
    }
    if (ParseAsIs(Compact(text), out, error)) return true;
    // A failure is read again from the text itself, so its line and column are the file's.
    return ParseAsIs(text, out, error);
}

std::string CompactForTest(std::string_view text) {
    return Compact(text);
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
