/*
 * Reads the TIFF or BigTIFF header and its directories from a stream, with every offset counted
 * from a base position, so a file embedded in a larger stream can be read. TTiffDirectory::Load
 * reads one directory's entries, each keeping its tag, type, count and raw value field. The value
 * accessors then decode that field in place or follow it as an offset, reading only what the
 * stream holds. WalkTiffDirectories follows the chain of next offsets to count the directories and
 * copy out the one wanted. A missing or unreachable value yields a fallback or an empty result.
 */
#include "io/tiff/TiffDirectory.h"

#include "io/IOGuards.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace vellinor {

using namespace tiff;

namespace {

// Assembles size bytes in the file's order. Example: bytes 01 02 give 0x0102 as big-endian and
// 0x0201 as little-endian.
uint64_t LoadValue(const uint8_t* p, int size, bool bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
        v |= static_cast<uint64_t>(p[i]) << shift;
    }
    return v;
}

int64_t StreamSize(TStream& stream) {
    // A negative size counts as zero, so every read of one byte or more then fails.
    return std::max<int64_t>(stream.Size(), 0);
}

// Reads exactly count bytes at an absolute position.
bool ReadAt(TStream& stream, int64_t position, void* buffer, int64_t count) {
    // Written as position > size - count so that adding a large count to position cannot overflow.
    if (position < 0 || position > StreamSize(stream) - count) return false;
    return stream.Seek(position, TSeekOrigin::soBeginning) == position &&
           stream.ReadExact(buffer, count);
}

} // namespace

bool ReadTiffHeader(TStream& stream, int64_t base, TTiffHeader& header) {
    uint8_t h[16] = {};
    if (!ReadAt(stream, base, h, 8)) return false;
    if (h[0] == 'I' && h[1] == 'I') {
        header.BigEndian = false;
    } else if (h[0] == 'M' && h[1] == 'M') {
        header.BigEndian = true;
    } else {
        return false;
    }
    const auto version = static_cast<uint16_t>(LoadValue(h + 2, 2, header.BigEndian));
    // Version 43 marks BigTIFF; any other version is read as classic TIFF.
    header.BigTiff = version == 43;
    if (!header.BigTiff) {
        header.FirstIfd = LoadValue(h + 4, 4, header.BigEndian);
        return true;
    }
    // BigTIFF: offset size 8, a zero, then the 8-byte first offset.
    if (!ReadAt(stream, base + 8, h + 8, 8)) return false;
    if (LoadValue(h + 4, 2, header.BigEndian) != 8) return false;
    header.FirstIfd = LoadValue(h + 8, 8, header.BigEndian);
    return true;
}

TTiffDirectory::TTiffDirectory(TStream& stream, int64_t base, const TTiffHeader& header)
    : fStream(&stream), fBase(base), fHeader(header) {}

bool TTiffDirectory::Load(uint64_t offset) {
    fEntries.clear();
    fNextOffset = 0;
    fOffset = offset;
    if (fStream == nullptr) return false;
    const int64_t size = StreamSize(*fStream);
    // The offset is checked before fBase is added. A position that still lands past the end is
    // refused by ReadAt.
    if (offset > static_cast<uint64_t>(size)) return false;
    const int64_t position = fBase + static_cast<int64_t>(offset);
    const int countSize = fHeader.BigTiff ? 8 : 2;
    const int entrySize = fHeader.BigTiff ? 20 : 12;
    const int fieldSize = fHeader.BigTiff ? 8 : 4;
    uint8_t head[8] = {};
    if (!ReadAt(*fStream, position, head, countSize)) return false;
    const uint64_t claimed = LoadValue(head, countSize, fHeader.BigEndian);
    // A directory with no entries is a failure, which also ends a directory walk.
    if (claimed == 0) return false;
    // The claimed count is cut to the entries the stream has room for. Example: with 100 bytes
    // from the directory start in classic TIFF, (100 - 2) / 12 leaves room for 8 entries.
    const int64_t room = (size - position - countSize) / entrySize;
    const auto count = static_cast<size_t>(std::min<uint64_t>(claimed, std::max<int64_t>(room, 0)));
    if (count == 0) return false;
    std::vector<uint8_t> bytes(count * static_cast<size_t>(entrySize));
    // Read straight after the count, from the position where ReadAt left the stream.
    if (!fStream->ReadExact(bytes.data(), static_cast<int64_t>(bytes.size()))) return false;
    fEntries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes.data() + i * static_cast<size_t>(entrySize);
        TTiffEntry& entry = fEntries[i];
        entry.Tag = static_cast<uint16_t>(LoadValue(e, 2, fHeader.BigEndian));
        entry.Type = static_cast<uint16_t>(LoadValue(e + 2, 2, fHeader.BigEndian));
        entry.Count = LoadValue(e + 4, fHeader.BigTiff ? 8 : 4, fHeader.BigEndian);
        // Field keeps the raw 4 or 8 bytes unswapped; they are decoded only when used as a value
        // or an offset.
        std::memcpy(entry.Field, e + (fHeader.BigTiff ? 12 : 8), static_cast<size_t>(fieldSize));
    }
    // The next offset is read only when no entries were dropped. A cut-off directory leaves
    // fNextOffset at 0, which ends the chain.
    if (count == claimed) {
        uint8_t next[8] = {};
        if (fStream->ReadExact(next, fieldSize))
            fNextOffset = LoadValue(next, fieldSize, BigEndian());
    }
    return true;
}

const TTiffEntry* TTiffDirectory::Find(uint16_t tag) const {
    // Returns the first entry with the tag; any duplicate after it is never seen.
    for (const TTiffEntry& e : fEntries)
        if (e.Tag == tag) return &e;
    return nullptr;
}

uint64_t TTiffDirectory::Count(uint16_t tag) const {
    const TTiffEntry* e = Find(tag);
    return e != nullptr ? e->Count : 0;
}

uint16_t TTiffDirectory::Type(uint16_t tag) const {
    const TTiffEntry* e = Find(tag);
    return e != nullptr ? e->Type : 0;
}

bool TTiffDirectory::IsInline(const TTiffEntry& entry) const {
    // Example: SHORT is 2 bytes, so in classic TIFF a count up to 4 / 2 = 2 fits in the field
    // itself.
    const int size = TypeSize(entry.Type);
    const uint64_t fieldSize = fHeader.BigTiff ? 8 : 4;
    // Divided, not multiplied: a huge count must not wrap into a small size.
    return size != 0 && entry.Count <= fieldSize / static_cast<uint64_t>(size);
}

int64_t TTiffDirectory::ValuePosition(const TTiffEntry& entry) const {
    // -1 means there is no offset to follow: the type is unknown or the value is inline.
    if (TypeSize(entry.Type) == 0 || IsInline(entry)) return -1;
    const uint64_t offset = LoadValue(entry.Field, fHeader.BigTiff ? 8 : 4, BigEndian());
    // The cap keeps fBase + offset from overflowing int64_t.
    if (offset > static_cast<uint64_t>(INT64_MAX / 2)) return -1;
    return fBase + static_cast<int64_t>(offset);
}

std::vector<uint8_t> TTiffDirectory::RawValue(const TTiffEntry& entry, uint64_t maxValues) const {
    const int size = TypeSize(entry.Type);
    if (size == 0 || entry.Count == 0) return {};
    // maxValues lets a single-value read fetch only up to the index it needs instead of the whole
    // count.
    const uint64_t values = std::min(entry.Count, maxValues);
    if (IsInline(entry)) {
        return std::vector<uint8_t>(entry.Field,
                                    entry.Field + values * static_cast<uint64_t>(size));
    }
    // An offset that leads nowhere gives no value.
    const int64_t position = ValuePosition(entry);
    if (position < 0) return {};
    const int64_t size64 = StreamSize(*fStream);
    if (position >= size64) return {};
    // Values are cut to those lying wholly inside the stream; a partial last value is dropped.
    const uint64_t available =
        static_cast<uint64_t>(size64 - position) / static_cast<uint64_t>(size);
    const uint64_t n = std::min(values, available);
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * static_cast<size_t>(size));
    if (!bytes.empty() &&
        !ReadAt(*fStream, position, bytes.data(), static_cast<int64_t>(bytes.size()))) {
        return {};
    }
    return bytes;
}

int64_t TTiffDirectory::IntOf(const uint8_t* p, uint16_t type) const {
    const bool be = BigEndian();
    switch (type) {
    case ttByte:
    case ttUndefined:
    case ttAscii:
        // One-byte types read unsigned; only SBYTE is read signed.
        return p[0];
    case ttSByte:
        return static_cast<int8_t>(p[0]);
    case ttShort:
        return static_cast<uint16_t>(LoadValue(p, 2, be));
    case ttSShort:
        return static_cast<int16_t>(LoadValue(p, 2, be));
    case ttLong:
    case ttIfd:
        return static_cast<uint32_t>(LoadValue(p, 4, be));
    case ttSLong:
        return static_cast<int32_t>(LoadValue(p, 4, be));
    case ttLong8:
    case ttIfd8: {
        const uint64_t v = LoadValue(p, 8, be);
        // LONG8 values above INT64_MAX saturate instead of turning negative.
        return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
    }
    case ttSLong8:
        return static_cast<int64_t>(LoadValue(p, 8, be));
    case ttRational:
    case ttSRational:
    case ttFloat:
    case ttDouble: {
        const double v = RealOf(p, type);
        // NaN and infinities give 0. Finite reals are clamped just inside the int64_t range and
        // truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(v)) return 0;
        return static_cast<int64_t>(std::clamp(v, -9.2e18, 9.2e18));
    }
    default:
        return 0;
    }
}

double TTiffDirectory::RealOf(const uint8_t* p, uint16_t type) const {
    const bool be = BigEndian();
    switch (type) {
    case ttRational: {
        const double n = static_cast<uint32_t>(LoadValue(p, 4, be));
        const double d = static_cast<uint32_t>(LoadValue(p + 4, 4, be));
        // A zero denominator is treated as 1, so 5/0 reads as 5.
        return n / (d == 0 ? 1 : d);
    }
    case ttSRational: {
        const double n = static_cast<int32_t>(LoadValue(p, 4, be));
        const double d = static_cast<int32_t>(LoadValue(p + 4, 4, be));
        return n / (d == 0 ? 1 : d);
    }
    case ttFloat:
        return std::bit_cast<float>(static_cast<uint32_t>(LoadValue(p, 4, be)));
    case ttDouble:
        return std::bit_cast<double>(LoadValue(p, 8, be));
    default:
        // Integer types go through IntOf; types of unknown size give 0.
        return TypeSize(type) == 0 ? 0.0 : static_cast<double>(IntOf(p, type));
    }
}

int64_t TTiffDirectory::Int(uint16_t tag, int64_t fallback, size_t index) const {
    const TTiffEntry* e = Find(tag);
    // index is checked against the declared count before anything is read.
    if (e == nullptr || index >= e->Count) return fallback;
    // Only index + 1 values are fetched, however long the entry is.
    const std::vector<uint8_t> bytes = RawValue(*e, index + 1);
    const auto size = static_cast<size_t>(TypeSize(e->Type));
    // A value lying beyond the stream gives fallback, the same as a missing tag.
    if (size == 0 || bytes.size() < (index + 1) * size) return fallback;
    return IntOf(bytes.data() + index * size, e->Type);
}

double TTiffDirectory::Real(uint16_t tag, double fallback, size_t index) const {
    const TTiffEntry* e = Find(tag);
    if (e == nullptr || index >= e->Count) return fallback;
    const std::vector<uint8_t> bytes = RawValue(*e, index + 1);
    const auto size = static_cast<size_t>(TypeSize(e->Type));
    if (size == 0 || bytes.size() < (index + 1) * size) return fallback;
    return RealOf(bytes.data() + index * size, e->Type);
}

std::vector<int64_t> TTiffDirectory::Ints(uint16_t tag, size_t maxCount) const {
    const TTiffEntry* e = Find(tag);
    if (e == nullptr) return {};
    const std::vector<uint8_t> bytes = RawValue(*e, maxCount);
    const auto size = static_cast<size_t>(TypeSize(e->Type));
    if (size == 0) return {};
    // A short read shrinks the result instead of failing it.
    std::vector<int64_t> values(bytes.size() / size);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = IntOf(bytes.data() + i * size, e->Type);
    return values;
}

std::vector<double> TTiffDirectory::Reals(uint16_t tag, size_t maxCount) const {
    const TTiffEntry* e = Find(tag);
    if (e == nullptr) return {};
    const std::vector<uint8_t> bytes = RawValue(*e, maxCount);
    const auto size = static_cast<size_t>(TypeSize(e->Type));
    if (size == 0) return {};
    std::vector<double> values(bytes.size() / size);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = RealOf(bytes.data() + i * size, e->Type);
    return values;
}

std::string TTiffDirectory::Text(uint16_t tag) const {
    const std::vector<uint8_t> bytes = Bytes(tag);
    // Stops at the first NUL, so an ASCII tag holding several strings yields only the first.
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    return std::string(bytes.begin(), end);
}

std::vector<uint8_t> TTiffDirectory::Bytes(uint16_t tag) const {
    const TTiffEntry* e = Find(tag);
    if (e == nullptr) return {};
    // No cap: the whole value, as far as the stream holds it.
    return RawValue(*e, UINT64_MAX);
}

TTiffWalk WalkTiffDirectories(TStream& stream, int64_t base, const TTiffHeader& header, int wanted,
                              TTiffDirectory& out) {
    TTiffWalk walk;
    const int64_t size = StreamSize(stream);
    std::set<uint64_t> seen;
    uint64_t offset = header.FirstIfd;
    TTiffDirectory directory(stream, base, header);
    // offset >= 8 rules out 0, which ends the chain, and the header bytes. The seen set stops
    // offsets that lead back to an earlier directory.
    while (offset >= 8 && offset < static_cast<uint64_t>(size - base) &&
           seen.insert(offset).second) {
        if (!directory.Load(offset)) break;
        // wanted is zero-based. Count ends as the number of directories loaded, whether or not the
        // wanted one was found.
        if (walk.Count == wanted) {
            out = directory;
            walk.Found = true;
        }
        ++walk.Count;
        offset = directory.NextOffset();
    }
    return walk;
}

} // namespace vellinor
