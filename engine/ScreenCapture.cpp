/*
 * Writes screen captures as PNG files, encoded here without a compression library. A capture is
 * written at once when the source's frame can be read, or when there is no source, which ends in a
 * log line; otherwise it is queued until WritePending runs. The installed source and the queue are
 * process-wide and have no lock, so calls must not overlap between threads.
 */
#include "engine/ScreenCapture.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/Render.h"

namespace engine {

namespace {

// Returns a reference so that SetSource can assign through it. Being local to the function, the
// pointer is ready even for a call made during static initialisation.
FrameSource*& SourceSlot() {
    static FrameSource* source = nullptr;
    return source;
}

struct Pending {
    std::string path;
    int superSize;
};

std::vector<Pending>& PendingList() {
    static std::vector<Pending> pending;
    return pending;
}

// The size test protects EncodePng, which reads rows without checking bounds: a 2 by 2 frame must
// bring exactly 16 bytes. A superSize below 1 is read as 1.
bool WriteNow(FrameSource* source, const std::string& path, int superSize) {
    FramePixels pixels;
    if (!source || !source->ReadFrame(superSize < 1 ? 1 : superSize, pixels) || pixels.width <= 0 ||
        pixels.height <= 0 ||
        pixels.rgba.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4) {
        Log::Info("Screen capture: no frame was rendered, nothing written to " + path);
        return false;
    }
    std::vector<uint8_t> png = FrameCapture::EncodePng(pixels);
    std::string error;
    if (!WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                             &error)) {
        Log::Error("Screen capture: could not write " + path + ": " + error);
        return false;
    }
    return true;
}

// CRC-32 remainders for each byte value, built once. Entry 128 shifts down to 1 in seven steps,
// and the eighth gives 0xEDB88320.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Returns the running value without the final inversion, which PutChunk applies.
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
    const auto& table = CrcTable();
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Most significant byte first, as PNG and the Adler-32 sum need: 18 becomes 00 00 00 12 in hex.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the checksum covers type and data. The type array has
// five elements because of the terminating zero, which is not copied.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

void FrameCapture::SetSource(FrameSource* source) {
    // Installing the same source again leaves the waiting captures in place.
    if (source != SourceSlot()) {
        // The frame they waited for will not come from this source.
        for (const Pending& p : PendingList())
            Log::Info("Screen capture: no frame was rendered, nothing written to " + p.path);
        PendingList().clear();
    }
    SourceSlot() = source;
}
FrameSource* FrameCapture::Source() {
    return SourceSlot();
}

void FrameCapture::CaptureScreenshot(const std::string& path, int superSize) {
    // The static's initialiser runs once per process and has to come before the request below, so
    // that the writer is in place for it.
    static const bool installed = [] {
        ScreenCapture::SetWriter([](const ScreenCapture::Request& r) { WritePng(r.path, r.superSize); });
        return true;
    }();
    (void)installed;
    ScreenCapture::CaptureScreenshot(path, superSize);
}

// True can mean merely queued; a later failure then shows only in the log. Without a source
// nothing is queued, and WriteNow logs the missing frame.
bool FrameCapture::WritePng(const std::string& path, int superSize) {
    FrameSource* source = Source();
    if (source && !source->FrameReadable()) {
        PendingList().push_back({path, superSize});
        return true;
    }
    return WriteNow(source, path, superSize);
}

void FrameCapture::WritePending() {
    // Taken out first: a write that logs must not find the list half done.
    std::vector<Pending> pending;
    pending.swap(PendingList());
    // WriteNow does not ask whether the frame is readable, so the caller must pick the moment.
    for (const Pending& p : pending) WriteNow(Source(), p.path, p.superSize);
}

size_t FrameCapture::PendingCount() {
    return PendingList().size();
}

// Expects positive dimensions and a matching pixel buffer, as checked in WriteNow.
std::vector<uint8_t> FrameCapture::EncodePng(const FramePixels& pixels) {
    const auto width = static_cast<uint32_t>(pixels.width);
    const auto height = static_cast<uint32_t>(pixels.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;

    // The image data: each row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    // One extra byte per row for the filter type: 2 by 2 pixels give 18 bytes.
    raw.reserve((rowBytes + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = pixels.rgba.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }

    // zlib stream of stored deflate blocks (at most 65535 bytes each), then the Adler-32 sum.
    std::vector<uint8_t> z{0x78, 0x01};
    // Five bytes of header per block; the 16 spare bytes cover the stream header, the last block's
    // header and the sum.
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    size_t at = 0;
    do {
        // 100000 bytes become a block of 65535 with flag 0 and one of 34465 with flag 1, which
        // marks the end.
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length goes low byte first, then its complement: 18 is written as 12 00 ED FF in
        // hex.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Bytes 1 and 2 take a to 2 then 4 and b to 2 then 6, giving 0x00060004. The modulo at each
    // step keeps both sums within 16 bits.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutU32(z, (b << 16) | a);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    // The header chunk must come first and the empty end chunk last.
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace engine
