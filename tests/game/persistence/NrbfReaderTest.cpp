// The reader on streams made by hand: what other writers may produce, and what a damaged or
// hostile file may hold.
#include <gtest/gtest.h>

#include "tests/game/persistence/SaveTestSupport.h"

namespace {

using namespace savetest;

// ---- stream pieces ----------------------------------------------------------------------------

constexpr const char* kGameData = "ZPEngine.Scripts.Managers.GameData";
// The stream stores the full .NET name of the closed generic type. Its 127 characters are the most
// that a one-byte length prefix can express.
constexpr const char* kList =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

std::string I32(int64_t v) {
    return Bytes().i32(v).s;
}
std::string F32(float v) {
    return Bytes().f32(v).s;
}
// A reference record names its target by id, and the target may come later in the stream.
std::string Ref(int id) {
    return Bytes().u8(9).i32(id).s;
}
std::string Null() {
    return Bytes().u8(10).s;
}
// Defines a string object under an id that other records can then refer to.
std::string Str(int id, std::string_view text) {
    return Bytes().u8(6).i32(id).str(text).s;
}
// The two eights mean different things: the first is the record type for a typed primitive, the
// second the primitive type Int32.
std::string TypedI32(int32_t v) {
    return Bytes().u8(8).u8(8).i32(v).s;
}
// The root id names the object that the whole stream stands for; the last two numbers are the
// format version, 1.0.
std::string Header(int root) {
    return Bytes().u8(0).i32(root).i32(-1).i32(1).i32(0).s;
}
std::string Library(int id) {
    return Bytes().u8(12).i32(id).str("Assembly-CSharp, Version=0.0.0.0").s;
}
std::string End() {
    return Bytes().u8(11).s;
}

// Member type info: 0 Primitive (info = primitive type), 1 String, 2 Object, 3 SystemClass
// (info = class name), 4 Class (info = class name + library), 5..7 arrays.
struct Member {
    std::string name;
    int type;
    std::string info;  // already encoded
    // Raw bytes without a record type when the member is primitive; a whole record, such as a
    // string, reference or null, for the other kinds.
    std::string value;
};

// The code that says which primitive follows: 8 goes with I32 values and 11 with F32 values
// throughout.
std::string Prim(int primitive) {
    return Bytes().u8(primitive).s;
}
std::string SysClass(const char* name) {
    return Bytes().str(name).s;
}

// ClassWithMembersAndTypes (library given) or SystemClassWithMembersAndTypes (library < 0).
std::string TypedClass(int id, std::string_view name, const std::vector<Member>& members, int library = 2) {
    // The stream is laid out by column: all names, then all types, then all type infos, the
    // library id, and only then the values. The loops therefore cannot be merged into one. The
    // default library 2 has to match a Library(2) record in the same stream.
    Bytes b;
    b.u8(library < 0 ? 4 : 5).i32(id).str(name).i32(static_cast<int64_t>(members.size()));
    for (const auto& m : members) b.str(m.name);
    for (const auto& m : members) b.u8(m.type);
    // Strings, objects and string arrays need no extra info; theirs is an empty string here and
    // adds no bytes.
    for (const auto& m : members) b.raw(m.info);
    if (library >= 0) b.i32(library);
    for (const auto& m : members) b.raw(m.value);
    return b.s;
}

// ClassWithMembers (library given) or SystemClassWithMembers: values are records.
std::string UntypedClass(int id, std::string_view name,
                         const std::vector<std::pair<std::string, std::string>>& members, int library = 2) {
    // Without member types the reader cannot know what a bare number is, so each value has to be a
    // full record, with TypedI32 for an Int32.
    Bytes b;
    b.u8(library < 0 ? 2 : 3).i32(id).str(name).i32(static_cast<int64_t>(members.size()));
    for (const auto& m : members) b.str(m.first);
    if (library >= 0) b.i32(library);
    for (const auto& m : members) b.raw(m.second);
    return b.s;
}

// Item, players and shop are passed as encoded records, so a test can put a reference, a null or a
// whole object there. The constants must agree with those in Expected.
std::vector<Member> GameDataMembers(int32_t level, float coins, std::string item, std::string players,
                                    std::string shop) {
    return {{"Version", 0, Prim(8), I32(1)},
            {"Level", 0, Prim(8), I32(level)},
            {"Coins", 0, Prim(11), F32(coins)},
            {"Weight", 0, Prim(11), F32(2.5f)},
            {"HighScore", 0, Prim(8), I32(5)},
            {"SpeedUp", 0, Prim(8), I32(6)},
            {"InCome", 0, Prim(8), I32(7)},
            {"AddMergable", 0, Prim(8), I32(8)},
            {"LastActivatedItem", 1, "", std::move(item)},
            {"UnlockedPlayers", 3, SysClass(kList), std::move(players)},
            {"UnlockedShopItems", 3, SysClass(kList), std::move(shop)}};
}

// The size is written as given, without a look at the array, which lets tests build lists whose
// size and array disagree. The type belongs to the system library, hence -1.
std::string ListRecord(int id, std::string items, int32_t size) {
    return TypedClass(id, kList,
                      {{"_items", 6, "", std::move(items)},
                       {"_size", 0, Prim(8), I32(size)},
                       {"_version", 0, Prim(8), I32(size)}},
                      -1);
}

// The length counts elements, not records, since one null-run record covers several elements.
// Nothing here makes the two agree.
std::string StringArray(int id, int32_t length, const std::string& elements) {
    return Bytes().u8(17).i32(id).i32(length).raw(elements).s;
}

// The counterpart of GameDataMembers: 2.5 and 5 to 8 repeat its constants. Version keeps the
// default of GameData, which must equal the 1 in the stream.
GameData Expected(int32_t level, float coins, std::optional<std::string> item, Strings players,
                  Strings shop) {
    GameData d;
    d.Level = level;
    d.Coins = coins;
    d.Weight = 2.5f;
    d.HighScore = 5;
    d.SpeedUp = 6;
    d.InCome = 7;
    d.AddMergable = 8;
    d.LastActivatedItem = std::move(item);
    d.UnlockedPlayers = std::move(players);
    d.UnlockedShopItems = std::move(shop);
    return d;
}

// The stream the game writes, in the bytes of the published example, for the empty record.
TEST(NrbfWrite, EmptyRecordIsTheExampleStream) {
    std::string listName = kList;
    // The stream below writes 0x7F by hand as the length of this name, which holds only at exactly
    // 127.
    ASSERT_EQ(listName.size(), 127u);
    Bytes b;
    b.u8(0x00).i32(1).i32(-1).i32(1).i32(0);
    // 0x46 is 70, the length of the library name; 0x22 in the next statement is likewise the 34
    // characters of the class name.
    b.u8(0x0C).i32(2).u8(0x46).raw("Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    b.u8(0x05).i32(1).u8(0x22).raw(kGameData).i32(11);
    for (auto name : {"Version", "Level", "Coins", "Weight", "HighScore", "SpeedUp", "InCome", "AddMergable",
                      "LastActivatedItem", "UnlockedPlayers", "UnlockedShopItems"})
        b.str(name);
    // Eight primitives, one string and two system classes. The next line gives a primitive code
    // for each of the eight, and the list names follow for the last two.
    for (int t : {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3}) b.u8(t);
    for (int p : {8, 8, 11, 11, 8, 8, 8, 8}) b.u8(p);
    b.u8(0x7F).raw(listName).u8(0x7F).raw(listName).i32(2);
    // Version and Level are 1 and the six numbers after them are zero. A float zero and an int
    // zero are the same four bytes, so i32 serves for Coins and Weight too.
    b.i32(1).i32(1);
    for (int i = 0; i < 6; ++i) b.i32(0);
    // A null item, then references to lists 3 and 4, which are written after the record itself.
    b.u8(0x0A).u8(0x09).i32(3).u8(0x09).i32(4);
    b.u8(0x04).i32(3).u8(0x7F).raw(listName).i32(3).str("_items").str("_size").str("_version");
    b.u8(6).u8(0).u8(0).u8(8).u8(8).u8(0x09).i32(5).i32(0).i32(0);
    // List 4 takes its class description from object 3 by id, so no names or types are repeated.
    // Both lists point at array 5, the one shared empty array.
    b.u8(0x01).i32(4).i32(3).u8(0x09).i32(5).i32(0).i32(0);
    b.u8(0x11).i32(5).i32(0);
    b.u8(0x0B);
    // Checks the hand-made bytes first, so that a slip in building them is not taken for a writer
    // error.
    ASSERT_EQ(b.s.size(), 784u);

    GameData empty;
    empty.UnlockedPlayers.emplace();
    empty.UnlockedShopItems.emplace();
    // Compared as hex so that a mismatch prints legibly.
    EXPECT_EQ(Hex(Nrbf::Write(empty)), Hex(b.s));

    Nrbf::ReadResult read = Nrbf::Read(b.s);
    ASSERT_TRUE(read.Ok()) << read.Message;
    EXPECT_EQ(read.Data, empty);
}

// A save writes into the buffer of the one before: longer or shorter than it, with or without
// lists, long strings and many nulls, the bytes are those of a fresh write and read back.
TEST(NrbfWrite, AReusedBufferHoldsExactlyTheNewRecord) {
    Nrbf::WriteOptions many;
    // Three strings in 5000 slots leave 4997 nulls, a run that needs the four-byte count.
    many.UnlockedShopItemsCapacity = 5000;
    struct Case {
        GameData data;
        Nrbf::WriteOptions options;
    };
    // The order matters: long, bare, short, long, bare. The buffer thus has to shrink as well as
    // grow between neighbours.
    const Case cases[] = {
        {Expected(3, 7.5f, std::string(300, 'p'), {"Ann", std::string(200, 'b')},
                  {std::string(128, 's'), "Pie", "Pie"}),
         many},
        {GameData{}, {}},
        {Expected(1, 0.5f, std::nullopt, {}, {"Pie"}), {}},
        {Expected(9, 1e9f, "Pie", Strings(40, std::string(130, 'x')), Strings(70, "Pie")), many},
        {GameData{}, {}},
    };
    // Lives outside the loop so that each write finds the bytes of the previous one; a writer that
    // appended or left an old tail would fail the comparison.
    std::string buffer;
    for (const Case& c : cases) {
        Nrbf::WriteTo(c.data, buffer, c.options);
        EXPECT_EQ(buffer, Nrbf::Write(c.data, c.options));
        EXPECT_TRUE(Nrbf::Read(buffer).Ok());
    }
}

// Capacity starts at 0, jumps to 4 with the first item and then doubles. Seventeen items pass
// through 4, 8 and 16 and end at 32.
TEST(NrbfWrite, ListCapacityGrowsLikeAppending) {
    EXPECT_EQ(Nrbf::ListCapacity(0), 0);
    EXPECT_EQ(Nrbf::ListCapacity(1), 4);
    EXPECT_EQ(Nrbf::ListCapacity(4), 4);
    EXPECT_EQ(Nrbf::ListCapacity(5), 8);
    EXPECT_EQ(Nrbf::ListCapacity(17), 32);
}

// ---- streams other writers may produce ----------------------------------------------------------

struct AcceptCase {
    const char* name;
    std::string bytes;
    GameData expected;
};

// Streams that are valid although our writer would not produce them. In the first, shop list 60
// uses array 81, whose only element refers to string 90, giving {"b"}. Player list 61 borrows the
// class description of 60 and uses array 80, which holds string 90 and a reference to 70, giving
// {"b", "a"}. Nearly every reference there points forward, so ids can be resolved only once all
// objects are known.
std::vector<AcceptCase> AcceptCases() {
    // In the case with 600 elements the pieces add up as 1 + 3 + 1 + 2 + 1 + 1 + 591. Size 8
    // covers "s0", three nulls, "p0", two nulls and "s0", so three strings remain after the nulls
    // are dropped. "beyond" is the ninth element and falls outside the list.
    std::vector<AcceptCase> cases;
    // Arrays first, strings after their references, ids in no order, another root id, the
    // libraries in the middle of things.
    cases.push_back({"forward_references_and_any_ids",
                     Header(50) + Library(9) +
                         TypedClass(50, kGameData, GameDataMembers(3, 1.5f, Ref(70), Ref(61), Ref(60)), 9) +
                         StringArray(80, 2, Str(90, "b") + Ref(70)) + Library(11) + Str(70, "a") +
                         ListRecord(60, Ref(81), 1) +
                         Bytes().u8(1).i32(61).i32(60).raw(Ref(80)).i32(2).i32(2).s +
                         StringArray(81, 1, Ref(90)) + End(),
                     Expected(3, 1.5f, "a", {"b", "a"}, {"b"})});
    // Classes without member types: every value is a record, numbers are typed primitives.
    cases.push_back(
        {"classes_without_types",
         Header(1) + Library(2) +
             UntypedClass(1, kGameData,
                          {{"Level", TypedI32(4)},
                           {"Coins", Bytes().u8(8).u8(11).f32(9.25f).s},
                           {"LastActivatedItem", Library(7) + Str(5, "tea")},
                           {"UnlockedPlayers", Ref(3)},
                           {"UnlockedShopItems", Ref(4)}}) +
             UntypedClass(3, kList, {{"_items", Ref(6)}, {"_size", TypedI32(1)}, {"_version", TypedI32(9)}},
                          -1) +
             Bytes().u8(1).i32(4).i32(3).raw(Ref(6)).raw(TypedI32(0)).raw(TypedI32(0)).s +
             StringArray(6, 1, Ref(5)) + End(),
         [] {
             // Members absent from the stream keep their defaults, so Expected with its fixed
             // numbers does not fit here. Both lists share array 6: size 1 takes "tea" from it and
             // size 0 takes nothing.
             GameData d;
             d.Level = 4;
             d.Coins = 9.25f;
             d.LastActivatedItem = "tea";
             d.UnlockedPlayers = Strings{"tea"};
             d.UnlockedShopItems = Strings{};
             return d;
         }()});
    // Element arrays as a one-dimensional BinaryArray of strings and as an object array; null
    // runs of every form; strings past _size are not part of the list; a null inside is left out.
    cases.push_back(
        {"other_array_forms_and_null_runs",
         Header(1) + Library(2) + TypedClass(1, kGameData, GameDataMembers(1, 0, Null(), Ref(3), Ref(4))) +
             ListRecord(3, Ref(5), 4) + ListRecord(4, Ref(6), 8) +
             Bytes().u8(7).i32(5).u8(0).i32(1).i32(6).u8(1).s + Str(7, "p0") + Null() + Str(8, "p2") +
             Str(9, "p3") + Str(10, "beyond size") + Null() + Bytes().u8(16).i32(6).i32(600).s +
             Str(11, "s0") + Bytes().u8(13).u8(3).s + Ref(7) + Bytes().u8(14).i32(2).s + Ref(11) +
             Str(12, "beyond") + Bytes().u8(14).i32(591).s + End(),
         Expected(1, 0, std::nullopt, {"p0", "p2", "p3"}, {"s0", "p0", "s0"})});
    // Members in another order, some missing, extra ones of every kind (values skipped by their
    // type), a null list and a list given inline.
    cases.push_back(
        {"missing_and_extra_members",
         Header(1) + Library(2) +
             TypedClass(1, kGameData,
                        {{"Coins", 0, Prim(11), F32(4)},
                         {"ExtraDouble", 0, Prim(6), Bytes().i32(0).i32(0x40000000).s},
                         {"ExtraChar", 0, Prim(3), "\xE2\x82\xAC"},
                         {"ExtraDecimal", 0, Prim(5), Bytes().str("12.5").s},
                         {"Level", 0, Prim(8), I32(12)},
                         {"ExtraObject", 2, "",
                          UntypedClass(20, "Some.Other", {{"x", TypedI32(1)}, {"y", Str(21, "why")}})},
                         {"ExtraPrimitives", 7, Prim(7), Ref(22)},
                         {"ExtraText", 1, "", Str(23, "text")},
                         {"ExtraClass", 4, Bytes().str("Some.Class").i32(2).s, Null()},
                         {"UnlockedPlayers", 3, SysClass(kList), Null()},
                         {"ExtraStrings", 6, "", StringArray(24, 3, Str(25, "q") + Bytes().u8(13).u8(2).s)},
                         {"UnlockedShopItems", 3, SysClass(kList), ListRecord(26, Ref(24), 1)}}) +
             Bytes().u8(15).i32(22).i32(3).u8(7).raw(std::string("\x01\x00\x02\x00\x03\x00", 6)).s + End(),
         [] {
             // The extra members must not disturb the known ones around them. The null list reads
             // as an empty one, and the inline shop list takes one element of array 24, which is
             // "q" followed by two nulls.
             GameData d;
             d.Coins = 4;
             d.Level = 12;
             d.UnlockedPlayers = Strings{};
             d.UnlockedShopItems = Strings{"q"};
             return d;
         }()});
    // A huge extra array that is all nulls costs a few bytes and must cost no more to read.
    cases.push_back(
        {"huge_array_of_nulls",
         Header(1) + Library(2) +
             TypedClass(1, kGameData,
                        {{"Level", 0, Prim(8), I32(2)},
                         {"Huge", 5, "", Bytes().u8(16).i32(30).i32(0x7FFFFFFF).u8(14).i32(0x7FFFFFFF).s},
                         {"UnlockedPlayers", 3, SysClass(kList), ListRecord(3, Null(), 0)}}) +
             End(),
         [] {
             // The array claims 2147483647 elements but takes 14 bytes, so a reader that allocated
             // by the claimed length would need gigabytes. The shop list is missing from the
             // stream and still reads as empty.
             GameData d;
             d.Level = 2;
             d.UnlockedPlayers = Strings{};
             d.UnlockedShopItems = Strings{};
             return d;
         }()});
    return cases;
}

TEST(NrbfRead, AcceptsWhatOtherWritersMayWrite) {
    for (const auto& c : AcceptCases()) {
        SCOPED_TRACE(c.name);
        Nrbf::ReadResult read = Nrbf::Read(c.bytes);
        ASSERT_TRUE(read.Ok()) << read.Message;
        EXPECT_EQ(read.Data, c.expected);
    }
}

// These streams are well formed and only their root is something else, which callers can tell from
// damage by the status.
TEST(NrbfRead, RootOfAnotherKindIsNotAGameData) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"another class",
         Header(1) + Library(2) + UntypedClass(1, "Some.Other", {{"x", TypedI32(1)}}) + End()},
        {"a string", Header(4) + Str(4, "hello") + End()},
        {"a list", Header(3) + ListRecord(3, Null(), 0) + End()},
    };
    for (const auto& c : cases) {
        Nrbf::ReadResult read = Nrbf::Read(c.bytes);
        EXPECT_EQ(read.Status, Nrbf::ReadStatus::NotGameData) << c.name << ": " << read.Message;
    }
}

// ---- damaged and hostile streams ----------------------------------------------------------------

std::string WithMembers(std::vector<Member> members, const std::string& after = "") {
    return Header(1) + Library(2) + TypedClass(1, kGameData, members) + after + End();
}

std::string Nested(int depth) {
    std::string inner = Null();
    // Builds from the inside out: the null is wrapped first in object 100 + depth and last in
    // object 101. Every level has its own id, so the depth is the only thing to object to.
    for (int i = depth; i > 0; --i) inner = UntypedClass(100 + i, "Deep", {{"next", inner}});
    return inner;
}

// Each stream is made to fail for one known reason, and the message has to name it. This keeps a
// case from passing because the reader stumbled over something else first.
TEST(NrbfRead, RejectsDamagedStreamsWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // a fragment of the message
    };
    // A sound stream whose last byte is the end record; the "no end" case drops just that byte.
    const std::string good = Nrbf::Write(Expected(1, 0, "x", {"x"}, {}));
    // Some numbers behind the cases: the prefix FF 7F claims 16383 bytes, far more than the file
    // has. In the five-byte prefix the last byte, 0x10, stands for 2^32, which no Int32 length can
    // hold. 70000 times 70000 is 4.9 billion, above 2^31. Three dimensions of 0x7FFFFF00 give a
    // product near 2^93, which overflows even 64 bits, so the limit has to be checked before the
    // multiplication can wrap.
    std::vector<Case> cases = {
        {"empty file", "", "empty"},
        {"text file", "{\"Level\": 3}", "not a binary serialization stream"},
        {"other version", Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).s + End(), "version 2.0"},
        {"no end", good.substr(0, good.size() - 1), "ends inside"},
        {"unknown record", Header(1) + Bytes().u8(0x2A).s, "unknown record type 42"},
        {"method call", Header(1) + Bytes().u8(21).s, "method call"},
        {"method return", Header(1) + Bytes().u8(22).s, "method call"},
        {"reference to nothing", WithMembers({{"LastActivatedItem", 1, "", Ref(99)}}), "ObjectId 99"},
        {"same id twice", WithMembers({{"LastActivatedItem", 1, "", Str(5, "a")}}, Str(5, "b")),
         "ObjectId 5"},
        {"string longer than the file",
         WithMembers({{"LastActivatedItem", 1, "", Bytes().u8(6).i32(5).u8(0xFF).u8(0x7F).s}}),
         "ends inside"},
        {"length prefix too long",
         WithMembers({{"LastActivatedItem", 1, "",
                       Bytes().u8(6).i32(5).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x10).s}}),
         "out of range"},
        {"array longer than the file",
         WithMembers({{"Extra", 6, "", StringArray(5, 0x7FFFFFFF, Str(6, "a"))}}),
         "MessageEnd inside an object"},
        {"primitive array longer than the file",
         WithMembers({{"Extra", 7, Prim(9), Bytes().u8(15).i32(5).i32(1 << 30).u8(9).s}}), "ends inside"},
        {"member count larger than the file", Header(1) + Bytes().u8(2).i32(1).str("X").i32(0x7FFFFFF0).s,
         "ends inside"},
        {"too many elements",
         WithMembers({{"Extra", 2, "", Bytes().u8(7).i32(5).u8(2).i32(2).i32(70000).i32(70000).u8(1).s}}),
         "2^31"},
        {"too many elements in three dimensions",
         WithMembers(
             {{"Extra", 2, "",
               Bytes().u8(7).i32(5).u8(2).i32(3).i32(0x7FFFFF00).i32(0x7FFFFF00).i32(0x7FFFFF00).u8(1).s}}),
         "2^31"},
        {"null run longer than its array",
         WithMembers({{"Extra", 6, "", StringArray(5, 4, Bytes().u8(14).i32(1000).s)}}),
         "longer than the array"},
        {"null run over a number",
         WithMembers({{"LastActivatedItem", 1, "", Bytes().u8(13).u8(2).s}, {"Level", 0, Prim(8), I32(1)}}),
         "run of nulls"},
        {"Null primitive type", WithMembers({{"Extra", 0, Prim(17), ""}}), "Null primitive type"},
        {"level of the wrong type", WithMembers({{"Level", 0, Prim(11), F32(2)}}), "Level is not an Int32"},
        {"item of the wrong kind", WithMembers({{"LastActivatedItem", 2, "", TypedI32(3)}}),
         "LastActivatedItem is not a string"},
        {"list that is the record itself", WithMembers({{"UnlockedPlayers", 3, SysClass(kList), Ref(1)}}),
         "UnlockedPlayers is not a list of strings"},
        {"list whose array is the list",
         WithMembers({{"UnlockedPlayers", 3, SysClass(kList), Ref(3)}}, ListRecord(3, Ref(3), 1)),
         "_items is not an array of strings"},
        {"size beyond the array",
         WithMembers({{"UnlockedPlayers", 3, SysClass(kList), Ref(3)}},
                     ListRecord(3, Ref(4), 5) + StringArray(4, 4, Bytes().u8(13).u8(4).s)),
         "_size 5"},
        {"negative size",
         WithMembers({{"UnlockedPlayers", 3, SysClass(kList), Ref(3)}}, ListRecord(3, Null(), -1)),
         "negative _size"},
        {"element that is no string",
         WithMembers({{"UnlockedPlayers", 3, SysClass(kList), Ref(3)}},
                     ListRecord(3, Ref(4), 1) + Bytes().u8(16).i32(4).i32(1).s + TypedI32(3)),
         "element 0"},
        {"class description that does not exist",
         WithMembers({{"Extra", 2, "", Bytes().u8(1).i32(7).i32(77).s}}), "class description 77"},
        {"member named twice", WithMembers({{"Level", 0, Prim(8), I32(1)}, {"Level", 0, Prim(8), I32(2)}}),
         "twice"},
        {"nested too deeply", WithMembers({{"Extra", 2, "", Nested(1000)}}), "nested too deeply"},
        {"root not in the stream", Header(8) + Str(4, "a") + End(), "root object"},
    };
    for (const auto& c : cases) {
        Nrbf::ReadResult read = Nrbf::Read(c.bytes);
        EXPECT_EQ(read.Status, Nrbf::ReadStatus::Damaged) << c.name;
        EXPECT_NE(read.Message.find(c.reason), std::string::npos) << c.name << ": " << read.Message;
        // The reason must fit on one line whatever the stream contains.
        EXPECT_EQ(read.Message.find('\n'), std::string::npos) << c.name;
    }
}

// Every cut and many single-byte changes of a real file: always a result, never a crash.
TEST(NrbfRead, CutOrChangedFilesNeverCrash) {
    Nrbf::WriteOptions o;
    // Two strings in 300 slots leave 298 nulls, so the sample includes the wide null run. With the
    // shared "Pie" and a length above 127 it also holds a reference and a two-byte prefix.
    o.UnlockedShopItemsCapacity = 300;
    const std::string good =
        Nrbf::Write(Expected(3, 7.5f, "Pie", {"Ann", "Pie"}, {"Pie", std::string(150, 'z')}), o);
    ASSERT_TRUE(Nrbf::Read(good).Ok());
    // Covers each proper prefix, from no bytes to all but the last. Every one lacks the end
    // record, so Damaged is the only right answer.
    for (size_t n = 0; n < good.size(); ++n) {
        Nrbf::ReadResult read = Nrbf::Read(std::string_view(good).substr(0, n));
        EXPECT_EQ(read.Status, Nrbf::ReadStatus::Damaged) << "cut at " << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // The five values are zero, one, the largest length in a single byte, a bare continuation
        // bit and all bits set. In length and count fields they give very small, very large and
        // unfinished numbers.
        for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            // Starts from the good bytes each time, so at most one byte differs.
            std::string changed = good;
            changed[i] = static_cast<char>(value);
            Nrbf::ReadResult read = Nrbf::Read(changed);
            // A change may still give a readable file, for instance inside Coins or the text of a
            // string, so success is allowed. Only a failure has to come with a message.
            if (!read.Ok()) {
                EXPECT_FALSE(read.Message.empty()) << "byte " << i;
            }
        }
    }
}

}  // namespace
