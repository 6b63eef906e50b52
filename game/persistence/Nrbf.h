#pragma once
// The save file's binary form: one .NET remoting binary stream holding the GameData record.
//
// Write produces what the game's original serializer produced for the record, byte for byte.
// Read is meant for files from outside: it builds nothing named by the file, maps the records it
// knows onto GameData and checks every count against the bytes that are left.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/persistence/GameData.h"

namespace ZPEngine::Scripts::Managers::Helpers::Nrbf {

// The capacity a list of `count` strings has when it was filled by appending one at a time:
// 0, then 4, doubling. The element array of a list is written with this length.
int32_t ListCapacity(size_t count);

struct WriteOptions {
    // Element array length for a list instead of ListCapacity; ignored when smaller than the list.
    std::optional<int32_t> UnlockedPlayersCapacity;
    std::optional<int32_t> UnlockedShopItemsCapacity;
};

// The whole stream for `data`. Equal strings are written once and referenced afterwards; two
// empty lists share one empty array.
std::string Write(const GameData& data, const WriteOptions& options = {});
// The same, into `out` (cleared first), so a caller can keep its buffer between saves.
void WriteTo(const GameData& data, std::string& out, const WriteOptions& options = {});

enum class ReadStatus {
    Ok,
    NotGameData,  // a readable stream whose root object is something else
    Damaged,      // not a readable stream, or a GameData that cannot be mapped
};

struct ReadResult {
    ReadStatus Status = ReadStatus::Damaged;
    // Both lists are always present after a successful read: a null or missing list reads as empty.
    GameData Data;
    // Why the stream was not read (empty when Ok); one line.
    std::string Message;

    bool Ok() const { return Status == ReadStatus::Ok; }
};

ReadResult Read(std::string_view bytes);

}  // namespace ZPEngine::Scripts::Managers::Helpers::Nrbf
