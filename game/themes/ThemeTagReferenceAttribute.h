#pragma once
// Marks a designer text field that holds a tag name, for editing tools (a tag picker, a check that
// the name is in the registry's vocabulary). It carries no data and changes nothing at run time:
// a component lists the field through Field() instead of v(name, value), and only a visitor that
// asks for the marks (a Listener) sees the difference.
#include <string>
#include <string_view>

#include "engine/Fields.h"

namespace Quorrin::LevelDesign {

struct ThemeTagReferenceAttribute {
    // A field visitor that also wants to know which text fields hold tag names.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void TagReference(std::string_view fieldName) = 0;
    };

    // Visits `value` under `name` like any text field, and tells a Listener visitor about the mark.
    static void Field(engine::FieldVisitor& v, std::string_view name, std::string& value) {
        v(name, value);
        if (auto* listener = dynamic_cast<Listener*>(&v)) listener->TagReference(name);
    }
};

}  // namespace Quorrin::LevelDesign
