#include "engine/Resources.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Store {
    std::string root;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> loaded;  // by resource path
    std::vector<std::unique_ptr<DataAsset>> created;
    std::vector<std::function<void()>> unloadHooks;
};

Store& TheStore() {
    static Store store;
    return store;
}

struct TypeTables {
    std::map<std::string, std::unique_ptr<AssetTypeInfo>, std::less<>> byName;
    std::map<std::type_index, AssetTypeInfo*> byType;
};

TypeTables& Types() {
    static TypeTables tables;
    return tables;
}

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string KindOf(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

[[noreturn]] void Fail(const std::string& field, const std::string& what) {
    throw AssetError(field.empty() ? what : field + ": " + what);
}

float ReadFloat(const json& v, const std::string& field) {
    if (!v.is_number()) Fail(field, "expected a number, got " + KindOf(v));
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(field, "number out of range");
    return static_cast<float>(d);
}

std::vector<float> ReadFloats(const json& v, size_t min, size_t max, const std::string& field) {
    if (!v.is_array() || v.size() < min || v.size() > max)
        Fail(field, "expected an array of " + std::to_string(min) +
                        (min == max ? "" : " to " + std::to_string(max)) + " numbers, got " + KindOf(v));
    std::vector<float> out;
    for (auto& x : v) out.push_back(ReadFloat(x, field));
    return out;
}

void ReadField(const json& v, FieldRef f, const std::string& field);

void ReadStruct(const json& value, const FieldList& list, const std::string& prefix) {
    for (auto& [key, v] : value.items()) {
        const FieldList::Entry* entry = nullptr;
        for (auto& e : list.entries)
            if (e.name == key) {
                entry = &e;
                break;
            }
        std::string name = prefix.empty() ? key : prefix + "." + key;
        if (!entry) Fail(name, "unknown field");
        ReadField(v, entry->field, name);
    }
}

void ReadField(const json& v, FieldRef f, const std::string& field) {
    auto expect = [&](bool ok, const char* what) {
        if (!ok) Fail(field, std::string("expected ") + what + ", got " + KindOf(v));
    };
    switch (f.kind) {
        case FieldKind::Bool:
            expect(v.is_boolean(), "a boolean");
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            return;
        case FieldKind::Int: {
            expect(v.is_number(), "an integer");
            // Range first: converting an out-of-range number to int is not defined.
            double d = v.get<double>();
            if (v.is_number_integer()) {
                bool fits = v.is_number_unsigned()
                                ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
                if (!fits) Fail(field, "integer out of range");
                *static_cast<int*>(f.ptr) = static_cast<int>(v.get<int64_t>());
                return;
            }
            if (!(d >= INT_MIN && d <= INT_MAX) || d != std::floor(d)) Fail(field, "expected an integer");
            *static_cast<int*>(f.ptr) = static_cast<int>(d);
            return;
        }
        case FieldKind::Float:
            *static_cast<float*>(f.ptr) = ReadFloat(v, field);
            return;
        case FieldKind::Double:
            expect(v.is_number(), "a number");
            *static_cast<double*>(f.ptr) = v.get<double>();
            return;
        case FieldKind::String:
            expect(v.is_string(), "a string");
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            return;
        case FieldKind::Vector2: {
            auto a = ReadFloats(v, 2, 2, field);
            *static_cast<Vector2*>(f.ptr) = {a[0], a[1]};
            return;
        }
        case FieldKind::Vector3: {
            auto a = ReadFloats(v, 3, 3, field);
            *static_cast<Vector3*>(f.ptr) = {a[0], a[1], a[2]};
            return;
        }
        case FieldKind::Vector4: {
            auto a = ReadFloats(v, 4, 4, field);
            *static_cast<Vector4*>(f.ptr) = {a[0], a[1], a[2], a[3]};
            return;
        }
        case FieldKind::Quaternion: {
            auto a = ReadFloats(v, 3, 4, field);
            *static_cast<Quaternion*>(f.ptr) = a.size() == 3
                                                   ? Quaternion::Euler(a[0], a[1], a[2])
                                                   : Quaternion::Normalize({a[0], a[1], a[2], a[3]});
            return;
        }
        case FieldKind::Color: {
            Color c;
            if (!detail::ReadJsonColor(v, c))
                Fail(field,
                     "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\" or [r, g, b, a], got " + KindOf(v));
            *static_cast<Color*>(f.ptr) = c;
            return;
        }
        case FieldKind::Enum: {
            const std::vector<std::string>* names = f.ops->enumNames();
            if (v.is_string() && names) {
                for (size_t i = 0; i < names->size(); ++i)
                    if ((*names)[i] == v.get<std::string>()) {
                        f.ops->setInt(f.ptr, static_cast<int>(i));
                        return;
                    }
                std::string all;
                for (auto& n : *names) all += (all.empty() ? "" : ", ") + n;
                Fail(field, "unknown value \"" + v.get<std::string>() + "\" (one of: " + all + ")");
            }
            expect(v.is_number_integer(), names ? "a value name" : "an integer");
            int64_t n = v.get<int64_t>();
            int64_t limit = names ? static_cast<int64_t>(names->size()) - 1 : INT_MAX;
            if (n < (names ? 0 : INT_MIN) || n > limit) Fail(field, "value out of range");
            f.ops->setInt(f.ptr, static_cast<int>(n));
            return;
        }
        case FieldKind::Ref: {
            if (v.is_null()) {
                f.ops->setRef(f.ptr, nullptr);
                return;
            }
            expect(v.is_string(), "a resource path or null");
            DataAsset* target = Resources::LoadAny(v.get<std::string>());
            if (!target) Fail(field, "\"" + v.get<std::string>() + "\" names no data asset");
            if (!f.ops->setRef(f.ptr, target))
                Fail(field, "\"" + v.get<std::string>() + "\" has the wrong type");
            return;
        }
        case FieldKind::List: {
            expect(v.is_array(), "an array");
            f.ops->resize(f.ptr, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                ReadField(v[i], f.ops->element(f.ptr, i), field + "[" + std::to_string(i) + "]");
            return;
        }
        case FieldKind::Struct: {
            expect(v.is_object(), "an object");
            FieldList list;
            f.ops->visit(f.ptr, list);
            ReadStruct(v, list, field);
            return;
        }
    }
}

// "GameThemes/Night.json" and "GameThemes/Night" name the same asset.
std::string ResourceKey(std::string_view path) {
    std::string key(path);
    if (key.size() > 5 && key.ends_with(".json")) key.resize(key.size() - 5);
    return key;
}

}  // namespace

// ---------------------------------------------------------------- data assets

std::string_view DataAsset::TypeName() const {
    if (const AssetTypeInfo* info = AssetTypes::Find(std::type_index(typeid(*this)))) return info->name;
    return typeid(*this).name();
}

void AssetTypes::Add(AssetTypeInfo info) {
    TypeTables& t = Types();
    if (t.byName.count(info.name)) throw std::logic_error("data asset type registered twice: " + info.name);
    auto owned = std::make_unique<AssetTypeInfo>(std::move(info));
    t.byType[owned->type] = owned.get();
    std::string name = owned->name;
    t.byName.emplace(std::move(name), std::move(owned));
}

const AssetTypeInfo* AssetTypes::Find(std::string_view name) {
    auto& m = Types().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

const AssetTypeInfo* AssetTypes::Find(std::type_index type) {
    auto& m = Types().byType;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- resources

void Resources::SetRoot(std::string assetsRoot) {
    UnloadAll();
    TheStore().root = std::move(assetsRoot);
}

const std::string& Resources::Root() {
    return TheStore().root;
}

bool Resources::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

DataAsset* Resources::LoadAny(std::string_view path) {
    Store& store = TheStore();
    std::string key = ResourceKey(path);
    if (!IsSafeRelativePath(key)) {
        Log::Error("Resources: \"" + std::string(path) + "\" is not a valid resource path.");
        return nullptr;
    }
    if (auto it = store.loaded.find(key); it != store.loaded.end()) return it->second.get();
    if (store.root.empty()) return nullptr;

    fs::path file = fs::path(store.root) / "resources" / (key + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    std::string text;
    const std::string fileName = file.string();
    if (std::string why; !ReadWholeFile(fileName, text, &why)) {
        Log::Error(fileName + ": cannot be read (" + why + ").");
        return nullptr;
    }
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Log::Error(fileName + ": not valid JSON.");
        return nullptr;
    }
    try {
        if (!doc.is_object()) Fail("", "a data asset must be a JSON object");
        for (auto& [k, value] : doc.items())
            if (k != "type" && k != "fields") Fail(k, "unknown data asset property");
        auto typeIt = doc.find("type");
        if (typeIt == doc.end() || !typeIt->is_string()) Fail("type", "every data asset needs a type");
        const AssetTypeInfo* info = AssetTypes::Find(typeIt->get<std::string>());
        if (!info) Fail("type", "unknown data asset type '" + typeIt->get<std::string>() + "'");
        auto fieldsIt = doc.find("fields");
        if (fieldsIt != doc.end() && !fieldsIt->is_object())
            Fail("fields", "expected an object, got " + KindOf(*fieldsIt));

        std::unique_ptr<DataAsset> asset = info->create();
        DataAsset* raw = asset.get();
        size_t slash = key.rfind('/');
        raw->SetName(slash == std::string::npos ? key : key.substr(slash + 1));
        // In the table before its fields are read, so assets that refer to each other resolve.
        store.loaded.emplace(key, std::move(asset));
        try {
            if (fieldsIt != doc.end())
                detail::ReadJsonFields(
                    *fieldsIt, [raw](FieldVisitor& v) { raw->Fields(v); }, "");
        } catch (...) {
            store.loaded.erase(key);
            throw;
        }
        return raw;
    } catch (const std::exception& e) {
        Log::Error(fileName + ": " + e.what());
        return nullptr;
    }
}

std::vector<DataAsset*> Resources::LoadAllAny(std::string_view folder) {
    std::string base(folder);
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::vector<DataAsset*> out;
    if (!base.empty() && !IsSafeRelativePath(base)) {
        Log::Error("Resources: \"" + std::string(folder) + "\" is not a valid resource folder.");
        return out;
    }
    const std::string& root = TheStore().root;
    if (root.empty()) return out;
    fs::path dir = fs::path(root) / "resources" / base;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;

    std::vector<std::string> relative;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || it->path().extension() != ".json") continue;
        relative.push_back(it->path().lexically_relative(dir).generic_string());
    }
    std::sort(relative.begin(), relative.end());
    for (const std::string& rel : relative) {
        std::string key = base.empty() ? rel : base + "/" + rel;
        if (!IsSafeRelativePath(ResourceKey(key))) continue;  // e.g. a file named ".json"
        if (DataAsset* a = LoadAny(key)) out.push_back(a);
    }
    return out;
}

void Resources::Adopt(std::unique_ptr<DataAsset> asset) {
    TheStore().created.push_back(std::move(asset));
}

void Resources::WrongType(std::string_view path, const DataAsset* asset) {
    Log::Warning("Resources: \"" + std::string(path) + "\" is a " + std::string(asset->TypeName()) +
                 ", not the type asked for.");
}

void Resources::UnloadAll() {
    Store& store = TheStore();
    // Taken out first: a destructor that asks for resources finds an empty store, not a half one.
    auto loaded = std::move(store.loaded);
    auto created = std::move(store.created);
    store.loaded.clear();
    store.created.clear();
    loaded.clear();
    created.clear();
    for (auto& hook : store.unloadHooks) hook();
}

void Resources::AddUnloadHook(std::function<void()> hook) {
    TheStore().unloadHooks.push_back(std::move(hook));
}

bool Resources::ReadNamedAssetFile(std::string_view folder, std::string_view name, std::string& text,
                                   std::string& file) {
    const std::string& root = TheStore().root;
    if (root.empty() || !IsSafeRelativePath(name)) return false;
    fs::path path = fs::path(root) / folder / (std::string(name) + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    file = path.string();
    return ReadWholeFile(file, text);
}

bool Resources::HasNamedAssetFile(std::string_view folder, std::string_view name) {
    const std::string& root = TheStore().root;
    if (root.empty() || !IsSafeRelativePath(name)) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(root) / folder / (std::string(name) + ".json"), ec);
}

// ---------------------------------------------------------------- JSON helpers

namespace detail {

bool ReadJsonColor(const json& v, Color& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return false;
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        double d = v[i].get<double>();
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
        c[i] = static_cast<float>(d);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

void ReadJsonFields(const json& object, const std::function<void(FieldVisitor&)>& fields,
                    const std::string& prefix) {
    if (!object.is_object()) Fail(prefix, "expected an object, got " + KindOf(object));
    FieldList list;
    fields(list);
    ReadStruct(object, list, prefix);
}

}  // namespace detail

}  // namespace engine
