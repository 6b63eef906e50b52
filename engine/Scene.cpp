#include "engine/Scene.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

using nlohmann::json;

class SceneBuilder {
public:
    SceneBuilder(World& world, std::string source) : world_(world), source_(std::move(source)) {}

    BuiltScene Build(std::string_view text) {
        json doc;
        try {
            doc = json::parse(text);
        } catch (const json::parse_error& e) {
            throw SceneError(source_ + ": not valid JSON: " + e.what());
        }
        if (!doc.is_object()) Fail("", "", "the scene must be a JSON object");
        for (auto& [key, value] : doc.items())
            if (key != "objects" && key != "templates" && key != "layers")
                Fail("", key, "unknown scene section");
        if (auto it = doc.find("layers"); it != doc.end()) {
            if (!it->is_array()) Fail("", "layers", "expected an array of layer names");
            for (auto& l : *it) {
                if (!l.is_string()) Fail("", "layers", "expected an array of layer names");
                Layers::Define(l.get<std::string>());
            }
        }
        BuiltScene scene;
        if (auto it = doc.find("objects"); it != doc.end()) {
            if (!it->is_array()) Fail("", "objects", "expected an array of objects");
            for (auto& o : *it) BuildObject(o, nullptr, "", false, scene.objects);
        }
        if (auto it = doc.find("templates"); it != doc.end()) {
            if (!it->is_array()) Fail("", "templates", "expected an array of objects");
            for (auto& o : *it) BuildObject(o, nullptr, "$", true, scene.templates);
        }
        for (auto& o : scene.objects) built_.push_back(o.get());
        for (auto& o : scene.templates) built_.push_back(o.get());
        CollectRoots();
        for (auto& p : pending_) Resolve(p);
        return scene;
    }

private:
    struct Pending {
        FieldRef field;
        std::string path;
        std::string objectPath;
        std::string fieldPath;
    };

    [[noreturn]] void Fail(const std::string& objectPath, const std::string& field, const std::string& what) const {
        std::string msg = source_ + ":";
        if (!objectPath.empty()) msg += " " + objectPath + ":";
        if (!field.empty()) msg += " " + field + ":";
        throw SceneError(msg + " " + what);
    }

    static std::string KindOf(const json& v) {
        if (v.is_null()) return "null";
        if (v.is_boolean()) return "a boolean";
        if (v.is_number()) return "a number";
        if (v.is_string()) return "a string";
        if (v.is_array()) return "an array";
        return "an object";
    }

    void BuildObject(const json& node, GameObject* parent, const std::string& parentPath, bool isTemplate,
                     std::vector<std::unique_ptr<GameObject>>& out) {
        if (!node.is_object()) Fail(parentPath, "", "expected an object, got " + KindOf(node));
        auto nameIt = node.find("name");
        if (nameIt == node.end() || !nameIt->is_string() || nameIt->get<std::string>().empty())
            Fail(parentPath.empty() || parentPath == "$" ? "" : parentPath, "name", "every object needs a name");
        std::string name = nameIt->get<std::string>();
        std::string path = parentPath.empty() ? name : (parentPath == "$" ? "$" + name : parentPath + "/" + name);

        auto owned = std::unique_ptr<GameObject>(new GameObject(world_, name));
        GameObject& object = *owned;
        object.isTemplate_ = isTemplate;
        if (parent) {
            object.transform_->parent_ = parent->transform_;
            parent->transform_->children_.push_back(object.transform_);
        }
        out.push_back(std::move(owned));

        for (auto& [key, value] : node.items()) {
            if (key == "name" || key == "children" || key == "components") continue;
            if (key == "active") {
                if (!value.is_boolean()) Fail(path, key, "expected a boolean, got " + KindOf(value));
                object.activeSelf_ = value.get<bool>();
            } else if (key == "layer") {
                if (value.is_string()) {
                    object.layer_ = Layers::Define(value.get<std::string>());
                } else if (value.is_number_integer() && value.get<int>() >= 0 && value.get<int>() < 32) {
                    object.layer_ = value.get<int>();
                } else {
                    Fail(path, key, "expected a layer name, got " + KindOf(value));
                }
            } else if (key == "tag") {
                if (!value.is_string()) Fail(path, key, "expected a string, got " + KindOf(value));
                object.tag_ = value.get<std::string>();
            } else if (key == "position") {
                object.transform_->localPosition_ = ReadVector3(value, path, key);
            } else if (key == "rotation") {
                object.transform_->localRotation_ = Quaternion::Euler(ReadVector3(value, path, key));
            } else if (key == "scale") {
                object.transform_->localScale_ = ReadVector3(value, path, key);
            } else {
                Fail(path, key, "unknown object property");
            }
        }

        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) Fail(path, "components", "expected an array, got " + KindOf(*it));
            for (auto& c : *it) BuildComponent(c, object, path);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(path, "children", "expected an array, got " + KindOf(*it));
            for (auto& child : *it) BuildObject(child, &object, path, isTemplate, out);
        }
    }

    void BuildComponent(const json& node, GameObject& object, const std::string& path) {
        if (!node.is_object()) Fail(path, "components", "expected an object, got " + KindOf(node));
        auto typeIt = node.find("type");
        if (typeIt == node.end() || !typeIt->is_string()) Fail(path, "type", "every component needs a type");
        std::string type = typeIt->get<std::string>();
        const TypeInfo* info = TypeRegistry::Get().Find(type);
        if (!info) Fail(path, type, "unknown component type '" + type + "'");
        if (!info->create) Fail(path, type, "component type '" + type + "' cannot be created (abstract)");
        for (auto& [key, value] : node.items())
            if (key != "type" && key != "fields" && key != "enabled") Fail(path, type + "." + key, "unknown component property");

        std::unique_ptr<Component> component = info->create();
        Component* raw = component.get();
        component->gameObject_ = &object;
        object.components_.push_back(std::move(component));
        if (auto it = node.find("enabled"); it != node.end()) {
            if (!it->is_boolean()) Fail(path, type + ".enabled", "expected a boolean, got " + KindOf(*it));
            if (!raw->IsBehaviour()) Fail(path, type + ".enabled", "only behaviours can be disabled");
            static_cast<Behaviour*>(raw)->enabled_ = it->get<bool>();
        }
        if (auto it = node.find("fields"); it != node.end()) {
            if (!it->is_object()) Fail(path, type + ".fields", "expected an object, got " + KindOf(*it));
            FieldList list;
            raw->Fields(list);
            ReadStruct(*it, list, path, type);
        }
    }

    void ReadStruct(const json& value, const FieldList& list, const std::string& path, const std::string& prefix) {
        for (auto& [key, v] : value.items()) {
            const FieldList::Entry* entry = nullptr;
            for (auto& e : list.entries)
                if (e.name == key) {
                    entry = &e;
                    break;
                }
            if (!entry) Fail(path, prefix + "." + key, "unknown field");
            ReadField(v, entry->field, path, prefix + "." + key);
        }
    }

    Vector3 ReadVector3(const json& v, const std::string& path, const std::string& field) {
        auto a = ReadFloats(v, 3, 3, path, field);
        return {a[0], a[1], a[2]};
    }

    std::vector<float> ReadFloats(const json& v, size_t min, size_t max, const std::string& path,
                                  const std::string& field) {
        if (!v.is_array() || v.size() < min || v.size() > max)
            Fail(path, field,
                 "expected an array of " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) +
                     " numbers, got " + KindOf(v));
        std::vector<float> out;
        for (auto& x : v) {
            if (!x.is_number()) Fail(path, field, "expected numbers in the array, got " + KindOf(x));
            out.push_back(ReadFloat(x, path, field));
        }
        return out;
    }

    // A number that fits a float: converting a larger one would be undefined.
    float ReadFloat(const json& v, const std::string& path, const std::string& field) {
        if (!v.is_number()) Fail(path, field, "expected a number, got " + KindOf(v));
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            Fail(path, field, "number out of range");
        return static_cast<float>(d);
    }

    // A whole number in the range of int, given as an integer or as an integral number.
    int ReadInt(const json& v, const std::string& path, const std::string& field) {
        constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        if (v.is_number_integer()) {
            if (v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                       : (v.get<int64_t>() >= static_cast<int64_t>(lo) && v.get<int64_t>() <= static_cast<int64_t>(hi)))
                return static_cast<int>(v.get<int64_t>());
            Fail(path, field, "integer out of range");
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (!(d >= lo && d <= hi)) Fail(path, field, "integer out of range");
            if (d != std::trunc(d)) Fail(path, field, "expected an integer, got a fraction");
            return static_cast<int>(d);
        }
        Fail(path, field, "expected an integer, got " + KindOf(v));
    }

    Color ReadColor(const json& v, const std::string& path, const std::string& field) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
                return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
            }
            Fail(path, field, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\" or [r, g, b, a], got \"" + s + "\"");
        }
        auto a = ReadFloats(v, 3, 4, path, field);
        return {a[0], a[1], a[2], a.size() == 4 ? a[3] : 1.0f};
    }

    void ReadField(const json& v, FieldRef f, const std::string& path, const std::string& field) {
        auto expect = [&](bool ok, const char* what) {
            if (!ok) Fail(path, field, std::string("expected ") + what + ", got " + KindOf(v));
        };
        switch (f.kind) {
            case FieldKind::Bool:
                expect(v.is_boolean(), "a boolean");
                *static_cast<bool*>(f.ptr) = v.get<bool>();
                return;
            case FieldKind::Int:
                *static_cast<int*>(f.ptr) = ReadInt(v, path, field);
                return;
            case FieldKind::Float:
                *static_cast<float*>(f.ptr) = ReadFloat(v, path, field);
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
                auto a = ReadFloats(v, 2, 2, path, field);
                *static_cast<Vector2*>(f.ptr) = {a[0], a[1]};
                return;
            }
            case FieldKind::Vector3: *static_cast<Vector3*>(f.ptr) = ReadVector3(v, path, field); return;
            case FieldKind::Vector4: {
                auto a = ReadFloats(v, 4, 4, path, field);
                *static_cast<Vector4*>(f.ptr) = {a[0], a[1], a[2], a[3]};
                return;
            }
            case FieldKind::Quaternion: {
                auto a = ReadFloats(v, 3, 4, path, field);
                *static_cast<Quaternion*>(f.ptr) =
                    a.size() == 3 ? Quaternion::Euler(a[0], a[1], a[2]) : Quaternion::Normalize({a[0], a[1], a[2], a[3]});
                return;
            }
            case FieldKind::Color: *static_cast<Color*>(f.ptr) = ReadColor(v, path, field); return;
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
                    Fail(path, field, "unknown value \"" + v.get<std::string>() + "\" (one of: " + all + ")");
                }
                int value = ReadInt(v, path, field);
                if (names && (value < 0 || static_cast<size_t>(value) >= names->size()))
                    Fail(path, field, "value " + std::to_string(value) + " is out of range");
                f.ops->setInt(f.ptr, value);
                return;
            }
            case FieldKind::Ref:
                if (v.is_null()) {
                    f.ops->setRef(f.ptr, nullptr);
                    return;
                }
                expect(v.is_string(), "a reference path or null");
                pending_.push_back({f, v.get<std::string>(), path, field});
                return;
            case FieldKind::List: {
                expect(v.is_array(), "an array");
                f.ops->resize(f.ptr, v.size());
                for (size_t i = 0; i < v.size(); ++i)
                    ReadField(v[i], f.ops->element(f.ptr, i), path, field + "[" + std::to_string(i) + "]");
                return;
            }
            case FieldKind::Struct: {
                expect(v.is_object(), "an object");
                FieldList list;
                f.ops->visit(f.ptr, list);
                ReadStruct(v, list, path, field);
                if (f.ops->problem)
                    if (std::string problem = f.ops->problem(f.ptr); !problem.empty()) Fail(path, field, problem);
                return;
            }
        }
    }

    GameObject* FindStaged(std::string_view path) {
        bool isTemplate = !path.empty() && path.front() == '$';
        std::string_view rest = isTemplate ? path.substr(1) : path;
        size_t slash = rest.find('/');
        std::string_view rootName = rest.substr(0, slash);
        for (GameObject* root : isTemplate ? templateRoots_ : roots_) {
            if (root->name() != rootName) continue;
            if (slash == std::string_view::npos) return root;
            Transform* t = root->transform().Find(rest.substr(slash + 1));
            if (t) return &t->gameObject();
        }
        return nullptr;
    }

    void Resolve(const Pending& p) {
        GameObject* target = FindStaged(p.path);
        if (!target) Fail(p.objectPath, p.fieldPath, "reference \"" + p.path + "\" does not resolve to an object");
        Object* resolved = p.field.ops->fromGameObject(target);
        if (!resolved)
            Fail(p.objectPath, p.fieldPath,
                 "object \"" + p.path + "\" has no component of the field's type");
        if (!p.field.ops->setRef(p.field.ptr, resolved))
            Fail(p.objectPath, p.fieldPath, "reference \"" + p.path + "\" has the wrong type");
    }

    void CollectRoots() {
        for (GameObject* o : built_)
            if (!o->transform().Parent()) (o->IsTemplate() ? templateRoots_ : roots_).push_back(o);
    }

    World& world_;
    std::vector<GameObject*> built_;
    std::string source_;
    std::vector<Pending> pending_;
    std::vector<GameObject*> roots_, templateRoots_;
};

BuiltScene BuildScene(World& world, std::string_view json, const std::string& sourceName) {
    SceneBuilder builder(world, sourceName);
    BuiltScene scene;
    try {
        scene = builder.Build(json);
    } catch (const SceneError&) {
        throw;
    } catch (const std::exception& e) {
        throw SceneError(sourceName + ": " + e.what());
    }
    return scene;
}

}  // namespace engine
