/*
 * Turns a GameData record into a .NET binary serialization stream and back. WriteTo puts out a
 * fixed prefix, the record's member values and then the lists, their arrays and strings, with
 * IdCounter numbering the objects that references point to. Read runs a Parser over the bytes: one
 * pass collects objects, members and elements in flat tables, Index sorts the ObjectIds and checks
 * the references, and Map then picks out the root's values. References can point forward, so they
 * are resolved after the last record. Parse errors travel as ParseError and leave Read as a status
 * and a message.
 */
#include "game/persistence/Nrbf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZPEngine::Scripts::Managers::Helpers::Nrbf {
namespace {

// Written into the prefix as it stands. ReadLibrary skips library names, so a stream that names
// another library still loads.
constexpr std::string_view kLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// ReadClass compares the whole name, so a record class with any other name ends as NotGameData
// when it is the root.
constexpr std::string_view kGameDataClass = "ZPEngine.Scripts.Managers.GameData";
constexpr std::string_view kStringListClass =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
// Other runtimes name another core library after the comma; the list is the same.
constexpr std::string_view kStringListPrefix = "System.Collections.Generic.List`1[[System.String,";

// The positions here are the slot numbers kSlotItems and kSlotSize, so the order must stay in step
// with that enum.
constexpr std::array<std::string_view, 2> kListMembers = {"_items", "_size"};

// Record type bytes.
enum Rec : uint8_t {
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
    // The two method records are listed so that RejectRecord can name them in its message; the
    // parser accepts neither.
    kMethodCall = 21,
    kMethodReturn = 22,
};

// BinaryTypeEnumeration.
enum Bt : uint8_t {
    kBtPrimitive = 0,
    kBtString = 1,
    kBtObject = 2,
    kBtSystemClass = 3,
    kBtClass = 4,
    kBtObjectArray = 5,
    kBtStringArray = 6,
    kBtPrimitiveArray = 7,
};

// PrimitiveTypeEnumeration values the record uses.
constexpr uint8_t kPtInt32 = 8;
constexpr uint8_t kPtSingle = 11;
// Known here so that PrimitiveType can refuse it with a message of its own; nulls arrive as null
// records instead.
constexpr uint8_t kPtNull = 17;
constexpr uint8_t kPtString = 18;

// ---------------------------------------------------------------------------------------------
// Writing

void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}

// Low byte first, whatever the byte order of the machine. The shifts work on the unsigned value,
// so -1 becomes four 0xFF bytes.
void PutI32(std::string& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                 static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    out.append(b, 4);
}

// Copies the bits instead of converting the number, so a NaN or a negative zero reads back through
// Single unchanged.
void PutF32(std::string& out, float v) {
    PutI32(out, std::bit_cast<int32_t>(v));
}

// The length goes first, seven bits per byte from the low end, with the high bit set while more
// follow. A size of 300 gives 0xAC (its low seven bits, 0x2C, plus 0x80) and then 0x02. The length
// counts bytes, not characters.
void PutString(std::string& out, std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
        PutU8(out, static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    PutU8(out, static_cast<uint8_t>(n));
    out.append(s);
}

// Picks the shortest record for a run of nulls: one byte for a single null, two bytes up to 255,
// five beyond that. An array of capacity 8 with 3 strings ends in the bytes 13 and 5. Zero writes
// nothing, since the reader refuses an empty run.
void PutNulls(std::string& out, int64_t count) {
    if (count <= 0) return;
    if (count == 1) {
        PutU8(out, kObjectNull);
    } else if (count <= 255) {
        PutU8(out, kObjectNullMultiple256);
        PutU8(out, static_cast<uint8_t>(count));
    } else {
        PutU8(out, kObjectNullMultiple);
        PutI32(out, static_cast<int32_t>(count));
    }
}

// Everything before the record's values never changes.
const std::string& StreamPrefix() {
    // Built once, on the first call, and appended whole afterwards, so a save does not put the
    // class description together again.
    static const std::string prefix = [] {
        std::string s;
        PutU8(s, kHeader);
        PutI32(s, 1);   // RootId
        PutI32(s, -1);  // HeaderId
        // Major version 1 and, next, minor version 0: the one pair that ReadHeader accepts.
        PutI32(s, 1);
        PutI32(s, 0);
        PutU8(s, kBinaryLibrary);
        PutI32(s, 2);
        PutString(s, kLibraryName);
        PutU8(s, kClassWithMembersAndTypes);
        // The record's ObjectId. It has to equal the RootId in the header, because Map looks the
        // root up by that number.
        PutI32(s, 1);
        PutString(s, kGameDataClass);
        PutI32(s, static_cast<int32_t>(kGameDataMembers.size()));
        for (auto name : kGameDataMembers) PutString(s, name);
        // One type byte per member in the order of kGameDataMembers: eight primitives, one string,
        // two system classes. A member added to or moved in that list needs the same change here,
        // in the primitive types below, in the order of values in WriteTo and in the switch of
        // Map.
        for (uint8_t t : {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3}) PutU8(s, t);
        // The extra type information follows all the type bytes, in member order. The eight
        // primitives each give their type code, the string member gives nothing, and the two lists
        // each give a class name.
        for (uint8_t p : {kPtInt32, kPtInt32, kPtSingle, kPtSingle, kPtInt32, kPtInt32, kPtInt32, kPtInt32})
            PutU8(s, p);
        PutString(s, kStringListClass);
        PutString(s, kStringListClass);
        // The same number as the library record above, which ties the record class to that
        // library.
        PutI32(s, 2);  // LibraryId
        return s;
    }();
    return prefix;
}

// The list's class description that follows its ObjectId when the first list is written.
const std::string& ListClassTail() {
    static const std::string tail = [] {
        std::string s;
        PutString(s, kStringListClass);
        // Three members are declared, although the reader maps just the first two; WriteTo must
        // put out a value for each of them, in this order.
        PutI32(s, 3);
        PutString(s, "_items");
        PutString(s, "_size");
        PutString(s, "_version");
        for (uint8_t t : {kBtStringArray, kBtPrimitive, kBtPrimitive}) PutU8(s, t);
        PutU8(s, kPtInt32);
        PutU8(s, kPtInt32);
        return s;
    }();
    return tail;
}

// Hands out ObjectIds the way the original writer does: every lookup of an object advances the
// counter, even when the object already has an id, unless it is the very object looked up just
// before. Keeping that rule makes our files identical to the original game's, gaps included.
class IdCounter {
public:
    // When isNew is false the object already has its number, and the caller writes a reference to
    // it instead of the object again.
    struct Id {
        int32_t value;
        bool isNew;
    };

    // Lists and arrays: `key` tells apart the objects of one record (see WriteTo).
    // `few` holds the strings seen while they are few (reused between records, so that a save
    // allocates nothing); past kFewStrings they move to a hash map.
    explicit IdCounter(std::vector<std::pair<std::string_view, int32_t>>& few) : few_(few) { few_.clear(); }

    // For example, with two empty lists and no active item, the lists take 3 and 4 and the shared
    // empty array takes 5. The second list asks for that same array straight after the first, so
    // it gets 5 back and the counter stays at 6.
    Id Object(int key) {
        if (prevKind_ == Kind::Object && prevKey_ == key) return {prevId_, false};
        // The number is taken before it is known whether the object is new. If it is not, the
        // number is lost and leaves a gap.
        int32_t counted = next_++;
        auto end = objects_.begin() + objectCount_;
        // When the key is not found, the search stops at the first unused slot, which the new
        // entry then fills. The keys run from 0 to 4 and the array has five slots, so there is
        // room for each of them.
        auto it = std::find_if(objects_.begin(), end, [key](const auto& o) { return o.first == key; });
        bool isNew = it == end;
        if (isNew) {
            *it = {key, counted};
            ++objectCount_;
        }
        Remember(Kind::Object, key, {}, it->second);
        return {it->second, isNew};
    }

    // Strings are the same object when they are equal.
    Id String(std::string_view s) {
        // In a list of a, b, a, c whose first string gets 5, b gets 6, the second a looks up 5 but
        // uses up 7, and c gets 8. Two equal strings in a row use up no number for the second.
        if (prevKind_ == Kind::String && prevString_ == s) return {prevId_, false};
        int32_t counted = next_++;
        int32_t id = counted;
        bool isNew = true;
        // An empty map means that the short list still holds all the strings. From the first
        // insertion into the map on, the list is not consulted again.
        if (strings_.empty()) {
            auto it = std::find_if(few_.begin(), few_.end(), [s](const auto& e) { return e.first == s; });
            if (it != few_.end()) {
                id = it->second;
                isNew = false;
            } else if (few_.size() < kFewStrings) {
                few_.emplace_back(s, counted);
            } else {
                // The 65th distinct string moves all 64 earlier ones over together with itself.
                // Leaving any behind would give a repeated string a second id.
                strings_.insert(few_.begin(), few_.end());
                strings_.emplace(s, counted);
            }
        } else {
            auto [it, added] = strings_.try_emplace(s, counted);
            id = it->second;
            isNew = added;
        }
        Remember(Kind::String, 0, s, id);
        return {id, isNew};
    }

private:
    enum class Kind { None, Object, String };

    void Remember(Kind kind, int key, std::string_view s, int32_t id) {
        prevKind_ = kind;
        prevKey_ = key;
        prevString_ = s;
        prevId_ = id;
    }

    int32_t next_ = 3;  // 1 is the record, 2 its library
    Kind prevKind_ = Kind::None;
    int prevKey_ = 0;
    // A view into the caller's record, like the keys of both string tables, so the record must not
    // change while it is being written.
    std::string_view prevString_;
    int32_t prevId_ = 0;
    static constexpr size_t kFewStrings = 64;
    std::array<std::pair<int, int32_t>, 5> objects_{};  // keys 0..4 (see WriteTo)
    size_t objectCount_ = 0;
    std::vector<std::pair<std::string_view, int32_t>>& few_;
    std::unordered_map<std::string_view, int32_t> strings_;
};

}  // namespace

int32_t ListCapacity(size_t count) {
    if (count == 0) return 0;
    // The runtime caps arrays just below 2^31 elements.
    constexpr int64_t kMaxArray = 0x7FEFFFFF;
    // Doubles from 4 until the strings fit, as a list does that grows by single additions: 4
    // strings give 4, 5 give 8, 9 give 16.
    int64_t capacity = 4;
    while (capacity < static_cast<int64_t>(count) && capacity < kMaxArray) capacity *= 2;
    // The last doubling can overshoot the cap, so the result is cut back to it; this also keeps it
    // within int32_t.
    return static_cast<int32_t>(std::min(std::max(capacity, static_cast<int64_t>(count)), kMaxArray));
}

// Replaces the contents of `out` but keeps its storage, so a caller that passes the same string
// again avoids most allocations. The values below must follow the member order announced in the
// prefix, because primitives carry no name or type of their own in the stream.
void WriteTo(const GameData& data, std::string& out, const WriteOptions& options) {
    out.clear();
    out.append(StreamPrefix());
    PutI32(out, data.Version);
    PutI32(out, data.Level);
    PutF32(out, data.Coins);
    PutF32(out, data.Weight);
    PutI32(out, data.HighScore);
    PutI32(out, data.SpeedUp);
    PutI32(out, data.InCome);
    PutI32(out, data.AddMergable);

    // Views into `data` remain in this vector after the return. They are not read again: the next
    // IdCounter clears it first.
    thread_local std::vector<std::pair<std::string_view, int32_t>> seen;
    IdCounter ids(seen);
    // The active item stands inline in the record and is numbered before the lists. An equal
    // string in a list later becomes a reference to it: if the item gets 3, the list's element is
    // written as a reference to 3.
    if (data.LastActivatedItem) {
        PutU8(out, kObjectString);
        PutI32(out, ids.String(*data.LastActivatedItem).value);
        PutString(out, *data.LastActivatedItem);
    } else {
        PutU8(out, kObjectNull);
    }

    const std::vector<std::string>* lists[2] = {data.UnlockedPlayers ? &*data.UnlockedPlayers : nullptr,
                                                data.UnlockedShopItems ? &*data.UnlockedShopItems : nullptr};
    const std::optional<int32_t> hints[2] = {options.UnlockedPlayersCapacity,
                                             options.UnlockedShopItemsCapacity};
    // Zero can mark a list without an id, since the counter starts at 3.
    int32_t listIds[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (!lists[i]) {
            PutU8(out, kObjectNull);
            continue;
        }
        // Both lists get their numbers here, before either array does. The record holds references
        // alone; the list objects follow after its last member, so these references point forward.
        listIds[i] = ids.Object(i).value;
        PutU8(out, kMemberReference);
        PutI32(out, listIds[i]);
    }

    // Keys for the id counter: lists 0 and 1, their arrays 2 and 3, and 4 for the one empty array
    // that every list without capacity shares (as the runtime's lists do).
    constexpr int kEmptyArray = 4;
    // An array that a list has already referred to and that is still to be written. The arrays
    // come after both lists, in the order in which they were numbered.
    struct PendingArray {
        int32_t id;
        int32_t capacity;
        const std::vector<std::string>* items;
    };
    PendingArray pending[2];
    int pendingCount = 0;
    int32_t firstListId = 0;
    for (int i = 0; i < 2; ++i) {
        if (!lists[i]) continue;
        const auto& items = *lists[i];
        // A capacity hint counts when the strings fit into it; otherwise ListCapacity decides.
        // With 3 strings, a hint of 8 is used, while a hint of 2 is ignored and gives 4.
        int32_t capacity = hints[i] && *hints[i] >= 0 && static_cast<size_t>(*hints[i]) >= items.size()
                               ? *hints[i]
                               : ListCapacity(items.size());
        IdCounter::Id arrayId = ids.Object(capacity == 0 ? kEmptyArray : 2 + i);
        if (firstListId == 0) {
            // The first list that is present carries the full class description, and a later one
            // names this id to reuse it. If the players are null, the shop items become the first
            // list.
            firstListId = listIds[i];
            PutU8(out, kSystemClassWithMembersAndTypes);
            PutI32(out, listIds[i]);
            out.append(ListClassTail());
        } else {
            PutU8(out, kClassWithId);
            PutI32(out, listIds[i]);
            PutI32(out, firstListId);
        }
        PutU8(out, kMemberReference);
        PutI32(out, arrayId.value);
        PutI32(out, static_cast<int32_t>(items.size()));  // _size
        PutI32(out, static_cast<int32_t>(items.size()));  // _version: one change per element
        // A list without capacity whose empty array is already pending adds nothing here, so that
        // array is written once. It does not matter which list supplied `items`, as a capacity of
        // 0 means there are no strings.
        if (arrayId.isNew) pending[pendingCount++] = {arrayId.value, capacity, &items};
    }

    for (int a = 0; a < pendingCount; ++a) {
        const PendingArray& array = pending[a];
        PutU8(out, kArraySingleString);
        PutI32(out, array.id);
        PutI32(out, array.capacity);
        for (const std::string& s : *array.items) {
            IdCounter::Id id = ids.String(s);
            if (id.isNew) {
                PutU8(out, kObjectString);
                PutI32(out, id.value);
                PutString(out, s);
            } else {
                PutU8(out, kMemberReference);
                PutI32(out, id.value);
            }
        }
        // The array record promises `capacity` elements, so the unused tail has to be filled with
        // nulls or the reader would take the next record for an element.
        PutNulls(out, static_cast<int64_t>(array.capacity) - static_cast<int64_t>(array.items->size()));
    }
    PutU8(out, kMessageEnd);
}

// The convenience form for a caller without a buffer to reuse; the bytes are those of WriteTo.
std::string Write(const GameData& data, const WriteOptions& options) {
    std::string out;
    out.reserve(1024);
    WriteTo(data, out, options);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Thrown by Parser::Fail from any depth and caught in Read, so the parsing methods need no error
// returns.
struct ParseError {
    std::string message;
};

// What a member of the two classes we map is for; -1 for every other member.
enum Slot : int8_t {
    kSlotNone = -1,
    kSlotItems = 0,  // list members
    kSlotSize = 1,
};

enum class ClassKind : uint8_t { Other, GameData, StringList };

struct MemberType {
    uint8_t binaryType;
    uint8_t primitive;
};

struct MemberInfo {
    MemberType type;  // Object for classes without member types: their values are records
    int8_t slot;
    // The index of the first primitive member at or after this one, so a run of nulls can be
    // checked not to cover a primitive value without walking it.
    uint32_t nextPrimitive;
};

// The members of every class description sit in one array: a stream may hold many classes.
struct ClassMeta {
    std::string_view name;
    ClassKind kind = ClassKind::Other;
    uint32_t first = 0;
    uint32_t count = 0;
};

// For a primitive, `bits` holds the bytes zero-extended and `primitive` says how to read them. For
// a reference, `ref` is an ObjectId, which may belong to a record further on in the stream.
struct Value {
    enum Kind : uint8_t { Null, Primitive, Reference } kind = Null;
    uint8_t primitive = 0;
    int32_t ref = 0;
    uint64_t bits = 0;
    std::string_view text;  // Decimal and String primitives
};

enum class ObjKind : uint8_t { String, Class, Array };

// One entry per object in the stream, in order of appearance. Members and elements name their
// owner by its index in this table, not by its ObjectId.
struct Obj {
    int32_t id;
    ObjKind kind;
    bool listable = false;  // arrays: one dimension of string or object elements from index 0
    uint32_t meta = 0;      // classes
    int32_t length = 0;     // arrays
    std::string_view text;  // strings
};

// Members of all mapped objects share one table. Nulls are not entered, so a missing entry means
// null or absent.
struct StoredMember {
    uint32_t obj;
    int8_t slot;
    Value value;
};

// Elements keep their index because nulls are not entered: an array holding a string, a null and a
// string has entries for 0 and 2.
struct StoredElement {
    uint32_t obj;
    int32_t index;
    Value value;
};

// A value read where a record is expected: either one value or a run of nulls.
struct RecordValue {
    Value value;
    int64_t nulls = 0;
};

// Nested objects are read by recursion, so this limit bounds the stack that a deeply nested stream
// can use.
constexpr int kMaxDepth = 64;

// Makes a name from the file fit for one line of a message: control characters become question
// marks and the text is cut after 120 bytes.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 120))
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    if (s.size() > 120) out += "...";
    return out;
}

// Bytes of a primitive value, 0 for those of variable size.
int FixedSize(uint8_t primitive) {
    switch (primitive) {
        case 1:   // Boolean
        case 2:   // Byte
        case 10:  // SByte
            return 1;
        case 7:   // Int16
        case 14:  // UInt16
            return 2;
        case 8:   // Int32
        case 11:  // Single
        case 15:  // UInt32
            return 4;
        case 6:   // Double
        case 9:   // Int64
        case 12:  // TimeSpan
        case 13:  // DateTime
        case 16:  // UInt64
            return 8;
        default:  // Char (3), Decimal (5), String (18)
            return 0;
    }
}

// What a read builds besides the record. Kept per thread between reads, so reading a save
// usually allocates nothing but the record itself; see Read for when it is given back.
struct Tables {
    std::vector<Obj> objs;
    std::vector<ClassMeta> metas;
    std::vector<MemberInfo> memberInfo;
    std::vector<std::pair<int32_t, uint32_t>> metaById;
    std::unordered_map<int32_t, uint32_t> metaMap;
    std::vector<StoredMember> members;
    std::vector<StoredElement> elements;
    std::vector<int32_t> refs;
    std::vector<std::pair<int32_t, uint32_t>> byId;

    void Clear() {
        objs.clear();
        metas.clear();
        memberInfo.clear();
        metaById.clear();
        metaMap.clear();
        members.clear();
        elements.clear();
        refs.clear();
        byId.clear();
    }

    // Counts entries, not bytes. The hash map has no capacity() and adds its size instead. Read
    // compares the sum with a limit to decide whether to give the storage back.
    size_t Capacity() const {
        return objs.capacity() + metas.capacity() + memberInfo.capacity() + metaById.capacity() +
               metaMap.size() + members.capacity() + elements.capacity() + refs.capacity() + byId.capacity();
    }
};

// Names and texts are views into the bytes passed in, which must therefore outlive the parser; Map
// copies what goes into the result. One object serves one Run, on tables that have been cleared
// beforehand.
class Parser {
public:
    Parser(std::string_view bytes, Tables& t)
        : begin_(reinterpret_cast<const uint8_t*>(bytes.data())),
          p_(begin_),
          end_(begin_ + bytes.size()),
          objs_(t.objs),
          metas_(t.metas),
          memberInfo_(t.memberInfo),
          metaById_(t.metaById),
          metaMap_(t.metaMap),
          members_(t.members),
          elements_(t.elements),
          refs_(t.refs),
          byId_(t.byId) {}

    ReadResult Run() {
        ReadHeader();
        for (;;) {
            size_t at = Offset();
            uint8_t type = U8("a record");
            // The loop ends at this record and not at the end of the bytes: a stream without it
            // fails when the next type byte is missing, and bytes after it are ignored.
            if (type == kMessageEnd) break;
            if (type == kBinaryLibrary) {
                ReadLibrary();
            } else if (IsObjectRecord(type)) {
                ReadObject(type, at, 0);
            } else {
                RejectRecord(type, at, "between objects");
            }
        }
        Index();
        return Map();
    }

private:
    // --- primitive pieces ---------------------------------------------------------------------
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    size_t Offset() const { return static_cast<size_t>(p_ - begin_); }

    [[noreturn]] static void Fail(std::string message) { throw ParseError{std::move(message)}; }
    [[noreturn]] void FailAt(size_t at, std::string message) const {
        Fail(message + " (at byte " + std::to_string(at) + ")");
    }

    // Compares the size with what is left instead of moving the pointer first, so p_ cannot pass
    // end_. The 64-bit parameter leaves room for products such as a count times an element size.
    void Need(uint64_t n, const char* what) const {
        if (n > Left()) FailAt(Offset(), std::string("the stream ends inside ") + what);
    }

    uint8_t U8(const char* what) {
        Need(1, what);
        return *p_++;
    }

    int32_t I32(const char* what) {
        Need(4, what);
        uint32_t v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
                     static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
        p_ += 4;
        return static_cast<int32_t>(v);
    }

    // Does no bounds check of its own; the caller must have called Need for `size` bytes.
    uint64_t Raw(int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
        p_ += size;
        return v;
    }

    // A length-prefixed string: 7 bits per byte, at most 5 bytes, at most 2^31 - 1.
    std::string_view String(const char* what) {
        size_t at = Offset();
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = U8(what);
            // Four bytes give 28 bits, so the fifth may add three more. The limit of 0x07 also
            // rules out its continuation bit, which ends the loop after five bytes at the latest.
            if (i == 4 && b > 0x07) FailAt(at, std::string("the length of ") + what + " is out of range");
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        Need(length, what);
        std::string_view s(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        return s;
    }

    // Refuses negative numbers, which lets callers cast the result to an unsigned type without
    // getting a huge value.
    int32_t Count(const char* what) {
        size_t at = Offset();
        int32_t n = I32(what);
        if (n < 0) FailAt(at, std::string(what) + " is negative");
        return n;
    }

    uint8_t PrimitiveType(const char* what) {
        size_t at = Offset();
        uint8_t t = U8(what);
        if (t == kPtNull) FailAt(at, std::string(what) + " is the Null primitive type");
        if (t < 1 || t > 18 || t == 4)
            FailAt(at, std::string(what) + " has unknown primitive type " + std::to_string(t));
        return t;
    }

    Value Primitive(uint8_t type) {
        Value v;
        v.kind = Value::Primitive;
        v.primitive = type;
        if (int size = FixedSize(type)) {
            Need(static_cast<uint64_t>(size), "a primitive value");
            v.bits = Raw(size);
        } else if (type == 3) {  // Char: one UTF-8 sequence
            size_t at = Offset();
            uint8_t lead = U8("a Char value");
            // The lead byte tells how many bytes follow: 0xE2 matches the third pattern and brings
            // 2 more. The value is read to get past it; just the lead byte is kept, because no
            // mapped member is a Char.
            int more = lead < 0x80             ? 0
                       : (lead & 0xE0) == 0xC0 ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : -1;
            if (more < 0) FailAt(at, "a Char value is not UTF-8");
            Need(static_cast<uint64_t>(more), "a Char value");
            v.bits = lead;
            p_ += more;
        } else {  // Decimal and String are written as text
            v.text = String("a primitive text value");
        }
        return v;
    }

    void SkipPrimitives(uint8_t type, int64_t count) {
        if (int size = FixedSize(type)) {
            // A count from an int32_t times at most 8 cannot overflow 64 bits, and the check comes
            // before the jump.
            Need(static_cast<uint64_t>(count) * static_cast<uint64_t>(size), "a primitive array");
            p_ += count * size;
            return;
        }
        // Each value takes at least one byte, so this stops when the bytes do.
        for (int64_t i = 0; i < count; ++i) Primitive(type);
    }

    // --- records --------------------------------------------------------------------------------
    static bool IsObjectRecord(uint8_t type) {
        // The two ranges hold the records that define an object with an ObjectId. Nulls,
        // references and typed primitives are values and may not stand between objects.
        return (type >= kClassWithId && type <= kBinaryArray) ||
               (type >= kArraySinglePrimitive && type <= kArraySingleString);
    }

    [[noreturn]] void RejectRecord(uint8_t type, size_t at, const char* where) const {
        if (type == kMethodCall || type == kMethodReturn)
            FailAt(at, "a remote method call record is not save data");
        if (type == kHeader) FailAt(at, "a second stream header");
        if (type == kMessageEnd) FailAt(at, "MessageEnd inside an object");
        // The types 18, 19 and 20 have no entry in Rec, so they are reported as unknown rather
        // than as misplaced.
        if (type <= kArraySingleString && type != 18 && type != 19 && type != 20)
            FailAt(at, "unexpected record type " + std::to_string(type) + " " + where);
        FailAt(at, "unknown record type " + std::to_string(type));
    }

    void ReadHeader() {
        if (Left() == 0) Fail("the file is empty");
        uint8_t first = U8("the header");
        if (first != kHeader)
            FailAt(0, "not a binary serialization stream (first byte " + std::to_string(first) + ")");
        rootId_ = I32("the header");
        // The HeaderId is read to get past it; its value plays no part.
        I32("the header");
        int32_t major = I32("the header");
        int32_t minor = I32("the header");
        if (major != 1 || minor != 0)
            FailAt(0, "unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    }

    void ReadLibrary() {
        I32("a library record");
        String("a library name");
    }

    uint32_t AddObject(Obj obj) {
        objs_.push_back(obj);
        return static_cast<uint32_t>(objs_.size() - 1);
    }

    // A string, class or array record whose type byte has been read; returns its ObjectId.
    int32_t ReadObject(uint8_t type, size_t at, int depth) {
        if (depth > kMaxDepth) FailAt(at, "objects are nested too deeply");
        switch (type) {
            case kObjectString: {
                int32_t id = I32("a string record");
                AddObject({id, ObjKind::String, false, 0, 0, String("a string value")});
                return id;
            }
            case kClassWithId: {
                int32_t id = I32("a class record");
                int32_t metaId = I32("a class record");
                // The number is the ObjectId of the earlier object that carried the description.
                // In our own files the second list refers to the first one this way.
                const uint32_t* meta = FindMeta(metaId);
                if (!meta)
                    FailAt(at, "a class record refers to class description " + std::to_string(metaId) +
                                   ", which no earlier record gives");
                ReadClassValues(id, *meta, depth);
                return id;
            }
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
                return ReadClass(type, at, depth);
            case kBinaryArray:
                return ReadBinaryArray(at, depth);
            case kArraySinglePrimitive: {
                int32_t id = I32("an array record");
                int32_t length = Count("an array length");
                uint8_t prim = PrimitiveType("an array element type");
                // Not listable: the values are skipped without being stored, so List must not take
                // such an array for a list's contents.
                AddObject({id, ObjKind::Array, false, 0, length, {}});
                SkipPrimitives(prim, length);
                return id;
            }
            case kArraySingleObject:
            case kArraySingleString: {
                int32_t id = I32("an array record");
                int32_t length = Count("an array length");
                // The array is entered before its elements are read, as each stored element needs
                // the array's index.
                uint32_t index = AddObject({id, ObjKind::Array, true, 0, length, {}});
                ReadElements(index, length, true, depth);
                return id;
            }
            default:
                RejectRecord(type, at, "where an object belongs");
        }
    }

    int32_t ReadClass(uint8_t type, size_t at, int depth) {
        ClassMeta meta;
        int32_t id = I32("a class record");
        meta.name = String("a class name");
        int32_t count = Count("a member count");
        // Each name takes at least one byte, so a count above the bytes left is refused here,
        // before memberInfo_ is enlarged by it.
        Need(static_cast<uint64_t>(count), "the member names");
        if (meta.name == kGameDataClass)
            meta.kind = ClassKind::GameData;
        else if (meta.name.starts_with(kStringListPrefix))
            meta.kind = ClassKind::StringList;
        meta.first = static_cast<uint32_t>(memberInfo_.size());
        meta.count = static_cast<uint32_t>(count);
        // These defaults serve classes that come without member types: each value is a record, and
        // with no primitive among them a run of nulls may reach to the last member.
        memberInfo_.resize(memberInfo_.size() + meta.count,
                           MemberInfo{{kBtObject, 0}, kSlotNone, meta.count});
        MemberInfo* members = memberInfo_.data() + meta.first;
        uint32_t seen = 0;  // known slots met so far, one bit each
        for (int32_t i = 0; i < count; ++i) {
            std::string_view name = String("a member name");
            int8_t slot = kSlotNone;
            if (meta.kind == ClassKind::GameData) {
                slot = SlotOf(name, kGameDataMembers, i);
            } else if (meta.kind == ClassKind::StringList) {
                slot = SlotOf(name, kListMembers, i);
            }
            if (slot != kSlotNone) {
                // A second member with the same slot would leave two values for one field.
                // Refusing it here means that Map and List meet at most one entry per slot and
                // object.
                if (seen & (1u << slot))
                    FailAt(at,
                           "class " + Printable(meta.name) + " names member " + Printable(name) + " twice");
                seen |= 1u << slot;
            }
            members[i].slot = slot;
        }
        if (type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes) {
            Need(static_cast<uint64_t>(count), "the member types");
            for (int32_t i = 0; i < count; ++i) {
                size_t typeAt = Offset();
                members[i].type.binaryType = U8("a member type");
                if (members[i].type.binaryType > kBtPrimitiveArray)
                    FailAt(typeAt, "unknown member type " + std::to_string(members[i].type.binaryType));
            }
            // A separate loop is needed because the stream gives all the type bytes first and the
            // extra information after them.
            for (int32_t i = 0; i < count; ++i) ReadTypeInfo(members[i].type);
            uint32_t next = meta.count;
            // Walks backwards so that each member learns the position of the nearest primitive at
            // or after it. For the types primitive, string, object, primitive the results are 0,
            // 3, 3, 3, so a run of nulls that starts at member 1 may cover 2 members.
            for (uint32_t i = meta.count; i-- > 0;) {
                if (members[i].type.binaryType == kBtPrimitive) next = i;
                members[i].nextPrimitive = next;
            }
        }
        if (type == kClassWithMembers || type == kClassWithMembersAndTypes) I32("a library id");
        // Checked at once and not left to Index, since a later record that reuses this id must
        // find exactly one description.
        if (FindMeta(id)) FailAt(at, "two records use ObjectId " + std::to_string(id));
        AddMeta(id, static_cast<uint32_t>(metas_.size()));
        metas_.push_back(meta);
        // The description is registered before the values are read, so an object nested in them
        // can already refer to it.
        ReadClassValues(id, static_cast<uint32_t>(metas_.size() - 1), depth);
        return id;
    }

    // Writers keep the declared order, so the name at the same position is tried first.
    template <size_t N>
    static int8_t SlotOf(std::string_view name, const std::array<std::string_view, N>& known,
                         int32_t position) {
        // A name at another position is still found by the loop below, so a stream whose members
        // are reordered maps to the same fields.
        if (position >= 0 && static_cast<size_t>(position) < N &&
            known[static_cast<size_t>(position)] == name)
            return static_cast<int8_t>(position);
        for (size_t k = 0; k < N; ++k)
            if (name == known[k]) return static_cast<int8_t>(k);
        return kSlotNone;
    }

    // A save holds two class descriptions: a short list is faster than a hash map until a
    // stream brings many.
    const uint32_t* FindMeta(int32_t id) const {
        // The map decides which container is in use: empty means that the list holds all the
        // descriptions. The pointer returned is valid until the next AddMeta.
        if (metaMap_.empty()) {
            for (const auto& m : metaById_)
                if (m.first == id) return &m.second;
            return nullptr;
        }
        auto it = metaMap_.find(id);
        return it == metaMap_.end() ? nullptr : &it->second;
    }

    void AddMeta(int32_t id, uint32_t index) {
        constexpr size_t kListLimit = 16;
        if (!metaMap_.empty()) {
            metaMap_.emplace(id, index);
            return;
        }
        metaById_.emplace_back(id, index);
        // The 17th description copies the whole list into the map, and later ones go to the map
        // alone.
        if (metaById_.size() > kListLimit) metaMap_.insert(metaById_.begin(), metaById_.end());
    }

    void ReadTypeInfo(MemberType& t) {
        switch (t.binaryType) {
            case kBtPrimitive:
            case kBtPrimitiveArray:
                t.primitive = PrimitiveType("a member type");
                break;
            case kBtSystemClass:
                String("a member class name");
                break;
            case kBtClass:
                String("a member class name");
                I32("a member library id");
                break;
            default:
                break;
        }
    }

    void ReadClassValues(int32_t id, uint32_t metaIndex, int depth) {
        uint32_t index = AddObject({id, ObjKind::Class, false, metaIndex, 0, {}});
        // memberInfo_ may grow while nested records are read: no reference into it is kept.
        const bool store = metas_[metaIndex].kind != ClassKind::Other;
        const size_t first = metas_[metaIndex].first;
        const size_t count = metas_[metaIndex].count;
        for (size_t i = 0; i < count;) {
            const MemberInfo member = memberInfo_[first + i];
            const int8_t slot = member.slot;
            // A primitive member has no record byte in front, as its type is known from the class
            // description. Reading it as a record would take its first byte for a record type.
            if (member.type.binaryType == kBtPrimitive) {
                Value v = Primitive(member.type.primitive);
                if (store && slot != kSlotNone) members_.push_back({index, slot, v});
                ++i;
                continue;
            }
            RecordValue r = ReadRecordValue(depth);
            if (r.nulls > 0) {
                if (static_cast<uint64_t>(r.nulls) > member.nextPrimitive - i)
                    Fail("a run of nulls covers more members than it can");
                // The members passed over get no entry, so their fields keep the defaults set in
                // Map.
                i += static_cast<size_t>(r.nulls);
                continue;
            }
            if (store && slot != kSlotNone) members_.push_back({index, slot, r.value});
            ++i;
        }
    }

    int32_t ReadBinaryArray(size_t at, int depth) {
        int32_t id = I32("an array record");
        size_t kindAt = Offset();
        uint8_t kind = U8("an array record");
        if (kind > 5) FailAt(kindAt, "unknown array kind " + std::to_string(kind));
        int32_t rank = Count("an array rank");
        if (rank < 1) FailAt(at, "an array of rank 0");
        Need(static_cast<uint64_t>(rank) * 4, "the array lengths");
        // The product is held at 2^31 after each step, which is enough for the check below to
        // refuse it. Lengths of 100000 and 100000 make 10^10, which is cut to 2^31 and refused; a
        // length of 0 makes an empty array.
        int64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
            int64_t length = Count("an array length");
            // Stays below 2^62: both factors are at most 2^31.
            total = std::min<int64_t>(total * length, int64_t{1} << 31);
        }
        if (total > std::numeric_limits<int32_t>::max()) FailAt(at, "an array with more than 2^31 elements");
        bool zeroBased = true;
        if (kind >= 3) {
            Need(static_cast<uint64_t>(rank) * 4, "the array lower bounds");
            // The bound is read before zeroBased is tested, so all the bounds are consumed even
            // after one that is not zero. In the other order the bytes left over would be read as
            // the element type.
            for (int32_t i = 0; i < rank; ++i) zeroBased = I32("an array lower bound") == 0 && zeroBased;
        }
        MemberType element;
        size_t typeAt = Offset();
        element.binaryType = U8("an array element type");
        if (element.binaryType > kBtPrimitiveArray)
            FailAt(typeAt, "unknown array element type " + std::to_string(element.binaryType));
        ReadTypeInfo(element);
        // A list's contents must be one plain row counted from 0, since List takes an element's
        // index as its position. Other arrays are still read through, but their elements are not
        // stored.
        bool listable = rank == 1 && zeroBased && kind != 1 && kind != 4 &&
                        (element.binaryType == kBtString || element.binaryType == kBtObject);
        uint32_t index = AddObject({id, ObjKind::Array, listable, 0, static_cast<int32_t>(total), {}});
        if (element.binaryType == kBtPrimitive)
            SkipPrimitives(element.primitive, total);
        else
            ReadElements(index, total, listable, depth);
        return id;
    }

    void ReadElements(uint32_t index, int64_t total, bool store, int depth) {
        for (int64_t i = 0; i < total;) {
            RecordValue r = ReadRecordValue(depth);
            if (r.nulls > 0) {
                // Runs are skipped in one step, so an array of many nulls costs neither time nor
                // memory in proportion to its length.
                if (r.nulls > total - i) Fail("a run of nulls is longer than the array");
                i += r.nulls;
                continue;
            }
            if (store) elements_.push_back({index, static_cast<int32_t>(i), r.value});
            ++i;
        }
    }

    // A member or element value given as a record.
    RecordValue ReadRecordValue(int depth) {
        for (;;) {
            size_t at = Offset();
            uint8_t type = U8("a value");
            RecordValue r;
            switch (type) {
                case kBinaryLibrary:
                    ReadLibrary();
                    // A library record may stand in front of a value. It is not the value itself,
                    // so the loop goes on to the next record.
                    continue;
                case kMemberReference:
                    r.value.kind = Value::Reference;
                    r.value.ref = I32("a reference");
                    // Noted for Index, because the object may come later; the lists in our own
                    // files do. Objects given in place are not noted, as they define their own id.
                    refs_.push_back(r.value.ref);
                    return r;
                case kObjectNull:
                    r.nulls = 1;
                    return r;
                case kObjectNullMultiple256:
                    r.nulls = U8("a run of nulls");
                    if (r.nulls == 0) FailAt(at, "an empty run of nulls");
                    return r;
                case kObjectNullMultiple:
                    r.nulls = Count("a run of nulls");
                    if (r.nulls == 0) FailAt(at, "an empty run of nulls");
                    return r;
                case kMemberPrimitiveTyped:
                    r.value = Primitive(PrimitiveType("a typed value"));
                    return r;
                default:
                    if (!IsObjectRecord(type)) RejectRecord(type, at, "where a value belongs");
                    r.value.kind = Value::Reference;
                    // An object given in place is turned into a reference to its id, so the
                    // mapping treats it like one that was referred to.
                    r.value.ref = ReadObject(type, at, depth + 1);
                    return r;
            }
        }
    }

    // --- references and mapping -----------------------------------------------------------------
    void Index() {
        // Runs after the last record, since objs_ must be complete before references can be
        // judged. Sorting brings equal ids next to each other for the duplicate check and lets
        // Find search by halves.
        byId_.reserve(objs_.size());
        for (uint32_t i = 0; i < objs_.size(); ++i) byId_.emplace_back(objs_[i].id, i);
        std::sort(byId_.begin(), byId_.end());
        for (size_t i = 1; i < byId_.size(); ++i)
            if (byId_[i].first == byId_[i - 1].first)
                Fail("two records use ObjectId " + std::to_string(byId_[i].first));
        for (int32_t ref : refs_)
            if (!Find(ref))
                Fail("a reference to ObjectId " + std::to_string(ref) + ", which no record defines");
    }

    const Obj* Find(int32_t id) const {
        // Index 0 is the smallest that can go with an id, so the search lands on that id's entry
        // whatever its real index is.
        auto it = std::lower_bound(byId_.begin(), byId_.end(), std::pair<int32_t, uint32_t>{id, 0});
        if (it == byId_.end() || it->first != id) return nullptr;
        return &objs_[it->second];
    }

    uint32_t IndexOf(const Obj* obj) const { return static_cast<uint32_t>(obj - objs_.data()); }

    ReadResult Map() {
        ReadResult result;
        const Obj* root = Find(rootId_);
        if (!root) Fail("the root object (ObjectId " + std::to_string(rootId_) + ") is not in the stream");
        if (root->kind != ObjKind::Class || metas_[root->meta].kind != ClassKind::GameData) {
            // The stream itself is sound but holds something else, so this is a status of its own
            // and not the Damaged that a ParseError leads to.
            result.Status = ReadStatus::NotGameData;
            result.Message = root->kind == ObjKind::String ? "the root object is a string"
                             : root->kind == ObjKind::Array
                                 ? "the root object is an array"
                                 : "the root object is a " + Printable(metas_[root->meta].name);
            return result;
        }
        GameData& d = result.Data;
        // Both lists exist from the start, so a null or absent list member reads as an empty list.
        d.UnlockedPlayers.emplace();
        d.UnlockedShopItems.emplace();
        uint32_t rootIndex = IndexOf(root);
        for (const StoredMember& m : members_) {
            // The table also holds the members of lists and of any other record object in the
            // stream; the root's own are wanted here.
            if (m.obj != rootIndex) continue;
            // The slot is a valid index because members without a slot are not stored. The case
            // numbers below follow the same order.
            const std::string_view name = kGameDataMembers[static_cast<size_t>(m.slot)];
            switch (m.slot) {
                case 0:
                    d.Version = Int32(m.value, name);
                    break;
                case 1:
                    d.Level = Int32(m.value, name);
                    break;
                case 2:
                    d.Coins = Single(m.value, name);
                    break;
                case 3:
                    d.Weight = Single(m.value, name);
                    break;
                case 4:
                    d.HighScore = Int32(m.value, name);
                    break;
                case 5:
                    d.SpeedUp = Int32(m.value, name);
                    break;
                case 6:
                    d.InCome = Int32(m.value, name);
                    break;
                case 7:
                    d.AddMergable = Int32(m.value, name);
                    break;
                case 8:
                    d.LastActivatedItem = Text(m.value, name);
                    break;
                case 9:
                    *d.UnlockedPlayers = List(m.value, name);
                    break;
                case 10:
                    *d.UnlockedShopItems = List(m.value, name);
                    break;
                default:
                    break;
            }
        }
        result.Status = ReadStatus::Ok;
        return result;
    }

    static int32_t Int32(const Value& v, std::string_view name) {
        // No conversion is attempted: a value declared with another number type counts as damage,
        // even if it would fit.
        if (v.kind != Value::Primitive || v.primitive != kPtInt32)
            Fail(std::string(name) + " is not an Int32 value");
        return static_cast<int32_t>(static_cast<uint32_t>(v.bits));
    }

    static float Single(const Value& v, std::string_view name) {
        if (v.kind != Value::Primitive || v.primitive != kPtSingle)
            Fail(std::string(name) + " is not a Single value");
        return std::bit_cast<float>(static_cast<uint32_t>(v.bits));
    }

    // The text of a string value, or null when `v` is no string.
    const std::string_view* TextOf(const Value& v) const {
        // A string can stand in the stream as a typed primitive or as an object of its own; both
        // forms are accepted here.
        if (v.kind == Value::Primitive && v.primitive == kPtString) return &v.text;
        if (v.kind == Value::Reference) {
            const Obj* obj = Find(v.ref);
            if (obj && obj->kind == ObjKind::String) return &obj->text;
        }
        return nullptr;
    }

    std::optional<std::string> Text(const Value& v, std::string_view name) const {
        if (v.kind == Value::Null) return std::nullopt;
        if (const std::string_view* text = TextOf(v)) return std::string(*text);
        Fail(std::string(name) + " is not a string");
    }

    std::vector<std::string> List(const Value& v, std::string_view name) const {
        std::vector<std::string> out;
        if (v.kind == Value::Null) return out;
        const Obj* list = v.kind == Value::Reference ? Find(v.ref) : nullptr;
        if (!list || list->kind != ObjKind::Class || metas_[list->meta].kind != ClassKind::StringList)
            Fail(std::string(name) + " is not a list of strings");
        const Value* items = nullptr;
        const Value* size = nullptr;
        uint32_t listIndex = IndexOf(list);
        for (const StoredMember& m : members_) {
            // Entries in members_ have a slot, and a list class has two of them, so an entry that
            // is not the items is the size.
            if (m.obj != listIndex) continue;
            (m.slot == kSlotItems ? items : size) = &m.value;
        }
        if (!size) Fail(std::string(name) + " has no _size");
        if (size->kind != Value::Primitive || size->primitive != kPtInt32)
            Fail(std::string(name) + "._size is not an Int32 value");
        int32_t count = Int32(*size, name);
        if (count < 0) Fail(std::string(name) + " has a negative _size");
        // An empty list returns before its array is looked at, so a null array does no harm here.
        if (count == 0) return out;
        if (!items) Fail(std::string(name) + " has " + std::to_string(count) + " strings but no array");
        const Obj* array = items->kind == Value::Reference ? Find(items->ref) : nullptr;
        if (!array || array->kind != ObjKind::Array || !array->listable)
            Fail(std::string(name) + "._items is not an array of strings");
        // The array may be longer than the list, the rest being spare capacity: with _size 3 and
        // length 4, index 3 is ignored. A shorter array cannot hold what _size claims.
        if (count > array->length)
            Fail(std::string(name) + " has _size " + std::to_string(count) + " but its array holds " +
                 std::to_string(array->length));
        uint32_t arrayIndex = IndexOf(array);
        // A short stream can claim a huge list by means of a run of nulls. Reserving no more than
        // the number of stored elements ties the memory to what was really read.
        out.reserve(static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(elements_.size()))));
        // Each array's elements were stored in rising order of index, so the strings come out in
        // list order even when nested objects put other entries between them.
        for (const StoredElement& e : elements_) {
            if (e.obj != arrayIndex || e.index >= count) continue;
            // Null elements are left out: no caller can use them, and they would not survive a save.
            const std::string_view* text = TextOf(e.value);
            if (!text) Fail(std::string(name) + " element " + std::to_string(e.index) + " is not a string");
            out.emplace_back(*text);
        }
        return out;
    }

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    int32_t rootId_ = 0;
    std::vector<Obj>& objs_;
    std::vector<ClassMeta>& metas_;
    std::vector<MemberInfo>& memberInfo_;
    std::vector<std::pair<int32_t, uint32_t>>& metaById_;
    std::unordered_map<int32_t, uint32_t>& metaMap_;
    std::vector<StoredMember>& members_;
    std::vector<StoredElement>& elements_;
    std::vector<int32_t>& refs_;
    std::vector<std::pair<int32_t, uint32_t>>& byId_;
};

}  // namespace

ReadResult Read(std::string_view bytes) {
    // Each thread has its own tables, so reads on different threads do not disturb each other.
    thread_local Tables tables;
    tables.Clear();
    ReadResult r;
    try {
        // If this throws, `r` still has its default data, and the handlers below add the status
        // and the message.
        r = Parser(bytes, tables).Run();
    } catch (const ParseError& e) {
        r.Status = ReadStatus::Damaged;
        r.Message = e.message;
    } catch (const std::bad_alloc&) {
        r.Status = ReadStatus::Damaged;
        r.Message = "out of memory while reading the stream";
    }
    // A big stream's tables are not kept for the rest of the run.
    if (tables.Capacity() > 4096) tables = Tables{};
    return r;
}

}  // namespace ZPEngine::Scripts::Managers::Helpers::Nrbf
