#pragma once
// Scene files: JSON with objects (name, active, layer, tag, position, rotation in Euler degrees,
// scale, components with their designer fields, children) and object templates in their own
// section. References are paths: "Canvas/Shop/Grid" from the scene's roots, "$Ball" or
// "$Ball/Child" into a template. Component fields are read by the one field reader
// (engine/FieldReader.h), the same as data assets, and the text by the bounded parse (engine/Json.h).
// A bad file fails with one message naming the file, the object path and the field; nothing of it
// is kept.
//
//   { "objects": [ { "name": "Hub", "components": [ { "type": "LevelManager",
//                    "fields": { "Player": "Game/Character" } } ], "children": [] } ],
//     "templates": [ { "name": "Ball", ... } ] }
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class World;

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BuiltScene {
    std::vector<std::unique_ptr<GameObject>> objects;    // pre-order, roots in file order
    std::vector<std::unique_ptr<GameObject>> templates;  // pre-order
};

// Builds every object of the scene for `world` without adopting them. Throws SceneError.
BuiltScene BuildScene(World& world, std::string_view json, const std::string& sourceName);

}  // namespace engine
