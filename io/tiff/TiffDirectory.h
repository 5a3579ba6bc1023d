#pragma once
// Reading TIFF structure: the header, the chain of image file directories
// and the values of their entries. Every number in a file is untrusted:
// values are read only from inside the stream, arrays never hold more
// elements than the stream has bytes for, and the directory walk stops at
// the first offset that leads outside the stream or back to a directory
// already seen. BigTIFF files (version 43, 8-byte offsets) read the same way.

#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

class TStream;

struct TTiffHeader {
    bool BigEndian = false;
    bool BigTiff = false;
    uint64_t FirstIfd = 0;
};

// Reads the header at base. False when the byte order mark is neither "II"
// nor "MM" or the header is cut short.
bool ReadTiffHeader(TStream& stream, int64_t base, TTiffHeader& header);

struct TTiffEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint64_t Count = 0;
    uint8_t Field[8] = {}; // the value field as stored (4 bytes, or 8 in BigTIFF)
};

class TTiffDirectory {
public:
    TTiffDirectory() = default;
    TTiffDirectory(TStream& stream, int64_t base, const TTiffHeader& header);

    // Reads the directory at offset (from base). False when not even its
    // entry count is inside the stream, or it has no entries.
    bool Load(uint64_t offset);

    uint64_t Offset() const { return fOffset; }
    uint64_t NextOffset() const { return fNextOffset; }
    bool BigEndian() const { return fHeader.BigEndian; }
    const TTiffHeader& Header() const { return fHeader; }
    int64_t Base() const { return fBase; }
    TStream* Stream() const { return fStream; }
    const std::vector<TTiffEntry>& Entries() const { return fEntries; }

    const TTiffEntry* Find(uint16_t tag) const;
    bool Has(uint16_t tag) const { return Find(tag) != nullptr; }
    uint64_t Count(uint16_t tag) const;
    uint16_t Type(uint16_t tag) const;

    // Value `index` as an integer (rationals and floats truncated), or the
    // fallback when the tag or the value is missing.
    int64_t Int(uint16_t tag, int64_t fallback, size_t index = 0) const;
    // As a number: a rational is numerator / denominator (denominator 0
    // taken as 1).
    double Real(uint16_t tag, double fallback, size_t index = 0) const;
    // At most maxCount values, fewer when the stream ends.
    std::vector<int64_t> Ints(uint16_t tag, size_t maxCount = SIZE_MAX) const;
    std::vector<double> Reals(uint16_t tag, size_t maxCount = SIZE_MAX) const;
    // ASCII up to the first zero byte (other types: their bytes).
    std::string Text(uint16_t tag) const;
    // The value's bytes as stored, at most what the stream holds.
    std::vector<uint8_t> Bytes(uint16_t tag) const;
    // The value fits in the entry's own field.
    bool IsInline(const TTiffEntry& entry) const;
    // Where a value longer than its field is stored (absolute), or -1 (inline,
    // or an offset beyond any stream).
    int64_t ValuePosition(const TTiffEntry& entry) const;

private:
    std::vector<uint8_t> RawValue(const TTiffEntry& entry, uint64_t maxValues) const;
    int64_t IntOf(const uint8_t* p, uint16_t type) const;
    double RealOf(const uint8_t* p, uint16_t type) const;

    TStream* fStream = nullptr;
    int64_t fBase = 0;
    TTiffHeader fHeader;
    uint64_t fOffset = 0;
    uint64_t fNextOffset = 0;
    std::vector<TTiffEntry> fEntries;
};

struct TTiffWalk {
    int Count = 0;      // directories in the chain
    bool Found = false; // the wanted one was loaded
};

// Walks the chain from the first directory, counting every directory and
// loading directory `wanted` (0 = the first) into `out`.
TTiffWalk WalkTiffDirectories(TStream& stream, int64_t base, const TTiffHeader& header, int wanted,
                              TTiffDirectory& out);

} // namespace vellinor
