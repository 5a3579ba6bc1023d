/*
 * Reads and writes ICC profiles that are split over APP2 segments. ScanIccProfile walks the
 * header's marker segments through a buffered reader and keeps each ICC chunk under its sequence
 * number. It then joins the payloads in sequence order, whatever order they had in the file.
 * IccChunks does the reverse for writing: it cuts a profile into numbered chunks that each fit one
 * segment.
 */
#include "io/jpeg/JpegIccProfile.h"

#include "platform/BufferedStream.h"
#include "platform/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace vellinor {

namespace {

// sizeof includes the terminator, so it is 12. The sequence byte and the count byte bring the
// header to 14.
constexpr char kIccSignature[] = "ICC_PROFILE"; // with its zero byte: 12 bytes
constexpr size_t kIccHeader = 14;

// Matches SOF0 to SOF15 but not DHT (C4), JPG (C8) or DAC (CC), which share that range without
// being frame headers. The scan ends at the first frame header.
bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// SOI, TEM and RST0 to RST7 are bare markers with no length field to skip.
bool HasNoLength(uint8_t marker) {
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Collects the chunks; the scan itself, over a buffered reader.
void CollectChunks(TStream& input, std::map<int, std::vector<uint8_t>>& chunks) {
    int expected = 0;
    uint8_t byte = 0;
    for (;;) {
        // Find the next marker: a 0xFF, then any further 0xFF fill bytes.
        if (!input.ReadValue(byte)) return;
        if (byte != 0xFF) continue;
        do {
            if (!input.ReadValue(byte)) return;
        } while (byte == 0xFF);
        const uint8_t marker = byte;
        // A 0x00 after 0xFF is a stuffed byte, not a marker.
        if (marker == 0x00 || HasNoLength(marker)) continue;
        if (marker == 0xD9 || IsFrameHeader(marker)) return;
        uint8_t lengthBytes[2];
        if (!input.ReadExact(lengthBytes, 2)) return;
        // The length is big-endian and counts its own two bytes, so a value below 2 means damaged
        // data and ends the scan.
        const int length = lengthBytes[0] << 8 | lengthBytes[1];
        if (length < 2) return;
        int64_t rest = length - 2;
        // 16 is the 2 length bytes plus the 14-byte header, so reading the header never runs past
        // a shorter segment.
        if (marker == 0xE2 && length >= 16) {
            std::array<uint8_t, kIccHeader> header{};
            if (!input.ReadExact(header.data(), kIccHeader)) return;
            rest -= kIccHeader;
            // An APP2 segment that is not ICC falls through, and the seek below skips the rest of
            // it.
            if (IsIccChunk(header)) {
                std::vector<uint8_t> payload(static_cast<size_t>(rest));
                if (!input.ReadExact(payload.data(), rest)) return;
                rest = 0;
                // emplace keeps the first chunk seen for a sequence number and drops any duplicate
                // that follows.
                chunks.emplace(header[12], std::move(payload));
                expected = header[13];
                // A count of 0 never ends the scan early, so scanning goes on to the frame header.
                if (expected > 0 && static_cast<int>(chunks.size()) >= expected) return;
            }
        }
        // Skips what is left of the segment. A failed seek ends the scan.
        if (rest > 0 && input.Seek(rest, TSeekOrigin::soCurrent) < 0) return;
    }
}

} // namespace

bool IsIccChunk(std::span<const uint8_t> data) {
    return data.size() >= kIccHeader && std::memcmp(data.data(), kIccSignature, 12) == 0;
}

std::optional<std::vector<uint8_t>> ScanIccProfile(TStream& stream) {
    const int64_t start = stream.Position();
    std::map<int, std::vector<uint8_t>> chunks;
    {
        // The reader is scoped so that it is gone before the stream is seeked back to the start.
        TBufferedReadStream input(stream);
        CollectChunks(input, chunks);
    }
    stream.Seek(start, TSeekOrigin::soBeginning);
    if (chunks.empty()) return std::nullopt;
    std::vector<uint8_t> profile;
    for (const auto& [sequence, payload] : chunks)
        profile.insert(profile.end(), payload.begin(), payload.end());
    return profile;
}

std::vector<std::vector<uint8_t>> IccChunks(std::span<const uint8_t> profile) {
    // 65533 is the largest segment length, 65535, minus its 2 length bytes. Less the 14-byte
    // header, that leaves 65519 bytes per chunk. The count rounds up: a 140000-byte profile gives
    // (140000 + 65518) / 65519 = 3 chunks, of 65519, 65519 and 8962 bytes.
    constexpr size_t kLargestPayload = 65533 - kIccHeader;
    const size_t count = (profile.size() + kLargestPayload - 1) / kLargestPayload;
    // The count is 0 for an empty profile. More than 255 chunks cannot be numbered in the one-byte
    // sequence and count fields.
    if (count == 0 || count > 255) return {};
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> part = profile.subspan(
            i * kLargestPayload, std::min(kLargestPayload, profile.size() - i * kLargestPayload));
        std::vector<uint8_t> data(kIccSignature, kIccSignature + sizeof kIccSignature);
        data.push_back(static_cast<uint8_t>(i + 1));
        data.push_back(static_cast<uint8_t>(count));
        data.insert(data.end(), part.begin(), part.end());
        chunks.push_back(std::move(data));
    }
    return chunks;
}

} // namespace vellinor
