/*
 * Gives the save tests a private data folder, builds save streams byte by byte, and exchanges
 * records with a C# program run under Mono. For the exchange, MonoPeer::Get builds the program
 * once, PeerRecord turns a record into one line of text for a command, Run passes the commands on,
 * and ParsePeerRecord reads an answer line back. Strings travel as hex and floats as their bit
 * patterns, so no space, comma or rounding can disturb the line format.
 */
#pragma once
// Shared by the save tests: a temporary data folder, hand-made streams, and the Mono peer that
// writes and reads save files with the runtime's own binary formatter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "game/persistence/GameData.h"
#include "game/persistence/Nrbf.h"
#include "support/TempDir.h"

namespace savetest {

using ZPEngine::Scripts::Managers::GameData;
namespace Nrbf = ZPEngine::Scripts::Managers::Helpers::Nrbf;
using Strings = std::vector<std::string>;

// Points the persistent data folder at a fresh temporary folder while alive.
class DataFolder : public testsupport::TempDir {
public:
    // The base creates the folder first, then the old path is saved, and only then is the new one
    // set. Objects of this type must end in reverse order of creation, or an older path comes back
    // too early.
    DataFolder() : previous_(engine::PersistentDataPath()) { engine::SetPersistentDataPath(str()); }
    // Runs before the base class is destroyed, so the global path no longer points at the
    // temporary folder when that goes away.
    ~DataFolder() { engine::SetPersistentDataPath(previous_); }

private:
    std::string previous_;
};

using testsupport::ReadFile;

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian pieces for building streams by hand.
struct Bytes {
    std::string s;
    // Keeps the low eight bits and drops the rest; str relies on this when it passes a larger
    // number.
    Bytes& u8(int v) {
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    // The wide parameter takes both negative numbers and full unsigned bit patterns such as those
    // from f32. The value is cut to 32 bits and sent low byte first: 1 gives 01 00 00 00 and -1
    // gives ff ff ff ff.
    Bytes& i32(int64_t v) {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& f32(float v) { return i32(std::bit_cast<uint32_t>(v)); }
    // Puts the length in bytes before the text, seven bits at a time with the low group first; a
    // set high bit means more follows. A length of 300 becomes ac 02: 300 | 0x80 keeps ac as its
    // low byte, and 300 >> 7 is 2. Lengths below 128 take one byte.
    Bytes& str(std::string_view text) {
        auto n = static_cast<uint32_t>(text.size());
        while (n >= 0x80) {
            u8(static_cast<int>(n | 0x80));
            n >>= 7;
        }
        u8(static_cast<int>(n));
        s.append(text);
        return *this;
    }
    // Appends the bytes as they are, with no length in front, unlike str.
    Bytes& raw(std::string_view more) {
        s.append(more);
        return *this;
    }
};

inline std::string Hex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Taken as unsigned, because a byte of 0x80 or more could otherwise be negative and index
    // before the start of the digits.
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The reverse of Hex, two digits per byte; a single digit left over at the end is ignored.
inline std::string Unhex(std::string_view h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

// Eight digits with leading zeros, so 12.5 gives "41480000". Unlike decimal text, this keeps
// negative zero and NaN bits apart.
inline std::string BitsHex(float f) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", std::bit_cast<uint32_t>(f));
    return b;
}

// The record in the peer's command syntax (see mono/SaveHarness.cs).
inline std::string PeerRecord(const GameData& d, const Nrbf::WriteOptions& o = {}) {
    // A null list is "-". Otherwise the capacity, or "d" when none is given, stands before a colon
    // and the items follow, each with an "x" in front: "a" and an empty string give "d:x61,x". The
    // "x" keeps a list with one empty string apart from an empty list, which is just "d:".
    auto list = [](const std::optional<Strings>& l, std::optional<int32_t> cap) {
        if (!l) return std::string("-");
        std::string out = (cap ? std::to_string(*cap) : std::string("d")) + ":";
        for (size_t i = 0; i < l->size(); ++i) {
            out += i ? ",x" : "x";
            out += Hex((*l)[i]);
        }
        return out;
    };
    std::ostringstream s;
    // ParsePeerRecord reads the fields in this same order, after a leading "ok", so a change here
    // has to be made there too.
    s << d.Version << ' ' << d.Level << ' ' << BitsHex(d.Coins) << ' ' << BitsHex(d.Weight) << ' '
      << d.HighScore << ' ' << d.SpeedUp << ' ' << d.InCome << ' ' << d.AddMergable << ' '
      << (d.LastActivatedItem ? "s" : "") << (d.LastActivatedItem ? Hex(*d.LastActivatedItem) : "-") << ' '
      << list(d.UnlockedPlayers, o.UnlockedPlayersCapacity) << ' '
      << list(d.UnlockedShopItems, o.UnlockedShopItemsCapacity);
    return s.str();
}

// What the peer read: the record and the capacity of each list (-1 for a null list).
struct PeerRead {
    GameData data;
    // Index 0 belongs to UnlockedPlayers and index 1 to UnlockedShopItems.
    int32_t capacity[2] = {-1, -1};
};

// Returns false when a field is missing or the first word is not "ok". By then the record may be
// partly filled, so out is of use only after true.
inline bool ParsePeerRecord(const std::string& line, PeerRead& out) {
    std::istringstream in(line);
    std::string ok, coins, weight, item, lists[2];
    GameData& d = out.data;
    if (!(in >> ok >> d.Version >> d.Level >> coins >> weight >> d.HighScore >> d.SpeedUp >> d.InCome >>
          d.AddMergable >> item >> lists[0] >> lists[1]) ||
        ok != "ok")
        return false;
    d.Coins = std::bit_cast<float>(static_cast<uint32_t>(std::stoul(coins, nullptr, 16)));
    d.Weight = std::bit_cast<float>(static_cast<uint32_t>(std::stoul(weight, nullptr, 16)));
    // "-" means null, while a bare "s" loses its first letter and becomes an empty string.
    if (item == "-")
        d.LastActivatedItem.reset();
    else
        d.LastActivatedItem = Unhex(item.substr(1));
    std::optional<Strings>* targets[2] = {&d.UnlockedPlayers, &d.UnlockedShopItems};
    for (int i = 0; i < 2; ++i) {
        if (lists[i] == "-") {
            targets[i]->reset();
            continue;
        }
        size_t colon = lists[i].find(':');
        out.capacity[i] = std::stoi(lists[i].substr(0, colon));
        Strings items;
        std::string rest = lists[i].substr(colon + 1);
        for (size_t at = 0; at < rest.size();) {
            // A missing comma gives npos, which min turns into the end of the text. For "x61,x"
            // the first round takes "61" and moves to 4, the second takes an empty string and
            // moves to 6, past the end.
            size_t comma = std::min(rest.find(',', at), rest.size());
            items.push_back(Unhex(rest.substr(at + 1, comma - at - 1)));
            at = comma + 1;
        }
        *targets[i] = items;
    }
    return true;
}

// The first executable match in PATH order wins; an empty result means that none was found.
inline std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The C# driver, compiled once per test process. The assembly must be called Assembly-CSharp:
// the stream names the library of the record.
class MonoPeer {
public:
    // Null with `why` when mcs or mono are missing or the driver does not build.
    static MonoPeer* Get(std::string* why) {
        // Lives until the process ends, so the built program in its temporary folder serves all
        // tests of the process.
        static MonoPeer peer;
        static bool tried = false;
        static std::string failure;
        // The outcome is remembered either way: after a failed build, later calls return the same
        // reason at once and do not try again.
        if (!tried) {
            tried = true;
            failure = peer.Build();
        }
        if (!failure.empty()) {
            *why = failure;
            return nullptr;
        }
        return &peer;
    }

    // Runs every command in one mono process; one answer per command.
    std::vector<std::string> Run(const std::vector<std::string>& commands) {
        std::filesystem::path in = dir_.path() / "commands.txt";
        std::filesystem::path out = dir_.path() / "answers.txt";
        std::string text;
        for (const auto& c : commands) text += c + "\n";
        WriteFile(in, text);
        // The quotes keep paths with spaces whole for the shell. Error output joins the answers,
        // so a Mono error message turns up where a test compares lines.
        std::string cmd = "'" + mono_ + "' '" + (dir_.path() / "Assembly-CSharp.exe").string() + "' < '" +
                          in.string() + "' > '" + out.string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        std::vector<std::string> answers;
        std::istringstream lines(ReadFile(out));
        for (std::string line; std::getline(lines, line);) answers.push_back(line);
        // Adds a line beyond the answers, so a failed run also shows in their number.
        if (rc != 0) answers.push_back("mono exited with " + std::to_string(rc));
        return answers;
    }

    const std::filesystem::path& Folder() const { return dir_.path(); }

private:
    // Returns an empty string on success and the reason otherwise, which Get stores as its failure
    // text. It also sets mono_ for Run.
    std::string Build() {
        std::string mcs = FindTool("mcs");
        mono_ = FindTool("mono");
        if (mcs.empty() || mono_.empty())
            return "mcs and mono are needed for the peer tests (Debian: mono-mcs mono-runtime "
                   "libmono-system-runtime-serialization4.0-cil)";
        std::string source = std::string(MUNCH_TEST_FIXTURES) + "/game/persistence/mono/SaveHarness.cs";
        // What mcs prints is kept here so that the failure text can quote it.
        std::filesystem::path log = dir_.path() / "mcs.log";
        std::string cmd = "'" + mcs + "' -nologo -out:'" + (dir_.path() / "Assembly-CSharp.exe").string() +
                          "' '" + source + "' > '" + log.string() + "' 2>&1";
        if (std::system(cmd.c_str()) != 0) return "mcs failed: " + ReadFile(log);
        return {};
    }

    testsupport::TempDir dir_;
    // Empty until Build has run, so Run depends on a peer obtained through Get.
    std::string mono_;
};

}  // namespace savetest

// Gets the peer or, when Mono is missing, skips the test (fails it under CI).
#define MUNCH_REQUIRE_MONO_PEER(peer)                               \
    std::string peer##Why;                                          \
    savetest::MonoPeer* peer = savetest::MonoPeer::Get(&peer##Why); \
    if (!peer) {                                                    \
        if (std::getenv("CI")) FAIL() << peer##Why;                 \
        GTEST_SKIP() << peer##Why;                                  \
    }
