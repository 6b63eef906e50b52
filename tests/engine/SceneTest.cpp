#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Layers.h"
#include "engine/Registry.h"
#include "engine/Scene.h"
#include "engine/World.h"

using namespace engine;

namespace {

enum class Mood { Calm, Busy, Hungry };

}  // namespace

template <>
struct engine::EnumNames<Mood> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"Calm", "Busy", "Hungry"};
        return &names;
    }
};

namespace {

struct Entry {
    std::string Id;
    float Price = 0;
    Ref<GameObject> Model;
    void Fields(FieldVisitor& v) {
        v("Id", Id);
        v("Price", Price);
        v("Model", Model);
    }
};

class Holder : public Behaviour {
public:
    int Count = 0;
    float Speed = 1.5f;
    bool Flag = false;
    std::string Label = "none";
    Vector3 Offset;
    Color Tint = Color::White();
    Mood State = Mood::Calm;
    Ref<GameObject> Target;
    Ref<Transform> Anchor;
    Ref<Holder> Peer;
    std::vector<Entry> Entries;
    std::vector<int> Numbers;
    int createdWithCount = -1;
    bool peerExistedAtCreation = false;

    void Fields(FieldVisitor& v) override {
        v("Count", Count);
        v("Speed", Speed);
        v("Flag", Flag);
        v("Label", Label);
        v("Offset", Offset);
        v("Tint", Tint);
        v("State", State);
        v("Target", Target);
        v("Anchor", Anchor);
        v("Peer", Peer);
        v("Entries", Entries);
        v("Numbers", Numbers);
    }
    void OnCreate() override {
        createdWithCount = Count;
        peerExistedAtCreation = static_cast<bool>(Peer);
    }
};
MUNCH_REGISTER(Holder);

// Designer fields kept in a block of the component's own, outside the component itself.
class Boxed : public Behaviour {
public:
    struct Box {
        int Count = 0;
        Ref<GameObject> Target;
    };
    std::unique_ptr<Box> box = std::make_unique<Box>();
    void Fields(FieldVisitor& v) override {
        v("Count", box->Count);
        v("Target", box->Target);
    }
};
MUNCH_REGISTER(Boxed);

const char* kScene = R"({
  "layers": ["Mergeable"],
  "objects": [
    {"name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "layer": "Mergeable",
     "tag": "Player",
     "components": [{"type": "Holder", "fields": {
        "Count": 4, "Speed": 2.5, "Flag": true, "Label": "hello", "Offset": [1, 0, -1],
        "Tint": "#FF000080", "State": "Hungry", "Target": "Root/Child", "Anchor": "Other",
        "Peer": "Other", "Numbers": [1, 2, 3],
        "Entries": [{"Id": "apple", "Price": 10, "Model": "$Ball"}, {"Id": "pear"}]}}],
     "children": [{"name": "Child", "active": false}]},
    {"name": "Other", "components": [{"type": "Holder", "enabled": false}]}
  ],
  "templates": [{"name": "Ball", "components": [{"type": "Holder", "fields": {"Target": "$Ball/Inner"}}],
                 "children": [{"name": "Inner"}]}]
})";

}  // namespace

TEST(SceneFile, LoadsObjectsTransformsAndEveryFieldKind) {
    World world;
    world.LoadSceneFromText(kScene, "scene.json");
    GameObject* root = world.Find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->transform().Position(), (Vector3{1, 2, 3}));
    EXPECT_NEAR(root->transform().Forward().x, 1.0f, 1e-5f);
    EXPECT_EQ(root->transform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(root->layer(), Layers::NameToLayer("Mergeable"));
    EXPECT_TRUE(root->CompareTag("Player"));
    EXPECT_FALSE(world.Find("Root/Child")->activeSelf());

    auto* h = root->GetComponent<Holder>();
    EXPECT_EQ(h->Count, 4);
    EXPECT_EQ(h->createdWithCount, 4) << "fields are set before creation";
    EXPECT_TRUE(h->peerExistedAtCreation) << "every object exists before the first creation step";
    EXPECT_FLOAT_EQ(h->Speed, 2.5f);
    EXPECT_TRUE(h->Flag);
    EXPECT_EQ(h->Label, "hello");
    EXPECT_EQ(h->Offset, (Vector3{1, 0, -1}));
    EXPECT_NEAR(h->Tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(h->State, Mood::Hungry);
    EXPECT_EQ(h->Target.get(), world.Find("Root/Child"));
    EXPECT_EQ(h->Anchor.get(), &world.Find("Other")->transform());
    EXPECT_EQ(h->Peer.get(), world.Find("Other")->GetComponent<Holder>());
    EXPECT_FALSE(h->Peer->enabled());
    EXPECT_EQ(h->Numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(h->Entries.size(), 2u);
    EXPECT_EQ(h->Entries[0].Model.get(), world.FindTemplate("Ball"));
    EXPECT_FLOAT_EQ(h->Entries[1].Price, 0.0f) << "fields a file leaves out keep their defaults";
}

TEST(SceneFile, TemplatesNeverRunAndAreNotFoundByLookups) {
    World world;
    world.LoadSceneFromText(kScene, "scene.json");
    GameObject* ball = world.FindTemplate("Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->IsTemplate());
    EXPECT_FALSE(ball->GetComponent<Holder>()->HasCreated());
    for (Holder* h : world.FindObjectsOfType<Holder>(true)) EXPECT_NE(&h->gameObject(), ball);
}

TEST(Cloning, CopiesFieldsRepointsInternalReferencesAndRunsCreation) {
    World world;
    world.LoadSceneFromText(kScene, "scene.json");
    GameObject* ball = world.FindTemplate("Ball");
    Holder* source = world.Find("Root")->GetComponent<Holder>();

    GameObject& copy = world.Instantiate(*ball);
    EXPECT_EQ(copy.name(), "Ball(Clone)");
    auto* h = copy.GetComponent<Holder>();
    EXPECT_TRUE(h->HasCreated());
    EXPECT_EQ(h->Target.get(), copy.transform().Find("Inner")->gameObject().Life()->target)
        << "a reference inside the template points into the copy";

    GameObject& rootCopy = world.Instantiate(source->gameObject());
    auto* rc = rootCopy.GetComponent<Holder>();
    EXPECT_EQ(rc->createdWithCount, 4) << "fields are copied before creation runs";
    EXPECT_EQ(rc->Target.get(), rootCopy.transform().Find("Child")->gameObject().Life()->target);
    EXPECT_EQ(rc->Peer.get(), source->Peer.get()) << "references outside the clone stay";
    EXPECT_EQ(rc->Entries[0].Model.get(), ball);
    EXPECT_EQ(rc->Numbers, source->Numbers);
    EXPECT_FALSE(rootCopy.transform().Find("Child")->gameObject().activeSelf());
    EXPECT_EQ(rootCopy.layer(), source->gameObject().layer());
}

TEST(Cloning, FieldsKeptOutsideTheComponentAreCopiedIntoTheCopysOwn) {
    World world;
    world.LoadSceneFromText(R"({"templates": [{"name": "Box", "components": [{"type": "Boxed",
        "fields": {"Count": 7, "Target": "$Box/Inner"}}], "children": [{"name": "Inner"}]}]})",
                            "boxes.json");
    GameObject* original = world.FindTemplate("Box");
    GameObject& copy = world.Instantiate(*original);
    auto* from = original->GetComponent<Boxed>();
    auto* to = copy.GetComponent<Boxed>();
    EXPECT_EQ(to->box->Count, 7);
    EXPECT_EQ(to->box->Target.get(), &copy.transform().Find("Inner")->gameObject());
    EXPECT_EQ(from->box->Target.get(), world.Find("$Box/Inner")) << "the original keeps its own";
    to->box->Count = 8;
    EXPECT_EQ(from->box->Count, 7);
}

TEST(Cloning, ComponentInstantiateReturnsTheCopysComponentUnderAParent) {
    World world;
    world.LoadSceneFromText(kScene, "scene.json");
    GameObject& parent = world.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    Holder& h = world.Instantiate(*world.FindTemplate("Ball")->GetComponent<Holder>(), &parent.transform());
    EXPECT_EQ(h.transform().Parent(), &parent.transform());
    EXPECT_EQ(h.transform().Position(), (Vector3{10, 0, 0}));
    EXPECT_FALSE(h.gameObject().IsTemplate());
}

TEST(SceneFile, BadFilesFailWithOneMessageNamingFileObjectAndField) {
    struct Case {
        std::string json;
        std::vector<std::string> fragments;
    };
    std::vector<Case> cases = {
        {R"({"objects": [ {"name": "A",, } ]})", {"bad.json", "not valid JSON"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})",
         {"bad.json", "A", "unknown component type 'NoSuchType'"}},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "fields": {"Cuont": 1}}]}]}]})",
         {"bad.json", "A/B", "Holder.Cuont", "unknown field"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Count": "four"}}]}]})",
         {"A", "Holder.Count", "expected a whole number, got a string"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Entries": [{"Price": true}]}}]}]})",
         {"A", "Holder.Entries[0].Price", "expected a number"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Target": "A/Missing"}}]}]})",
         {"A", "Holder.Target", "\"A/Missing\" does not resolve"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Peer": "B"}}]}, {"name": "B"}]})",
         {"A", "Holder.Peer", "no component of the field's type"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"State": "Angry"}}]}]})",
         {"A", "Holder.State", "unknown value \"Angry\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Count": 1e20}}]}]})",
         {"A", "Holder.Count", "out of range"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Count": 4294967296}}]}]})",
         {"A", "Holder.Count", "out of range"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Speed": 1e300}}]}]})",
         {"A", "Holder.Speed", "1e+300 is out of range for a float"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Speed": 1e400}}]}]})",
         {"bad.json", "Speed", "number 1e400 is out of range for a double"}},
        {R"({"objects": [{"name": "A", "name": "B"}]})",
         {"bad.json", "objects[0].name", "the key is given twice"}},
        // The place named is the value being read, in a later element and deeper down.
        {R"({"objects": [{"name": "A"}, {"name": "B", "position": [0, 1e400, 0]}]})",
         {"bad.json: objects[1].position[1]: number 1e400 is out of range for a double"}},
        {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Holder"}, {"type": "Holder", "type": "X"}]}]})",
         {"bad.json: objects[1].components[1].type: the key is given twice"}},
        {std::string(20000, '[') + std::string(20000, ']'), {"bad.json", "nested deeper than 256 levels"}},
        {"{\"objects\": [" +
             [] {
                 std::string deep;
                 for (int i = 0; i < 20000; ++i) deep += R"({"name": "A", "children": [)";
                 return deep;
             }(),
         {"bad.json", "nested deeper than 256 levels"}},
        {R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
         {"A", "position[1]", "1e+39 is out of range for a float"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"Count": 2.5}}]}]})",
         {"A", "Holder.Count", "2.5 is not a whole number"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"State": 7}}]}]})",
         {"A", "Holder.State", "out of range"}},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         {"A", "position", "expected an array of 3 numbers"}},
        {R"({"objects": [{"name": "A", "colour": 1}]})", {"A", "colour", "unknown object property"}},
        {R"({"objects": [{"components": []}]})", {"name", "every object needs a name"}},
    };
    for (auto& c : cases) {
        World world;
        world.LoadSceneFromText(R"({"objects": [{"name": "Kept"}]})", "good.json");
        try {
            world.LoadSceneFromText(c.json, "bad.json");
            ADD_FAILURE() << "loaded: " << c.json;
        } catch (const SceneError& e) {
            std::string msg = e.what();
            EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
            for (auto& f : c.fragments)
                EXPECT_NE(msg.find(f), std::string::npos) << "'" << f << "' not in: " << msg;
        }
        EXPECT_NE(world.Find("Kept"), nullptr) << "a failed load keeps the running scene: " << c.json;
        EXPECT_EQ(world.FindObjectOfType<Holder>(true), nullptr) << "nothing half-loaded runs: " << c.json;
    }
}

TEST(SceneFile, LoadingAnotherSceneKeepsOnlyObjectsMarkedToSurvive) {
    World world;
    world.LoadSceneFromText(R"({"objects": [{"name": "Keep"}, {"name": "Drop"}]})", "one.json");
    world.DontDestroyOnLoad(*world.Find("Keep"));
    world.LoadSceneFromText(R"({"objects": [{"name": "New"}]})", "two.json");
    EXPECT_NE(world.Find("Keep"), nullptr);
    EXPECT_EQ(world.Find("Drop"), nullptr);
    EXPECT_NE(world.Find("New"), nullptr);
    EXPECT_EQ(world.SceneName(), "two");
}
