// One reader for designer fields: a value in a scene file and the same value in a data asset are
// taken or refused alike, with the same words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/FieldReader.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

enum class Tone { Low, High };

}  // namespace

// A name's position is the enumerator's value, so Low is 0 and High is 1, and the list must keep
// the order of Tone. Being a function static, the vector outlives the call and the returned
// pointer stays valid.
template <>
struct engine::EnumNames<Tone> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"Low", "High"};
        return &names;
    }
};

namespace {

// The component and the asset inherit the same members and the same List, so a difference between
// the two routes can only come from how each one reads them.
struct ProbeFields {
    bool Loop = false;
    int Count = 0;
    float Volume = 0;
    double Span = 0;
    Tone Pitch = Tone::Low;
    Vector2 Size;
    Color Tint;
    Quaternion Turn;
    MaterialRef Mat;
    std::vector<int> Steps;
    // The string beside each member is its key in the JSON and its name in an error, so a new
    // member needs a line here before a case can use it.
    void List(FieldVisitor& v) {
        v("Loop", Loop);
        v("Count", Count);
        v("Volume", Volume);
        v("Span", Span);
        v("Pitch", Pitch);
        v("Size", Size);
        v("Tint", Tint);
        v("Turn", Turn);
        v("Mat", Mat);
        v("Steps", Steps);
    }
};

class ProbeComponent : public Behaviour, public ProbeFields {
public:
    void Fields(FieldVisitor& v) override { List(v); }
};
MUNCH_REGISTER(ProbeComponent);

class ProbeAsset : public DataAsset, public ProbeFields {
public:
    void Fields(FieldVisitor& v) override { List(v); }
};
MUNCH_REGISTER_ASSET(ProbeAsset);

// What an error line says after the field's name: "[1]: ..." for an element, else the text alone.
std::string AfterField(const std::string& line, const std::string& head) {
    // A line without the expected start comes back whole, so the comparison fails with the full
    // text on show. After a head ending in "Steps", the rest "[1]: 2.5 is not a whole number" is
    // kept as it is; after "Count", the rest ": 3.7 is not a whole number" loses its first two
    // characters.
    if (line.rfind(head, 0) != 0) return line;
    std::string rest = line.substr(head.size());
    return rest.rfind(": ", 0) == 0 ? rest.substr(2) : rest;
}

// "" when taken, else the error text after the field's name.
std::string FromScene(const std::string& field, const std::string& value) {
    World world;
    try {
        world.LoadSceneFromText(
            R"({"objects": [{"name": "P", "components": [{"type": "ProbeComponent", "fields": {")" + field +
                "\": " + value + "}}]}]}",
            "probe.json");
    } catch (const SceneError& e) {
        std::string msg = e.what();
        const std::string head = "probe.json: P: ProbeComponent." + field;
        EXPECT_EQ(msg.rfind(head, 0), 0u) << msg;
        return AfterField(msg, head);
    }
    return "";
}

std::string FromAsset(const testsupport::TempDir& dir, const std::string& field, const std::string& value) {
    testsupport::AssetsRoot root(dir.str());
    std::filesystem::create_directories(dir.path() / "resources");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load opens it. Each case overwrites the same Probe.json.
    std::ofstream(dir.path() / "resources" / "Probe.json")
        << R"({"type": "ProbeAsset", "fields": {")" + field + "\": " + value + "}}";
    // Has to exist before Load: this route reports a refusal as a null asset and a logged error,
    // where the scene route throws.
    LogCapture log;
    ProbeAsset* asset = Resources::Load<ProbeAsset>("Probe");
    if (asset) return "";
    // This text equals none of the expected refusals, so silence or a second error line fails the
    // case.
    if (log.Count(LogLevel::Error) != 1) return "(not one error line)";
    std::string line = log.Lines()[0].text;
    const std::string head = (dir.path() / "resources" / "Probe.json").string() + ": " + field;
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    return AfterField(line, head);
}

}  // namespace

// For a float, 1e-50 is taken although it is too small for one to hold, while 1e39 is above the
// largest float, about 3.4e38, and is refused. Span is a double and takes 1e300.
TEST(FieldReader, SceneFilesAndDataAssetsTakeAndRefuseTheSameValues) {
    testsupport::TempDir dir;
    struct Case {
        const char* field;
        const char* value;
        const char* refusal;  // "" when the value is taken
    } cases[] = {
        {"Loop", "true", ""},
        {"Loop", "1.0", "expected a boolean, got a number"},
        {"Count", "4.0", ""},
        {"Count", "3.7", "3.7 is not a whole number"},
        {"Count", "1e300", "1e+300 is out of range (-2147483648 to 2147483647)"},
        {"Count", "-2147483649", "-2147483649 is out of range (-2147483648 to 2147483647)"},
        {"Volume", "1e39", "1e+39 is out of range for a float"},
        {"Volume", "1e-50", ""},
        {"Span", "1e300", ""},
        {"Pitch", "\"High\"", ""},
        {"Pitch", "1.0", ""},
        {"Pitch", "2", "value 2 is out of range (0 to 1)"},
        {"Size", "[1, 2, 3]", "expected an array of 2 numbers, got 3"},
        {"Tint", "\"#11223344\"", ""},
        {"Tint", "\"red\"", "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got \"red\""},
        {"Turn", "[0, 90, 0]", ""},
        {"Mat", "{\"name\": \"Gold\"}", ""},
        {"Mat", "\"Gold\"", "expected an object, got a string"},
        {"Steps", "[1, 2.5]", "[1]: 2.5 is not a whole number"},
        {"Size", "[1, \"2\"]", "[1]: expected a number, got a string"},
        {"Size", "[1e39, 2]", "[0]: 1e+39 is out of range for a float"},
        {"Turn", "[0, 90, 0, null]", "[3]: expected a number, got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        EXPECT_EQ(FromScene(c.field, c.value), c.refusal);
        EXPECT_EQ(FromAsset(dir, c.field, c.value), c.refusal);
    }
}

TEST(FieldReader, ReadsAnyClassThatListsItsFields) {
    nlohmann::json j = nlohmann::json::parse(R"({"Count": 3, "Tint": "#ff0000", "Steps": [1, 2]})");
    ProbeComponent probe;
    // Neither a component nor an asset: a Fields method is all it offers. It holds a reference, so
    // what is read lands in probe.
    struct View {
        ProbeFields& f;
        void Fields(FieldVisitor& v) { f.List(v); }
    } view{probe};
    ReadFieldsOf(j, view);
    EXPECT_EQ(probe.Count, 3);
    EXPECT_EQ(probe.Tint.r, 1.0f);
    EXPECT_EQ(probe.Steps, (std::vector<int>{1, 2}));
    try {
        // The third argument goes before the field's name with a dot, giving "Clip.Count" in the
        // error.
        ReadFieldsOf(nlohmann::json::parse(R"({"Count": 1e20})"), view, "Clip");
        ADD_FAILURE() << "taken";
    } catch (const FieldError& e) {
        EXPECT_STREQ(e.what(), "Clip.Count: 1e+20 is out of range (-2147483648 to 2147483647)");
    }
}
