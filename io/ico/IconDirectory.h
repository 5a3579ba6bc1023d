#pragma once
// The directory at the start of an icon or cursor file: a 6-byte header and
// one 16-byte entry per image.

#include <cstdint>
#include <vector>

namespace vellinor {

class TStream;

enum class TIconKind : uint16_t { Icon = 1, Cursor = 2 };

struct TIconEntry {
    uint8_t Width = 0; // 0 in the byte: 256 or "see the image"
    uint8_t Height = 0;
    uint8_t ColorCount = 0;
    uint8_t Reserved = 0;
    uint16_t Word1 = 0; // planes (icon) or hot spot x (cursor)
    uint16_t Word2 = 0; // bit count (icon) or hot spot y (cursor)
    uint32_t BytesInResource = 0;
    uint32_t ImageOffset = 0; // from the start of the file
};

struct TIconDirectory {
    uint16_t Reserved = 0;
    uint16_t Type = 0;
    std::vector<TIconEntry> Entries;
};

constexpr int kIconHeaderSize = 6;
constexpr int kIconEntrySize = 16;

// Reads the header and up to `count` entries (fewer when the stream ends).
// False when not even the header is there.
bool ReadIconDirectory(TStream& stream, TIconDirectory& directory);

// The content test of both probes; restores the position.
bool ProbeIconKind(TStream& stream, TIconKind kind);

// The bit depth a colour count implies (2 -> 1, 16 -> 4, 256 -> 8, ...); 0 for 0.
int DepthOfColorCount(int colors);

} // namespace vellinor
