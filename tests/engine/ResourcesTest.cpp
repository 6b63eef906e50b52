#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

enum class Weather { Sunny, Rainy };

}  // namespace

template <>
struct engine::EnumNames<Weather> {
    static const std::vector<std::string>* Get() {
        static const std::vector<std::string> names{"Sunny", "Rainy"};
        return &names;
    }
};

namespace {

struct Entry {
    std::string Label;
    Color Tint = Color::White();
    void Fields(FieldVisitor& v) {
        v("Label", Label);
        v("Tint", Tint);
    }
};

class ResPalette : public DataAsset {
public:
    int Count = 0;
    float Scale = 1;
    Weather Sky = Weather::Sunny;
    std::vector<Entry> Entries;
    MaterialRef Mat;
    Ref<ResPalette> Next;
    std::vector<Ref<ResPalette>> Others;
    void Fields(FieldVisitor& v) override {
        v("Count", Count);
        v("Scale", Scale);
        v("Sky", Sky);
        v("Entries", Entries);
        v("Mat", Mat);
        v("Next", Next);
        v("Others", Others);
    }
};
MUNCH_REGISTER_ASSET(ResPalette);

class ResOther : public DataAsset {};
MUNCH_REGISTER_ASSET(ResOther);

// A scene component that names a data asset by resource path.
class ResHolder : public Behaviour {
public:
    ResourceRef<ResPalette> Palette;
    void Fields(FieldVisitor& v) override { v("Palette", Palette); }
};
MUNCH_REGISTER(ResHolder);

// Every behaviour holds alike whether the files are asked for at each question or listed once
// (the browser's read-only assets): the parameter is Resources::FilesFixed.
struct ResourcesTest : ::testing::TestWithParam<bool> {
    testsupport::AssetsRoot root;
    void SetUp() override {
        Resources::SetFilesFixed(GetParam());
        Resources::SetRoot(dir.str());
    }
    void TearDown() override { Resources::SetFilesFixed(wasFixed); }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path p = dir.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    testsupport::TempDir dir;
    bool wasFixed = Resources::FilesFixed();
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(FilesAskedAndListed, ResourcesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Listed" : "Asked";
                         });

TEST_P(ResourcesTest, LoadsTypedFieldsAndCachesTheAsset) {
    Write("resources/Main.json", R"({"type": "ResPalette", "fields": {
        "Count": 3, "Scale": 2.5, "Sky": "Rainy",
        "Entries": [{"Label": "a", "Tint": "#FF000080"}, {"Label": "b"}],
        "Mat": {"name": "Gold"}, "Next": "Sub/Second"}})");
    Write("resources/Sub/Second.json", R"({"type": "ResPalette", "fields": {"Count": 7}})");

    LogCapture log;
    ResPalette* p = Resources::Load<ResPalette>("Main");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), "Main");
    EXPECT_EQ(p->TypeName(), "ResPalette");
    EXPECT_EQ(p->Count, 3);
    EXPECT_FLOAT_EQ(p->Scale, 2.5f);
    EXPECT_EQ(p->Sky, Weather::Rainy);
    ASSERT_EQ(p->Entries.size(), 2u);
    EXPECT_EQ(p->Entries[0].Label, "a");
    EXPECT_NEAR(p->Entries[0].Tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(p->Entries[1].Tint, Color::White()) << "fields not in the file keep their defaults";
    ASSERT_TRUE(p->Mat);
    EXPECT_EQ(p->Mat->name(), "Gold");
    EXPECT_EQ(p->Mat.get(), Material::Find("Gold").get()) << "named assets come from the one table";
    ASSERT_TRUE(p->Next);
    EXPECT_EQ(p->Next->name(), "Second");
    EXPECT_EQ(p->Next->Count, 7);

    EXPECT_EQ(Resources::Load<ResPalette>("Main"), p) << "loading again gives the same object";
    EXPECT_EQ(Resources::Load<ResPalette>("Main.json"), p);
    EXPECT_EQ(Resources::Load<ResPalette>("Sub/Second"), p->Next.get());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_P(ResourcesTest, AssetsThatReferToEachOtherResolve) {
    Write("resources/A.json", R"({"type": "ResPalette", "fields": {"Next": "B"}})");
    Write("resources/B.json", R"({"type": "ResPalette", "fields": {"Next": "A", "Others": ["A", "B"]}})");
    ResPalette* a = Resources::Load<ResPalette>("A");
    ASSERT_NE(a, nullptr);
    ResPalette* b = a->Next.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Next.get(), a);
    ASSERT_EQ(b->Others.size(), 2u);
    EXPECT_EQ(b->Others[1].get(), b);
}

TEST_P(ResourcesTest, MissingBadAndMistypedAssetsGiveNothing) {
    Write("resources/Broken.json", R"({"type": "ResPalette", "fields": {"Count": )");
    Write("resources/Unknown.json", R"({"type": "NoSuchAsset"})");
    Write("resources/BadField.json", R"({"type": "ResPalette", "fields": {"Entries": [{"Lable": "x"}]}})");
    Write("resources/BadKind.json", R"({"type": "ResPalette", "fields": {"Count": "three"}})");
    Write("resources/TooBig.json", R"({"type": "ResPalette", "fields": {"Count": 3000000000}})");
    Write("resources/TooBigFloat.json", R"({"type": "ResPalette", "fields": {"Scale": 1e300}})");
    Write("resources/FractionalInt.json", R"({"type": "ResPalette", "fields": {"Count": 2.5}})");
    Write("resources/BadEnum.json", R"({"type": "ResPalette", "fields": {"Sky": 7}})");
    Write("resources/DanglingRef.json", R"({"type": "ResPalette", "fields": {"Next": "Nowhere"}})");
    Write("resources/WrongRef.json", R"({"type": "ResPalette", "fields": {"Next": "Other"}})");
    Write("resources/Other.json", R"({"type": "ResOther"})");

    LogCapture log;
    EXPECT_EQ(Resources::Load<ResPalette>("Absent"), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "a missing asset is not an error of the loader";

    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"Broken", "not valid JSON"},
        {"Unknown", "unknown data asset type 'NoSuchAsset'"},
        {"BadField", "Entries[0].Lable: unknown field"},
        {"BadKind", "Count: expected a whole number, got a string"},
        {"TooBig", "Count: 3000000000 is out of range"},
        {"TooBigFloat", "Scale: 1e+300 is out of range for a float"},
        {"FractionalInt", "Count: 2.5 is not a whole number"},
        {"BadEnum", "Sky: value 7 is out of range"},
        {"DanglingRef", "Next: \"Nowhere\" names no data asset"},
        {"WrongRef", "Next: \"Other\" has the wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        EXPECT_EQ(Resources::Load<ResPalette>(c.path), nullptr);
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        const std::string& line = log.Lines()[0].text;
        EXPECT_NE(line.find(std::string(c.path) + ".json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }

    log.Clear();
    EXPECT_EQ(Resources::Load<ResPalette>("Other"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "an asset of another type";
    EXPECT_NE(Resources::Load<ResOther>("Other"), nullptr);
}

TEST_P(ResourcesTest, PathsOutsideTheResourcesFolderAreRefused) {
    Write("outside.json", R"({"type": "ResOther"})");
    Write("resources/In.json", R"({"type": "ResOther"})");
    LogCapture log;
    for (const char* path : {"../outside", "/etc/passwd", "Sub/../In", "./In", "Sub\\In", "", "a//b"}) {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_EQ(Resources::LoadAny(path), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
    EXPECT_TRUE(Resources::LoadAll<ResOther>("..").empty());
    EXPECT_NE(Resources::LoadAny("In"), nullptr);
}

TEST_P(ResourcesTest, LoadAllReturnsTheFolderSortedByPathAndOnlyTheTypeAsked) {
    Write("resources/Themes/b.json", R"({"type": "ResPalette", "fields": {"Count": 2}})");
    Write("resources/Themes/a.json", R"({"type": "ResPalette", "fields": {"Count": 1}})");
    Write("resources/Themes/Z.json", R"({"type": "ResPalette", "fields": {"Count": 0}})");
    Write("resources/Themes/c/a.json", R"({"type": "ResPalette", "fields": {"Count": 3}})");
    Write("resources/Themes/d.json", R"({"type": "ResOther"})");
    Write("resources/Themes/e.json", R"({"type": "ResPalette", "fields": {"Count": "bad"}})");
    Write("resources/Themes/notes.txt", "not an asset");
    Write("resources/Elsewhere.json", R"({"type": "ResPalette"})");

    LogCapture log;
    std::vector<ResPalette*> all = Resources::LoadAll<ResPalette>("Themes");
    std::vector<std::string> names;
    for (ResPalette* p : all) names.push_back(p->name() + "=" + std::to_string(p->Count));
    // Byte order of the relative paths: capitals first, a subfolder's files where its name sorts.
    EXPECT_EQ(names, (std::vector<std::string>{"Z=0", "a=1", "b=2", "a=3"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "the bad file is reported and skipped";
    EXPECT_EQ(Resources::Load<ResPalette>("Themes/a"), all[1]) << "the same objects as Load";
    EXPECT_EQ(Resources::LoadAll<ResOther>("Themes/").size(), 1u);
    EXPECT_TRUE(Resources::LoadAll<ResPalette>("NoSuchFolder").empty());
}

TEST_P(ResourcesTest, UnloadingDestroysAssetsAndReferencesSeeIt) {
    Write("resources/Main.json", R"({"type": "ResPalette", "fields": {"Count": 1}})");
    Ref<ResPalette> kept = Resources::Load<ResPalette>("Main");
    ResPalette& made = Resources::Create<ResPalette>("Made");
    Ref<ResPalette> keptMade = &made;
    ASSERT_TRUE(kept);
    EXPECT_EQ(Resources::LoadAny("Made"), nullptr) << "assets made at run time are not loadable by name";

    Resources::UnloadAll();
    EXPECT_FALSE(kept);
    EXPECT_FALSE(keptMade);
    ResPalette* again = Resources::Load<ResPalette>("Main");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Count, 1);

    Resources::SetRoot((dir.path() / "elsewhere").string());
    EXPECT_EQ(Resources::Load<ResPalette>("Main"), nullptr) << "a new root forgets the old assets";
}

TEST_P(ResourcesTest, SceneComponentsNameDataAssetsByPath) {
    Write("resources/Main.json", R"({"type": "ResPalette", "fields": {"Count": 5}})");
    World world;
    world.LoadSceneFromText(R"({"objects": [{"name": "H", "components": [
        {"type": "ResHolder", "fields": {"Palette": {"path": "Main"}}}]}]})",
                            "holder");
    auto* h = world.Find("H")->GetComponent<ResHolder>();
    ASSERT_TRUE(h->Palette);
    EXPECT_EQ(h->Palette->Count, 5);
}

TEST_P(ResourcesTest, NamedAssetHandlesResolveLazilyByName) {
    Write("materials/Glow.json", R"({"color": "#00FF00"})");
    MaterialRef byName("Glow");
    EXPECT_EQ(byName.name(), "Glow");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->color(), Color::Green());

    MaterialRef empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty, nullptr);

    auto made = std::make_shared<Material>("Made In Code");
    MaterialRef held(made);
    EXPECT_EQ(held.get(), made.get()) << "a handle keeps an asset made in code, not a table's namesake";
    MaterialRef copy = held;
    EXPECT_EQ(copy, held);

    Resources::UnloadAll();
    EXPECT_EQ(byName->color(), Color::Green()) << "a handle keeps what it holds across an unload";
    EXPECT_NE(MaterialRef("Glow").get(), byName.get()) << "but the table makes a fresh one";
}

TEST_P(ResourcesTest, NamedAssetFilesAreFoundOnlyWhereTheyAre) {
    Write("materials/Gold.json", R"({"color": "#FFD700"})");
    Write("materials/Deep/Blue.json", R"({"color": "#0000FF"})");
    Write("materials/Notes.txt", "not an asset");
    Write("sprites/Gold.json", "{}");
    std::filesystem::create_directories(dir.path() / "materials/Folder.json");
    struct Case {
        const char* folder;
        const char* name;
        bool found;
    } cases[] = {
        {"materials", "Gold", true},
        {"materials", "Deep/Blue", true},
        {"materials", "Blue", false},
        {"materials", "Notes", false},
        {"materials", "Folder", false},
        {"materials", "Gold.json", false},
        {"materials", "../sprites/Gold", false},
        {"audio", "Gold", false},
        {"materials", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        EXPECT_EQ(Resources::HasNamedAssetFile(c.folder, c.name), c.found);
        std::string text, file;
        EXPECT_EQ(Resources::ReadNamedAssetFile(c.folder, c.name, text, file), c.found);
        if (c.found) {
            EXPECT_EQ(file, (dir.path() / c.folder / (std::string(c.name) + ".json")).string());
            EXPECT_EQ(text.front(), '{') << "the file's own bytes";
        }
    }
}

TEST_P(ResourcesTest, AnotherRootIsListedAfresh) {
    testsupport::TempDir other;
    Write("resources/First.json", R"({"type": "ResOther"})");
    ASSERT_NE(Resources::LoadAny("First"), nullptr);
    std::filesystem::create_directories(other.path() / "resources/Themes");
    std::ofstream(other.path() / "resources/Themes/Second.json") << R"({"type": "ResOther"})";

    Resources::SetRoot(other.str());
    LogCapture log;
    EXPECT_EQ(Resources::LoadAny("First"), nullptr);
    EXPECT_NE(Resources::LoadAny("Themes/Second"), nullptr);
    EXPECT_EQ(Resources::LoadAll<ResOther>("Themes").size(), 1u);
    EXPECT_TRUE(log.Lines().empty()) << "a file of the old root is not looked for in the new one";
}

TEST(ResourcesFixedFiles, AFileAddedWhileFixedIsNotSeenUntilTheFolderIsListedAgain) {
    testsupport::TempDir dir;
    testsupport::AssetsRoot root(dir.str());
    const bool wasFixed = Resources::FilesFixed();
    Resources::SetFilesFixed(true);
    std::filesystem::create_directories(dir.path() / "materials");
    std::ofstream(dir.path() / "materials/Old.json") << "{}";
    EXPECT_TRUE(Resources::HasNamedAssetFile("materials", "Old"));
    std::ofstream(dir.path() / "materials/New.json") << "{}";
    EXPECT_FALSE(Resources::HasNamedAssetFile("materials", "New")) << "the folder was listed once";

    Resources::SetRoot(dir.str());
    EXPECT_TRUE(Resources::HasNamedAssetFile("materials", "New"));
    Resources::SetFilesFixed(false);
    std::ofstream(dir.path() / "materials/Newer.json") << "{}";
    EXPECT_TRUE(Resources::HasNamedAssetFile("materials", "Newer")) << "asked at each question again";
    Resources::SetFilesFixed(wasFixed);
}
