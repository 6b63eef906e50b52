#pragma once
// Resources: the game's assets folder, its data assets, and handles to named assets.
//
// Layout under the assets root (Resources::SetRoot; app and tests set it):
//   resources/<path>.json   data assets, loaded by Resources::Load<T>("<path>")
//   materials/<name>.json   materials      } named assets, referenced by name from scene files and
//   sprites/<name>.json     sprites        } data assets; a name without a file is created on first
//   audio/<name>.json       audio clips    } use with default values
//
// A data asset file names its registered type and its designer fields, in the same forms as scene
// files (colours as "#RRGGBB[AA]" or arrays, enums by name, structs as objects, lists as arrays):
//   { "type": "Theme", "fields": { "m_Tags": [ ... ] } }
// A reference field (Ref<T>) of a data asset holds the resource path of another data asset. The
// asset's name is its file name without ".json".
//
// Loaded data assets are owned by Resources and live until UnloadAll (or SetRoot); keep them in
// Ref<T> to see that. Loading is synchronous and cached: loading a path again gives the same object.
#include <concepts>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

// Base of every data asset type.
class DataAsset : public Object {
public:
    ~DataAsset() override = default;
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Registered name of the type, or the C++ type name when unregistered.
    std::string_view TypeName() const;
    // The designer fields, by exact names. Override and call the base class's Fields first.
    virtual void Fields(FieldVisitor&) {}

private:
    std::string name_;
};

struct AssetTypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<DataAsset>()> create;
};

class AssetTypes {
public:
    static void Add(AssetTypeInfo info);  // a name registered twice is a programming error (throws)
    static const AssetTypeInfo* Find(std::string_view name);
    static const AssetTypeInfo* Find(std::type_index type);
};

template <class T>
struct AssetRegistration {
    explicit AssetRegistration(const char* name) {
        static_assert(std::is_base_of_v<DataAsset, T>);
        AssetTypes::Add({name, typeid(T), [] { return std::unique_ptr<DataAsset>(new T()); }});
    }
};

class Resources {
public:
    // The assets folder (the one holding resources/, materials/, sprites/, audio/). Setting it
    // unloads everything loaded so far. Empty (the start value) means no assets: every load finds
    // nothing and named assets are all defaults.
    static void SetRoot(std::string assetsRoot);
    static const std::string& Root();

    // True when the files under the root cannot change while the process runs (the browser's
    // packed, read-only assets; the start value there). Then the folder is listed once, at the first
    // question after SetRoot (or after this is set), and every existence check and folder listing is
    // answered from that list; only files on it are opened. Off natively, where an asset file a
    // designer adds or edits is found at its next load. Folders linked in by symbolic links are not
    // listed.
    static void SetFilesFixed(bool fixed);
    static bool FilesFixed();

    // The data asset at a resource path ("ThemesManager", "GameThemes/Night"), loaded on first use.
    // nullptr when there is no such file (silently), when the file is bad (one error line naming the
    // file and the field) or when the asset is not a T (one warning).
    template <class T>
    static T* Load(std::string_view path) {
        DataAsset* asset = LoadAny(path);
        if (!asset) return nullptr;
        T* typed = dynamic_cast<T*>(asset);
        if (!typed) WrongType(path, asset);
        return typed;
    }
    static DataAsset* LoadAny(std::string_view path);

    // Every data asset of type T (or derived) under a resource folder and its subfolders, in the
    // byte order of their paths relative to the folder ("a.json" < "b/a.json" < "c.json"). Files of
    // other types are skipped; bad files are skipped with their error line. "" is the whole folder.
    template <class T>
    static std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (DataAsset* a : LoadAllAny(folder))
            if (auto* t = dynamic_cast<T*>(a)) out.push_back(t);
        return out;
    }
    static std::vector<DataAsset*> LoadAllAny(std::string_view folder);

    // A data asset made at run time; owned by Resources like loaded ones, and not found by Load.
    template <class T>
    static T& Create(std::string name = "") {
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        ref.SetName(std::move(name));
        Adopt(std::move(owned));
        return ref;
    }

    // Destroys every data asset (loaded or created) and forgets every named asset; references to
    // data assets turn null. Handles to named assets keep what they hold.
    static void UnloadAll();

    // Runs `hook` at every UnloadAll (the named asset tables clear themselves through it).
    static void AddUnloadHook(std::function<void()> hook);

    // "<root>/<folder>/<name>.json" when `name` is a safe relative name and the file exists; its text
    // goes to `text`. Used by the named asset kinds.
    static bool ReadNamedAssetFile(std::string_view folder, std::string_view name, std::string& text,
                                   std::string& file);
    // True when "<root>/<folder>/<name>.json" exists for a safe relative name.
    static bool HasNamedAssetFile(std::string_view folder, std::string_view name);

    // A resource path or asset name is safe when it is relative and has no "." or ".." parts, no
    // backslash and no empty part.
    static bool IsSafeRelativePath(std::string_view path);

private:
    static void Adopt(std::unique_ptr<DataAsset> asset);
    static void WrongType(std::string_view path, const DataAsset* asset);
};

// Handle to a named asset (material, sprite, audio clip) for designer fields. In a scene or data
// asset file it is written { "name": "Gold" }; the asset is looked up (loaded or made) by T::Find on
// first use, so files may name assets that the code creates later. A handle can also hold an asset
// made in code, which then needs no name in any table. Copying a handle shares the asset.
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::nullptr_t) {}
    AssetRef(std::shared_ptr<T> asset) : asset_(std::move(asset)) {
        if (asset_) name_ = resolvedName_ = asset_->name();
    }
    explicit AssetRef(std::string name) : name_(std::move(name)) {}

    // nullptr for an empty handle.
    T* get() const {
        Resolve();
        return asset_.get();
    }
    const std::shared_ptr<T>& shared() const {
        Resolve();
        return asset_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    const std::string& name() const { return name_; }

    friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.get() == b.get(); }
    friend bool operator==(const AssetRef& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const AssetRef& a, const T* b) { return a.get() == b; }

    void Fields(FieldVisitor& v) { v("name", name_); }

    // Read back by the scene and asset readers: a name that no asset of the kind answers to is an
    // error at load, not a default-looking asset at the first frame. Kinds without Exists (audio
    // clips) accept any name.
    std::string Problem() const {
        if constexpr (requires(std::string_view n) {
                          { T::Exists(n) } -> std::convertible_to<bool>;
                          T::kFolder;
                      }) {
            if (!name_.empty() && !T::Exists(name_))
                return "\"" + name_ + "\" names no asset (there is no " + std::string(T::kFolder) + "/" +
                       name_ + ".json)";
        }
        return "";
    }

private:
    void Resolve() const {
        if (resolvedName_ == name_) return;
        asset_ = name_.empty() ? nullptr : T::Find(name_);
        resolvedName_ = name_;
    }
    std::string name_;
    mutable std::string resolvedName_;
    mutable std::shared_ptr<T> asset_;
};

// Handle to a data asset by resource path, for designer fields of scene components:
// { "path": "GameThemes/Night" }. Resolves through Resources::Load<T> at every use (cached there).
template <class T>
struct ResourceRef {
    std::string path;
    T* get() const { return path.empty() ? nullptr : Resources::Load<T>(path); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void Fields(FieldVisitor& v) { v("path", path); }
};

namespace detail {
// Colour in the file forms: "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a]; false otherwise.
bool ReadJsonColor(const nlohmann::json& value, Color& out);
// Reads a designer-field struct from a JSON object with the one field reader (engine/FieldReader.h);
// throws FieldError (a std::runtime_error) with "field: what".
void ReadJsonFields(const nlohmann::json& object, const std::function<void(FieldVisitor&)>& fields,
                    const std::string& prefix);
}  // namespace detail

}  // namespace engine

#define MUNCH_REGISTER_ASSET_CAT2(a, b) a##b
#define MUNCH_REGISTER_ASSET_CAT(a, b) MUNCH_REGISTER_ASSET_CAT2(a, b)
// Registers the data asset type T under its own name, next to its definition (in its .cpp).
#define MUNCH_REGISTER_ASSET(T)                                                                   \
    static const ::engine::AssetRegistration<T> MUNCH_REGISTER_ASSET_CAT(munchAssetRegistration_, \
                                                                         __LINE__)(#T)
