/*
 * Turns the JSON text of a scene into owned game objects in two passes. The first walks the
 * objects and then the templates depth-first, creating each object, its transform links and its
 * components, and only noting the reference fields it meets. The second looks up the noted paths
 * among the finished objects and sets the fields. A builder made for one call carries the state
 * between the passes. A problem in the file is raised as a SceneError, so the half-built objects
 * are destroyed while the stack unwinds.
 */
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/Json.h"
#include "engine/Layers.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace engine {

using nlohmann::json;

// Use a builder for one scene only: Build appends to the pending, built and root lists and never
// clears them, so a second call would resolve the first scene's references again.
class SceneBuilder {
public:
    SceneBuilder(World& world, std::string source) : world_(world), source_(std::move(source)) {}

    BuiltScene Build(std::string_view text) {
        json doc;
        std::string error;
        if (!Json::Parse(text, doc, error)) throw SceneError(source_ + ": " + error);
        if (!doc.is_object()) Fail("", "", "the scene must be a JSON object");
        // An unknown section is an error, so a misspelt "object" fails the load instead of giving
        // an empty scene.
        for (auto& [key, value] : doc.items())
            if (key != "objects" && key != "templates" && key != "layers")
                Fail("", key, "unknown scene section");
        // Handled before the objects, whose layer names go through the same Define, so the listed
        // names are defined first and in file order.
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
            // The parent path tells the two kinds of root apart: "" here gives paths like "Ball",
            // while "$" below gives "$Ball".
            for (auto& o : *it) BuildObject(o, nullptr, "", false, scene.objects);
        }
        if (auto it = doc.find("templates"); it != doc.end()) {
            if (!it->is_array()) Fail("", "templates", "expected an array of objects");
            for (auto& o : *it) BuildObject(o, nullptr, "$", true, scene.templates);
        }
        // Raw pointers are taken only once both lists are complete. They stay valid when the scene
        // is returned, because moving a unique_ptr does not move its object.
        for (auto& o : scene.objects) built_.push_back(o.get());
        for (auto& o : scene.templates) built_.push_back(o.get());
        // Must come before Resolve, which searches the root lists filled here.
        CollectRoots();
        for (auto& p : pending_) Resolve(p);
        return scene;
    }

private:
    // A reference field waiting for the second pass. The field points into a component owned by
    // the scene being built, so it must be resolved while that scene lives; objectPath and
    // fieldPath serve only the error message.
    struct Pending {
        FieldRef field;
        std::string path;
        std::string objectPath;
        std::string fieldPath;
    };

    // Joins the parts that are not empty. Source "hub.json", object "Game/Ball" and field "layer"
    // give "hub.json: Game/Ball: layer: " followed by the text.
    [[noreturn]] void Fail(const std::string& objectPath, const std::string& field,
                           const std::string& what) const {
        std::string msg = source_ + ":";
        if (!objectPath.empty()) msg += " " + objectPath + ":";
        if (!field.empty()) msg += " " + field + ":";
        throw SceneError(msg + " " + what);
    }

    static std::string KindOf(const json& v) { return Json::KindOf(v); }

    // Adds the object to the output before recursing into its children, which gives the pre-order
    // the scene promises. The template flag is handed down unchanged, so a whole subtree is of one
    // kind.
    void BuildObject(const json& node, GameObject* parent, const std::string& parentPath, bool isTemplate,
                     std::vector<std::unique_ptr<GameObject>>& out) {
        if (!node.is_object()) Fail(parentPath, "", "expected an object, got " + KindOf(node));
        auto nameIt = node.find("name");
        // The name is checked first because the path used in later messages is made from it. A
        // nameless root has no path to report, and the bare "$" marker is dropped from the
        // message.
        if (nameIt == node.end() || !nameIt->is_string() || nameIt->get<std::string>().empty())
            Fail(parentPath.empty() || parentPath == "$" ? "" : parentPath, "name",
                 "every object needs a name");
        const std::string& name = nameIt->get_ref<const std::string&>();
        // Under "$", a root named Ball becomes "$Ball" and its child Skin "$Ball/Skin", the same
        // form that references use.
        std::string path =
            parentPath.empty() ? name : (parentPath == "$" ? "$" + name : parentPath + "/" + name);

        auto owned = std::unique_ptr<GameObject>(new GameObject(world_, name));
        GameObject& object = *owned;
        object.isTemplate_ = isTemplate;
        // The link is written on both sides, since lookups descend through the children while
        // CollectRoots tells roots by their missing parent.
        if (parent) {
            object.transform_->parent_ = parent->transform_;
            parent->transform_->children_.push_back(object.transform_);
            object.transform_->NoteHierarchyChanged();
        }
        // The reference taken above stays good after this move, and also when the recursion makes
        // the vector grow, because the object itself stays where it is on the heap.
        out.push_back(std::move(owned));

        // Components and children are skipped here and handled below in a fixed order, so the
        // object's own properties are set before its components are made, whatever the order of
        // keys.
        for (auto& [key, value] : node.items()) {
            if (key == "name" || key == "children" || key == "components") continue;
            if (key == "active") {
                if (!value.is_boolean()) Fail(path, key, "expected a boolean, got " + KindOf(value));
                object.activeSelf_ = value.get<bool>();
            } else if (key == "layer") {
                // A name or an index from 0 to 31 is accepted; 32 or 2.5 ends in the error. An
                // unsigned value too large for int64 turns negative in the conversion and is
                // refused as well.
                if (value.is_string()) {
                    object.layer_ = Layers::Define(value.get<std::string>());
                } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                           value.get<std::int64_t>() < 32) {
                    object.layer_ = static_cast<int>(value.get<std::int64_t>());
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

    // The type and the property names are checked before anything is created. The component is
    // then attached to its object, and only after that are its settings read.
    void BuildComponent(const json& node, GameObject& object, const std::string& path) {
        if (!node.is_object()) Fail(path, "components", "expected an object, got " + KindOf(node));
        auto typeIt = node.find("type");
        if (typeIt == node.end() || !typeIt->is_string()) Fail(path, "type", "every component needs a type");
        const std::string& type = typeIt->get_ref<const std::string&>();
        const TypeInfo* info = TypeRegistry::Get().Find(type);
        if (!info) Fail(path, type, "unknown component type '" + type + "'");
        if (!info->create) Fail(path, type, "component type '" + type + "' cannot be created (abstract)");
        for (auto& [key, value] : node.items())
            if (key != "type" && key != "fields" && key != "enabled")
                Fail(path, type + "." + key, "unknown component property");

        std::unique_ptr<Component> component = info->create();
        // Keeps access to the component after its ownership has moved into the object's list.
        Component* raw = component.get();
        component->SetOwner(object);
        object.components_.push_back(std::move(component));
        object.transform_->NoteHierarchyChanged();
        if (auto it = node.find("enabled"); it != node.end()) {
            if (!it->is_boolean()) Fail(path, type + ".enabled", "expected a boolean, got " + KindOf(*it));
            // This check is what makes the static_cast below valid. Without an "enabled" key the
            // component keeps its own default.
            if (!raw->IsBehaviour()) Fail(path, type + ".enabled", "only behaviours can be disabled");
            static_cast<Behaviour*>(raw)->enabled_ = it->get<bool>();
        }
        if (auto it = node.find("fields"); it != node.end()) {
            if (!it->is_object()) Fail(path, type + ".fields", "expected an object, got " + KindOf(*it));
            FieldList list;
            raw->Fields(list);
            // Must be set before ReadFields: the reference reader copies it into each pending
            // entry, which would otherwise name the previous component's object.
            objectPath_ = path;
            try {
                ReadFields(*it, list, type, references_);
            } catch (const FieldError& e) {
                Fail(path, "", e.what());
            }
        }
    }

    // Wraps a local vector as a field, so positions and scales follow the same format rules as
    // vector fields of components. The error is rethrown with the object's path in front.
    Vector3 ReadVector3(const json& v, const std::string& path, const std::string& field) {
        Vector3 out;
        try {
            ReadField(v, MakeFieldRef(out), field, references_);
        } catch (const FieldError& e) {
            Fail(path, "", e.what());
        }
        return out;
    }

    // Object paths of reference fields are resolved once every object of the file exists.
    class References : public ReferenceReader {
    public:
        explicit References(SceneBuilder& builder) : builder_(builder) {}
        void Read(FieldRef field, const std::string& path, const std::string& name) override {
            builder_.pending_.push_back({field, path, builder_.objectPath_, name});
        }
        // A scene naming an asset that does not exist fails at load, not at the first frame.
        bool CheckProblems() const override { return true; }

    private:
        SceneBuilder& builder_;
    };

    // For "$Ball/Skin" the "$" selects the template roots, "Ball" is matched against root names
    // and "Skin" is looked up below that root. If several roots share a name, a bare name gives
    // the first in file order, while a longer path tries each until one has the child. An empty
    // path matches no root, as names cannot be empty.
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

    // Each of the three steps has its own message: no object at the path, no matching component on
    // it, or a value the field refuses.
    void Resolve(const Pending& p) {
        GameObject* target = FindStaged(p.path);
        if (!target)
            Fail(p.objectPath, p.fieldPath, "reference \"" + p.path + "\" does not resolve to an object");
        Object* resolved = p.field.ops->fromGameObject(target);
        if (!resolved)
            Fail(p.objectPath, p.fieldPath, "object \"" + p.path + "\" has no component of the field's type");
        if (!p.field.ops->setRef(p.field.ptr, resolved))
            Fail(p.objectPath, p.fieldPath, "reference \"" + p.path + "\" has the wrong type");
    }

    // Keeps the order of built_, so roots are searched in file order.
    void CollectRoots() {
        for (GameObject* o : built_)
            if (!o->transform().Parent()) (o->IsTemplate() ? templateRoots_ : roots_).push_back(o);
    }

    World& world_;
    // Refers back to this builder, so a copied builder would add its references to the first one's
    // list.
    References references_{*this};
    std::string objectPath_;  // of the component whose fields are being read
    // Not owning; the objects belong to the scene under construction.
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
        // SceneError is itself a std::exception, so it needs this earlier clause; the one below
        // would put the source name in front a second time.
        throw;
    } catch (const std::exception& e) {
        throw SceneError(sourceName + ": " + e.what());
    }
    return scene;
}

}  // namespace engine
