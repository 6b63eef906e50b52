#pragma once
// The one reader of designer fields from JSON: scene files, data assets and any other class that
// lists its fields with `void Fields(FieldVisitor&)` (materials, sprites, audio clips ...) are read
// by it, so a value means the same everywhere and is refused with the same words. The forms:
//   bool        true or false
//   int         a whole number in the range of int (4 or 4.0, not 3.7 or 1e300)
//   float       a number that fits a float; double: any number
//   string      a string
//   Vector2/3/4 an array of 2, 3 or 4 numbers
//   Quaternion  [x, y, z] Euler angles in degrees, or [x, y, z, w]
//   Color       "#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]
//   enum        its name (when the enum names its values) or its number
//   Ref<T>      a path as a string, or null; what the path names depends on the file (an object
//               path in a scene, a resource path in a data asset), see ReferenceReader
//   list        an array of elements; struct: an object of its fields (so a named asset handle is
//               { "name": "Gold" } and a data asset handle { "path": "GameThemes/Night" })
// Errors are FieldError with one line: "Prefix.Field[2]: what is wrong".
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

#include "engine/Fields.h"
#include "engine/Math.h"

namespace engine {

class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a Ref<T> field given as a path string is resolved.
class ReferenceReader {
public:
    virtual ~ReferenceReader() = default;
    // Sets the field now or later; throws FieldError naming `name` when the path cannot be used.
    virtual void Read(FieldRef field, const std::string& path, const std::string& name) = 0;
    // Whether a struct's own check of its value (Problem(): a named asset handle naming an asset
    // that does not exist) refuses the file. Scene files: yes; data assets keep such names.
    virtual bool CheckProblems() const { return false; }
};

// Resolves resource paths of data assets, loading them through Resources.
class DataAssetReferences : public ReferenceReader {
public:
    void Read(FieldRef field, const std::string& path, const std::string& name) override;
};

// Reads one value into a field. `name` is the field's name in error lines.
void ReadField(const nlohmann::json& value, FieldRef field, const std::string& name, ReferenceReader& refs);

// Reads a JSON object into the listed fields: every key must be a listed field; fields the object
// leaves out keep their values. Field names in error lines are "prefix.key" ("key" without prefix).
void ReadFields(const nlohmann::json& object, const FieldList& fields, const std::string& prefix,
                ReferenceReader& refs);

// The same for any object with `void Fields(FieldVisitor&)`; references are data asset paths.
template <class T>
void ReadFieldsOf(const nlohmann::json& object, T& target, const std::string& prefix = "") {
    FieldList list;
    target.Fields(list);
    DataAssetReferences refs;
    ReadFields(object, list, prefix, refs);
}

// A colour in the forms above; "" when it is one, else what is wrong.
std::string ReadColor(const nlohmann::json& value, Color& out);

}  // namespace engine
