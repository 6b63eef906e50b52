/*
 * Turns resource paths into data assets. A path becomes a key without its extension, which is
 * looked up in the current world's store. On a miss the file is checked for, parsed, built through
 * the create function of its registered type and filled by the field reader. Assets and unload
 * hooks belong to a world, while the root, the fixed file list and the type tables belong to the
 * process. The root has to be set, and types registered, before the files that need them are
 * loaded.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/FieldReader.h"
#include "engine/Files.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#endif

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// What one world has loaded: each world loads its own copies, so game code may change them (a
// theme's colours, say) without reaching another world on another thread.
struct Store {
    // Keys have neither the "resources/" prefix nor the ".json" ending, as in "GameThemes/Night".
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> loaded;  // by resource path
    // Kept without a key, so LoadAny cannot find these and two of them may share a name.
    std::vector<std::unique_ptr<DataAsset>> created;
    std::vector<std::function<void()>> unloadHooks;
};

Store& TheStore() {
    return CurrentState<Store>();
}

// The regular files under a root, as paths relative to it ("materials/Gold.json"), in byte order.
struct FileList {
    std::set<std::string, std::less<>> files;
};

#ifdef __EMSCRIPTEN__
constexpr bool kFilesFixedAtStart = true;  // the assets are packed into the page: read-only
#else
constexpr bool kFilesFixedAtStart = false;
#endif

// The assets folder is the process's: set before worlds run, read by all of them.
struct RootSetting {
    std::mutex mutex;
    std::string root;
    std::atomic<bool> fixed = kFilesFixedAtStart;  // read without the lock: asked at every check
    // Shared and const, so a caller still reading a list keeps it alive when SetRoot or
    // SetFilesFixed drops it here.
    std::shared_ptr<const FileList> list;          // while fixed: made at the first question
};

RootSetting& TheRoot() {
    static RootSetting setting;
    return setting;
}

#ifdef __EMSCRIPTEN__
// The page's files are in memory: their folders are walked in the page's own file system, one call,
// in place of a directory stream and a system call for every few names. 0 (list through the
// directory streams) when the root is not a plain in-memory folder tree.
// The body is JavaScript, kept as written.
// clang-format off
EM_JS(char*, munch_list_memory_files, (const char* root), {
    var top;
    try {
        top = FS.lookupPath(UTF8ToString(root), {follow : true}).node;
    } catch (e) {
        return 0;
    }
    var names = [];
    var plain = true;
    (function walk(folder, prefix) {
        // One unsuitable folder anywhere spoils the whole walk: the names gathered so far are
        // thrown away and 0 is returned, so a partial list is not mistaken for a full one.
        if (!plain || folder.mount.type !== MEMFS || folder.mounted || !FS.isDir(folder.mode)) {
            plain = false;
            return;
        }
        Object.keys(folder.contents).forEach(function(name) {
            var node = folder.contents[name];
            if (FS.isDir(node.mode))
                walk(node, prefix + name + '/');
            else if (FS.isLink(node.mode))
                plain = false;  // links are followed by the streams' way
            else if (FS.isFile(node.mode))
                names.push(prefix + name);
        });
    })(top, "");
    if (!plain) return 0;
    var text = names.join('\n');
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    if (out) stringToUTF8(text, out, size);
    return out;
});
// clang-format on

bool ListMemoryFiles(const std::string& root, FileList& list) {
    // The text was allocated with _malloc on the JavaScript side, so this function owns it and has
    // to free it.
    char* text = munch_list_memory_files(root.c_str());
    if (!text) return false;
    std::string_view rest(text);
    while (!rest.empty()) {
        // The last name has no newline after it, so both ends are capped at the size. With
        // "a.json\nb.json" the first round takes 6 characters and drops 7; in the second, find
        // gives npos, so 6 are taken and 6 dropped, which ends the loop.
        const size_t end = std::min(rest.find('\n'), rest.size());
        list.files.emplace(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::free(text);
    return true;
}
#endif

std::shared_ptr<const FileList> ListFiles(const std::string& root) {
    auto list = std::make_shared<FileList>();
#ifdef __EMSCRIPTEN__
    if (ListMemoryFiles(root, *list)) return list;
    list->files.clear();
#endif
    std::error_code ec;
    const fs::path base(root);
    for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // A separate error code for each entry: a file whose status cannot be read is left out,
        // while an error in `ec` ends the walk with what was found so far.
        std::error_code fileEc;
        if (it->is_regular_file(fileEc))
            list->files.insert(it->path().lexically_relative(base).generic_string());
    }
    return list;
}

// The fixed file list of the root, or nullptr when the files may change (ask the file system).
std::shared_ptr<const FileList> FixedFiles() {
    RootSetting& setting = TheRoot();
    if (!setting.fixed) return nullptr;
    std::lock_guard lock(setting.mutex);
    // Checked again under the lock, since SetFilesFixed may have run after the first check. The
    // list is also made under the lock, so threads asking at the same time share one listing.
    if (!setting.fixed || setting.root.empty()) return nullptr;
    if (!setting.list) setting.list = ListFiles(setting.root);
    return setting.list;
}

// Whether "<root>/<relative>" is a regular file, from the fixed list when there is one.
bool IsAssetFile(const std::string& root, const std::string& relative) {
    // A list with no files is still a list: it answers false and the file system is not asked.
    if (std::shared_ptr<const FileList> list = FixedFiles()) return list->files.count(relative) != 0;
    std::error_code ec;
    return fs::is_regular_file(fs::path(root) / relative, ec);
}

// byName owns the entries and byType points into them, so an entry must not leave byName while
// byType still refers to it.
struct TypeTables {
    std::map<std::string, std::unique_ptr<AssetTypeInfo>, std::less<>> byName;
    std::map<std::type_index, AssetTypeInfo*> byType;
};

TypeTables& Types() {
    // Built at the first call, so registrations made by static objects in other source files find
    // the tables ready whatever order those files start in.
    static TypeTables tables;
    return tables;
}

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fail("type", "x") gives "type: x" and an empty field gives just "x". LoadAny catches the
// exception and puts the file name in front.
[[noreturn]] void Fail(const std::string& field, const std::string& what) {
    throw AssetError(field.empty() ? what : field + ": " + what);
}

// "GameThemes/Night.json" and "GameThemes/Night" name the same asset.
std::string ResourceKey(std::string_view path) {
    std::string key(path);
    // Only one ending is removed, so "a.json.json" becomes "a.json". A bare ".json" is exactly 5
    // long and stays as it is, so the key does not become empty.
    if (key.size() > 5 && key.ends_with(".json")) key.resize(key.size() - 5);
    return key;
}

}  // namespace

// ---------------------------------------------------------------- data assets

std::string_view DataAsset::TypeName() const {
    // typeid looks at the object's real class, so an unregistered class derived from a registered
    // one gets its C++ name, not its base's registered name.
    if (const AssetTypeInfo* info = AssetTypes::Find(std::type_index(typeid(*this)))) return info->name;
    return typeid(*this).name();
}

void AssetTypes::Add(AssetTypeInfo info) {
    TypeTables& t = Types();
    // Tested before either table is touched, so a throw leaves both as they were.
    if (t.byName.count(info.name)) throw std::logic_error("data asset type registered twice: " + info.name);
    auto owned = std::make_unique<AssetTypeInfo>(std::move(info));
    // A type registered under two names keeps both in byName, but here the later entry wins, and
    // TypeName reports that one.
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
    // Done before taking the lock: hooks and destructors may ask for resources, which can lock
    // this same mutex in FixedFiles, and a std::mutex cannot be locked twice by one thread.
    UnloadAll();
    std::lock_guard lock(TheRoot().mutex);
    TheRoot().root = std::move(assetsRoot);
    TheRoot().list.reset();
}

void Resources::SetFilesFixed(bool fixed) {
    std::lock_guard lock(TheRoot().mutex);
    TheRoot().fixed = fixed;
    // Dropped for either value, so setting it to true again makes a fresh listing. Assets already
    // loaded are not affected.
    TheRoot().list.reset();
}

bool Resources::FilesFixed() {
    return TheRoot().fixed;
}

const std::string& Resources::Root() {
    return TheRoot().root;
}

bool Resources::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= lets a trailing slash through to the empty part check: for "a/" the second round
    // starts at 2, the size, finds an empty part and rejects the path.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Whole parts are compared, so "a..b" passes while "a/../b" does not.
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
    // Comes before any look at the disk, so an asset already loaded is returned even if its file
    // has since changed or gone.
    if (auto it = store.loaded.find(key); it != store.loaded.end()) return it->second.get();
    if (Root().empty()) return nullptr;

    const std::string relative = "resources/" + key + ".json";
    if (!IsAssetFile(Root(), relative)) return nullptr;
    std::string text;
    const std::string fileName = (fs::path(Root()) / relative).string();
    if (std::string why; !ReadWholeFile(fileName, text, &why)) {
        Log::Error(fileName + ": cannot be read (" + why + ").");
        return nullptr;
    }
    json doc;
    std::string error;
    if (!Json::Parse(text, doc, error)) {
        Log::Error(fileName + ": " + error);
        return nullptr;
    }
    try {
        if (!doc.is_object()) Fail("", "a data asset must be a JSON object");
        // Stops a misspelt property, such as "field", from being silently ignored. A missing
        // "fields" is fine and leaves the asset as its create function made it.
        for (auto& [k, value] : doc.items())
            if (k != "type" && k != "fields") Fail(k, "unknown data asset property");
        auto typeIt = doc.find("type");
        if (typeIt == doc.end() || !typeIt->is_string()) Fail("type", "every data asset needs a type");
        const AssetTypeInfo* info = AssetTypes::Find(typeIt->get<std::string>());
        if (!info) Fail("type", "unknown data asset type '" + typeIt->get<std::string>() + "'");
        auto fieldsIt = doc.find("fields");
        if (fieldsIt != doc.end() && !fieldsIt->is_object())
            Fail("fields", "expected an object, got " + Json::KindOf(*fieldsIt));

        std::unique_ptr<DataAsset> asset = info->create();
        DataAsset* raw = asset.get();
        // For "GameThemes/Night" the last slash is at 10, so the name is "Night".
        size_t slash = key.rfind('/');
        raw->SetName(slash == std::string::npos ? key : key.substr(slash + 1));
        // In the table before its fields are read, so assets that refer to each other resolve.
        store.loaded.emplace(key, std::move(asset));
        try {
            if (fieldsIt != doc.end()) ReadFieldsOf(*fieldsIt, *raw);
        } catch (...) {
            // Without this, a later load of the path would return the half-read asset from the
            // table. Erasing destroys it, so the next load starts again from the file.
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
    // The empty folder means all of resources, so it has to skip a check that would reject it.
    if (!base.empty() && !IsSafeRelativePath(base)) {
        Log::Error("Resources: \"" + std::string(folder) + "\" is not a valid resource folder.");
        return out;
    }
    const std::string& root = Root();
    if (root.empty()) return out;
    std::vector<std::string> relative;
    if (std::shared_ptr<const FileList> list = FixedFiles()) {
        // The closing slash keeps "GameThemes" from also matching files in a folder such as
        // "GameThemes2".
        const std::string prefix = base.empty() ? "resources/" : "resources/" + base + "/";
        // The set is sorted, so paths sharing the prefix stand together: start at the first one
        // and stop at the first that differs.
        for (auto it = list->files.lower_bound(prefix); it != list->files.end() && it->starts_with(prefix);
             ++it)
            if (fs::path(*it).extension() == ".json") relative.push_back(it->substr(prefix.size()));
    } else {
        fs::path dir = fs::path(root) / "resources" / base;
        std::error_code ec;
        // A missing folder gives an empty result with no error line.
        if (!fs::is_directory(dir, ec)) return out;
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc) || it->path().extension() != ".json") continue;
            relative.push_back(it->path().lexically_relative(dir).generic_string());
        }
    }
    // Directory iteration has no set order, so sorting makes both branches load in the same order.
    std::sort(relative.begin(), relative.end());
    for (const std::string& rel : relative) {
        std::string key = base.empty() ? rel : base + "/" + rel;
        // Skipped here without a message, where LoadAny would log an error.
        if (!IsSafeRelativePath(ResourceKey(key))) continue;  // e.g. a file named ".json"
        if (DataAsset* a = LoadAny(key)) out.push_back(a);
    }
    return out;
}

void Resources::Adopt(std::unique_ptr<DataAsset> asset) {
    TheStore().created.push_back(std::move(asset));
}

// Load calls this only with a non-null asset. The asset stays in the store, so asking again with
// the right type finds it.
void Resources::WrongType(std::string_view path, const DataAsset* asset) {
    Log::Warning("Resources: \"" + std::string(path) + "\" is a " + std::string(asset->TypeName()) +
                 ", not the type asked for.");
}

void Resources::UnloadAll() {
    Store& store = TheStore();
    // Taken out first: a destructor that asks for resources finds an empty store, not a half one.
    auto loaded = std::move(store.loaded);
    auto created = std::move(store.created);
    // A moved-from container is valid but its contents are unspecified, so clearing makes sure
    // that both are empty before any destructor runs.
    store.loaded.clear();
    store.created.clear();
    loaded.clear();
    created.clear();
    // The hooks stay registered for the next unload. A hook must not call AddUnloadHook, because
    // growing the vector would invalidate this loop.
    for (auto& hook : store.unloadHooks) hook();
}

void Resources::AddUnloadHook(std::function<void()> hook) {
    TheStore().unloadHooks.push_back(std::move(hook));
}

bool Resources::ReadNamedAssetFile(std::string_view folder, std::string_view name, std::string& text,
                                   std::string& file) {
    const std::string& root = Root();
    if (root.empty() || !IsSafeRelativePath(name)) return false;
    // Unlike in LoadAny, an ending in the name is not removed: "Gold" reads "Gold.json", but
    // "Gold.json" would look for "Gold.json.json".
    const std::string relative = std::string(folder) + "/" + std::string(name) + ".json";
    if (!IsAssetFile(root, relative)) return false;
    // Filled in before reading, so when an existing file fails to read the caller still has its
    // name; when the file is missing, `file` is left untouched.
    file = (fs::path(root) / relative).string();
    return ReadWholeFile(file, text);
}

bool Resources::HasNamedAssetFile(std::string_view folder, std::string_view name) {
    const std::string& root = Root();
    if (root.empty() || !IsSafeRelativePath(name)) return false;
    // Tests existence only, so this can be true for a file that ReadNamedAssetFile then fails to
    // read.
    return IsAssetFile(root, std::string(folder) + "/" + std::string(name) + ".json");
}

// ---------------------------------------------------------------- JSON helpers

namespace detail {

bool ReadJsonColor(const json& v, Color& out) {
    // ReadColor returns an error text, and an empty one means success.
    return ReadColor(v, out).empty();
}

void ReadJsonFields(const json& object, const std::function<void(FieldVisitor&)>& fields,
                    const std::string& prefix) {
    FieldList list;
    // The callback has to run first: it fills the list with the fields that ReadFields then
    // matches against the JSON object.
    fields(list);
    DataAssetReferences refs;
    ReadFields(object, list, prefix, refs);
}

}  // namespace detail

}  // namespace engine
