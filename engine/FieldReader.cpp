/*
 * Walks a JSON value and a field description side by side, writing each value straight into the
 * memory the description points at. An object's keys are matched to listed fields, and each match
 * is switched on its kind; lists and structs recurse, so nesting in the data becomes nesting of
 * calls, with the dotted and indexed name growing along the way for error lines. Helpers either
 * throw a FieldError or return an error text, empty on success, which a caller that knows the
 * field's name turns into a throw. What a path refers to is left to the ReferenceReader handed
 * down through the recursion. Writing happens during the walk, so an error part way leaves the
 * fields already read changed.
 */
#include "engine/FieldReader.h"

#include <nlohmann/json.hpp>

#include "engine/Json.h"
#include "engine/Numbers.h"
#include "engine/Resources.h"

namespace engine {
namespace {

using nlohmann::json;

// Never returns, and callers rely on it: after a failed check they go straight on to use the
// value. An empty name, as for a root object read without a prefix, drops the "name: " part.
[[noreturn]] void Fail(const std::string& name, const std::string& what) {
    throw FieldError(name.empty() ? what : name + ": " + what);
}

std::string Got(const json& v) {
    return ", got " + Json::KindOf(v);
}

double Number(const json& v, const std::string& name, const char* expected) {
    if (!v.is_number()) Fail(name, std::string("expected ") + expected + Got(v));
    return v.get<double>();
}

// The number `v` holds as a float into `out`, or why it cannot be one; the caller names the field,
// so a name is made only for an error.
std::string FloatOf(const json& v, float& out) {
    if (!v.is_number()) return "expected a number" + Got(v);
    return Numbers::ToFloat(v.get<double>(), out);
}

float ReadFloat(const json& v, const std::string& name) {
    float out = 0;
    if (const std::string error = FloatOf(v, out); !error.empty()) Fail(name, error);
    return out;
}

int ReadInt(const json& v, const std::string& name) {
    // Integers are taken as they are: a double holds int64 values beyond 2^53 only roughly.
    if (v.is_number_integer()) {
        // The unsigned case is compared as unsigned: 18446744073709551615 read as int64 would turn
        // into -1 and pass the range check.
        const bool fits = v.is_number_unsigned()
                              ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                              : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
        if (!fits) Fail(name, v.dump() + " is out of range (-2147483648 to 2147483647)");
        return static_cast<int>(v.get<std::int64_t>());
    }
    // Only floating-point numbers such as 4.0, and values that are no number at all, get this far;
    // Number refuses the latter.
    int out = 0;
    std::string error = Numbers::ToInt(Number(v, name, "a whole number"), out);
    if (!error.empty()) Fail(name, error);
    return out;
}

// Reads 2 to 4 numbers into `out`, giving how many; an element's name is only made for its error.
size_t ReadFloats(const json& v, size_t min, size_t max, const std::string& name, float (&out)[4]) {
    // The size is checked before anything is written, and since callers pass at most 4 as `max`,
    // the loop below cannot run past `out`. With 3 to 4 allowed, an array of five gives "expected
    // an array of 3 to 4 numbers, got 5".
    if (!v.is_array() || v.size() < min || v.size() > max)
        Fail(name, "expected an array of " + std::to_string(min) +
                       (min == max ? "" : " to " + std::to_string(max)) + " numbers" +
                       (v.is_array() ? ", got " + std::to_string(v.size()) : Got(v)));
    // Elements of `out` beyond the array's size stay unset, so a caller that allows several sizes
    // must look at the returned count first.
    for (size_t i = 0; i < v.size(); ++i)
        if (const std::string error = FloatOf(v[i], out[i]); !error.empty())
            Fail(name + "[" + std::to_string(i) + "]", error);
    return v.size();
}

}  // namespace

void DataAssetReferences::Read(FieldRef field, const std::string& path, const std::string& name) {
    DataAsset* target = Resources::LoadAny(path);
    if (!target) Fail(name, Numbers::Quote(path) + " names no data asset");
    // The target's type is known only to the field's own setRef, whose false result is reported as
    // a wrong type.
    if (!field.ops->setRef(field.ptr, target)) Fail(name, Numbers::Quote(path) + " has the wrong type");
}

// Returns its error instead of throwing, because it has no field name to put in front. `out` is
// assigned only once the whole value has been accepted.
std::string ReadColor(const json& v, Color& out) {
    static const std::string forms = "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // Length and digits are settled here so that the std::stoi below, which throws on text it
        // cannot convert, only meets pairs of hex digits.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return forms + ", got " + Numbers::Quote(s);
        // Two hex digits from position `i`, scaled to 0..1: in "#FF8000", byte(3) reads "80",
        // which is 128 / 255, about 0.502.
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return "";
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return forms + Got(v);
    // Alpha starts at 1, so [r, g, b] gives an opaque colour. Array numbers are not divided by 255
    // as the hex digits are.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return forms + ", got " + Json::KindOf(v[i]) + " in the array";
        std::string error = Numbers::ToFloat(v[i].get<double>(), c[i]);
        if (!error.empty()) return error;
    }
    out = {c[0], c[1], c[2], c[3]};
    return "";
}

void ReadFields(const json& object, const FieldList& fields, const std::string& prefix,
                ReferenceReader& refs) {
    if (!object.is_object()) Fail(prefix, "expected an object" + Got(object));
    // One name buffer for all the fields: most are read without an error to name them in.
    std::string name;
    for (auto& [key, v] : object.items()) {
        if (prefix.empty()) {
            name.assign(key);
        } else {
            name.assign(prefix).append(".").append(key);
        }
        // A linear search in which the first entry of that name wins.
        const FieldList::Entry* entry = nullptr;
        for (auto& e : fields.entries)
            if (e.name == key) {
                entry = &e;
                break;
            }
        if (!entry) Fail(name, "unknown field");
        ReadField(v, entry->field, name, refs);
    }
}

// `f.kind` alone decides which type `f.ptr` is cast to, so the two must agree. Lists and structs
// come back here for their parts.
void ReadField(const json& v, FieldRef f, const std::string& name, ReferenceReader& refs) {
    auto expect = [&](bool ok, const char* what) {
        if (!ok) Fail(name, std::string("expected ") + what + Got(v));
    };
    switch (f.kind) {
        case FieldKind::Bool:
            expect(v.is_boolean(), "a boolean");
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            return;
        case FieldKind::Int:
            *static_cast<int*>(f.ptr) = ReadInt(v, name);
            return;
        case FieldKind::Float:
            *static_cast<float*>(f.ptr) = ReadFloat(v, name);
            return;
        case FieldKind::Double: {
            double d = Number(v, name, "a number");
            std::string error = Numbers::CheckFinite(d);
            if (!error.empty()) Fail(name, error);
            *static_cast<double*>(f.ptr) = d;
            return;
        }
        case FieldKind::String:
            expect(v.is_string(), "a string");
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            return;
        case FieldKind::Vector2: {
            float a[4];
            ReadFloats(v, 2, 2, name, a);
            *static_cast<Vector2*>(f.ptr) = {a[0], a[1]};
            return;
        }
        case FieldKind::Vector3: {
            float a[4];
            ReadFloats(v, 3, 3, name, a);
            *static_cast<Vector3*>(f.ptr) = {a[0], a[1], a[2]};
            return;
        }
        case FieldKind::Vector4: {
            float a[4];
            ReadFloats(v, 4, 4, name, a);
            *static_cast<Vector4*>(f.ptr) = {a[0], a[1], a[2], a[3]};
            return;
        }
        case FieldKind::Quaternion: {
            float a[4];
            // The count picks the meaning: three numbers are Euler angles, four are the
            // components, normalised so that hand-typed values need not have unit length.
            const size_t count = ReadFloats(v, 3, 4, name, a);
            *static_cast<Quaternion*>(f.ptr) = count == 3 ? Quaternion::Euler(a[0], a[1], a[2])
                                                          : Quaternion::Normalize({a[0], a[1], a[2], a[3]});
            return;
        }
        case FieldKind::Color: {
            // Read into a local first, so a refused colour leaves the field as it was.
            Color c;
            std::string error = ReadColor(v, c);
            if (!error.empty()) Fail(name, error);
            *static_cast<Color*>(f.ptr) = c;
            return;
        }
        case FieldKind::Enum: {
            // Null for an enum that does not name its values; such an enum takes numbers only and
            // has no range check beyond that of int.
            const std::vector<std::string>* names = f.ops->enumNames();
            if (v.is_string() && names) {
                // The position in the list is the value stored, so the names must stand in value
                // order, starting at 0.
                for (size_t i = 0; i < names->size(); ++i)
                    if ((*names)[i] == v.get_ref<const std::string&>()) {
                        f.ops->setInt(f.ptr, static_cast<int>(i));
                        return;
                    }
                std::string all;
                for (auto& n : *names) all += (all.empty() ? "" : ", ") + n;
                Fail(name, "unknown value " + Numbers::Quote(v.get_ref<const std::string&>()) +
                               " (one of: " + all + ")");
            }
            if (!v.is_number())
                Fail(name, std::string("expected ") + (names ? "a value name" : "a whole number") + Got(v));
            int value = ReadInt(v, name);
            // With three names, 0 to 2 are accepted and 3 is refused.
            if (names && (value < 0 || static_cast<size_t>(value) >= names->size()))
                Fail(name, "value " + std::to_string(value) + " is out of range (0 to " +
                               std::to_string(static_cast<int>(names->size()) - 1) + ")");
            f.ops->setInt(f.ptr, value);
            return;
        }
        case FieldKind::Ref:
            if (v.is_null()) {
                f.ops->setRef(f.ptr, nullptr);
                return;
            }
            expect(v.is_string(), "a path or null");
            refs.Read(f, v.get<std::string>(), name);
            return;
        case FieldKind::List: {
            expect(v.is_array(), "an array");
            // Sized up front because each element is then read in place through the pointer
            // `element` gives. An empty array sets the size to 0.
            f.ops->resize(f.ptr, v.size());
            std::string element;
            for (size_t i = 0; i < v.size(); ++i) {
                // Nested names build on this one: a field Price in the third element of Items is
                // reported as "Items[2].Price".
                element.assign(name).append("[").append(std::to_string(i)).append("]");
                ReadField(v[i], f.ops->element(f.ptr, i), element, refs);
            }
            return;
        }
        case FieldKind::Struct: {
            expect(v.is_object(), "an object");
            FieldList list;
            // The struct lists its own fields for the instance at `f.ptr`, so ReadFields writes
            // directly into it.
            f.ops->visit(f.ptr, list);
            ReadFields(v, list, name, refs);
            // A struct may judge its value as a whole once read (a named asset handle: that the
            // asset exists).
            if (f.ops->problem && refs.CheckProblems())
                if (std::string problem = f.ops->problem(f.ptr); !problem.empty()) Fail(name, problem);
            return;
        }
    }
}

}  // namespace engine
