/*
 * Gathers the entries of one directory by tag and then writes them out. Each setter encodes its
 * values little-endian and replaces any earlier entry for the same tag. std::map keeps the tags in
 * ascending order, and both passes of Write walk it in that order, so fields[i] belongs to the
 * i-th entry.
 */
#include "io/tiff/TiffTagSet.h"

#include "io/IOGuards.h"
#include "io/tiff/TiffOutput.h"
#include "io/tiff/TiffTags.h"

#include <cstring>

namespace vellinor {

using namespace tiff;

void TTiffTagSet::Shorts(uint16_t tag, const std::vector<uint16_t>& values) {
    TEntry e{ttShort, static_cast<uint32_t>(values.size()), {}};
    e.Data.resize(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        StoreLE16(e.Data.data() + 2 * i, values[i]);
    fEntries[tag] = std::move(e);
}

void TTiffTagSet::Longs(uint16_t tag, const std::vector<uint32_t>& values) {
    TEntry e{ttLong, static_cast<uint32_t>(values.size()), {}};
    e.Data.resize(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        StoreLE32(e.Data.data() + 4 * i, values[i]);
    fEntries[tag] = std::move(e);
}

void TTiffTagSet::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
    Rationals(tag, {numerator, denominator});
}

void TTiffTagSet::Rationals(uint16_t tag, const std::vector<uint32_t>& pairs) {
    // An odd last value has no partner and is dropped: five values give a count of 2 and 16 bytes.
    TEntry e{ttRational, static_cast<uint32_t>(pairs.size() / 2), {}};
    e.Data.resize(pairs.size() / 2 * 8);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // Value i, always even, starts pair i/2 at byte 4*i, which equals 8*(i/2): values 2 and 3
        // fill bytes 8 to 15.
        StoreLE32(e.Data.data() + 4 * i, pairs[i]);
        StoreLE32(e.Data.data() + 4 * i + 4, pairs[i + 1]);
    }
    fEntries[tag] = std::move(e);
}

void TTiffTagSet::Ascii(uint16_t tag, const std::string& text) {
    // The count includes the zero byte: "abc" gives 4, which fits in the entry itself.
    TEntry e{ttAscii, static_cast<uint32_t>(text.size() + 1), {}};
    e.Data.assign(text.begin(), text.end());
    e.Data.push_back(0);
    fEntries[tag] = std::move(e);
}

void TTiffTagSet::Bytes(uint16_t tag, uint16_t type, std::span<const uint8_t> bytes) {
    const int size = TypeSize(type);
    // An unknown type stores nothing and leaves any earlier entry for the tag in place.
    if (size == 0) return;
    TEntry e{type, static_cast<uint32_t>(bytes.size() / static_cast<size_t>(size)), {}};
    e.Data.assign(bytes.begin(), bytes.end());
    fEntries[tag] = std::move(e);
}

bool TTiffTagSet::Write(TTiffOutput& out, uint32_t next, uint32_t& directoryOffset,
                        int64_t& linkPosition) {
    std::vector<uint32_t> fields;
    for (auto& [tag, e] : fEntries) {
        // Values of 4 bytes or fewer sit in the value field itself, left-aligned and zero-padded.
        // Reading them as a little-endian number and storing that number again gives back the same
        // bytes: a short 3 becomes 03 00 00 00.
        if (e.Data.size() <= 4) {
            uint8_t field[4] = {};
            if (!e.Data.empty()) std::memcpy(field, e.Data.data(), e.Data.size());
            fields.push_back(LoadLE32(field));
            continue;
        }
        if (!out.PadToEven()) return false;
        fields.push_back(static_cast<uint32_t>(out.Position()));
        if (!out.Write(e.Data)) return false;
    }
    if (!out.PadToEven()) return false;
    directoryOffset = static_cast<uint32_t>(out.Position());
    // The directory is the entry count, then 12 bytes per entry, then the 4-byte link: 10 entries
    // make 126 bytes.
    std::vector<uint8_t> directory(2 + 12 * fEntries.size() + 4);
    StoreLE16(directory.data(), static_cast<uint16_t>(fEntries.size()));
    size_t i = 0;
    for (auto& [tag, e] : fEntries) {
        uint8_t* p = directory.data() + 2 + 12 * i;
        StoreLE16(p, tag);
        StoreLE16(p + 2, e.Type);
        StoreLE32(p + 4, e.Count);
        StoreLE32(p + 8, fields[i]);
        ++i;
    }
    // The link is the directory's last 4 bytes, which the caller can patch once the next
    // directory's offset is known.
    linkPosition = out.Position() + static_cast<int64_t>(directory.size()) - 4;
    StoreLE32(directory.data() + directory.size() - 4, next);
    return out.Write(directory);
}

} // namespace vellinor
