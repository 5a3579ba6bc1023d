/*
 * Parses the 6-byte header and 16-byte entries of an icon or cursor directory, tests a stream for
 * such a directory without moving it, and turns a palette size into a bit depth. ReadIconDirectory
 * keeps whatever entries were complete before the stream ended. ProbeIconKind is stricter: every
 * declared entry must be readable, with a zero reserved byte, a nonzero size and an image offset
 * past the entries read so far.
 */
#include "io/ico/IconDirectory.h"

#include "io/IOGuards.h"
#include "platform/Stream.h"

namespace vellinor {

bool ReadIconDirectory(TStream& stream, TIconDirectory& directory) {
    uint8_t header[kIconHeaderSize];
    if (!stream.ReadExact(header, sizeof header)) return false;
    directory.Reserved = LoadLE16(header);
    directory.Type = LoadLE16(header + 2);
    // The count is 16-bit, so at most 65535 entries are reserved; a stream that ends early only
    // stops the loop, and the shorter list is still a success.
    const int count = LoadLE16(header + 4);
    directory.Entries.clear();
    directory.Entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        uint8_t e[kIconEntrySize];
        if (!stream.ReadExact(e, sizeof e)) break;
        TIconEntry entry;
        entry.Width = e[0];
        entry.Height = e[1];
        entry.ColorCount = e[2];
        entry.Reserved = e[3];
        entry.Word1 = LoadLE16(e + 4);
        entry.Word2 = LoadLE16(e + 6);
        entry.BytesInResource = LoadLE32(e + 8);
        entry.ImageOffset = LoadLE32(e + 12);
        directory.Entries.push_back(entry);
    }
    return true;
}

bool ProbeIconKind(TStream& stream, TIconKind kind) {
    const int64_t start = stream.Position();
    bool result = false;
    // 23 bytes is the 6-byte header, one 16-byte entry and at least one byte beyond them.
    if (BytesLeft(stream) >= 23) {
        uint8_t header[kIconHeaderSize];
        if (stream.ReadExact(header, sizeof header) && LoadLE16(header) == 0 &&
            LoadLE16(header + 2) == static_cast<uint16_t>(kind) && LoadLE16(header + 4) != 0) {
            const int count = LoadLE16(header + 4);
            result = true;
            for (int i = 0; i < count && result; ++i) {
                uint8_t e[kIconEntrySize];
                // An image may not start inside the entries read so far: entry 0 needs an offset
                // of at least 22, entry 1 at least 38.
                const int64_t entryEnd = kIconHeaderSize + int64_t{kIconEntrySize} * (i + 1);
                result = stream.ReadExact(e, sizeof e) && e[3] == 0 && LoadLE32(e + 8) != 0 &&
                         LoadLE32(e + 12) >= entryEnd;
            }
        }
    }
    stream.Seek(start, TSeekOrigin::soBeginning);
    return result;
}

// Smallest depth whose power of two reaches colors: 16 gives 4, 17 gives 5, 0 and 1 give 0, and
// the result never exceeds 32.
int DepthOfColorCount(int colors) {
    int depth = 0;
    while (depth < 32 && (int64_t{1} << depth) < colors)
        ++depth;
    return depth;
}

} // namespace vellinor
