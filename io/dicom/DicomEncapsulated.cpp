/*
 * Reads the coded bytes of one frame from encapsulated pixel data. ReadItem decodes each
 * eight-byte item header into a tag and a length. ReadEncapsulatedFrame first requires the offset
 * table item, then positions the stream at the frame's fragments. With a table it seeks to the
 * frame's offset and stops at the next frame's offset; without one it skips a fragment per earlier
 * frame in a multi-frame file, or joins every fragment of a single frame up to the sequence
 * delimiter.
 */
#include "io/dicom/DicomEncapsulated.h"

#include "io/IOGuards.h"
#include "io/dicom/DicomElementReader.h"
#include "platform/Stream.h"

#include <algorithm>

namespace vellinor {

namespace {

struct TItem {
    uint32_t Tag = 0;
    uint32_t Length = 0;
};

// Encapsulated data is always little endian.
bool ReadItem(TStream& stream, TItem& item) {
    uint8_t bytes[8];
    if (!stream.ReadExact(bytes, 8)) return false;
    // The tag is packed as group << 16 | element, the layout DicomTag uses, so it compares
    // directly with kTagItem and the delimiters.
    item.Tag = (uint32_t{LoadLE16(bytes)} << 16) | LoadLE16(bytes + 2);
    item.Length = LoadLE32(bytes + 4);
    return true;
}

} // namespace

bool ReadEncapsulatedFrame(TStream& stream, int frameIndex, int frames, std::vector<uint8_t>& frame,
                           bool* endsEarly) {
    frame.clear();
    bool cut = false;
    TItem item;
    // The offset table item must come first and have a defined length; a length of 0 means no
    // table.
    if (!ReadItem(stream, item) || item.Tag != kTagItem || item.Length == kDicomUndefinedLength) {
        return false;
    }
    std::vector<uint32_t> offsets;
    if (item.Length > 0) {
        const std::vector<uint8_t> table = ReadBlock(stream, item.Length);
        // A table cut short returns false here, before endsEarly is written.
        if (table.size() < item.Length) return false;
        // A remainder of fewer than four bytes is ignored; each offset counts from the first
        // fragment's item header, the position recorded next.
        for (size_t i = 0; i + 4 <= table.size(); i += 4)
            offsets.push_back(LoadLE32(table.data() + i));
    }
    const int64_t firstFragment = stream.Position();
    int64_t end = -1; // where the frame's fragments stop, when known
    int skipFragments = 0;
    if (!offsets.empty()) {
        // An index past the table takes its last entry: with 3 offsets and frameIndex 5 the index
        // is 2, end stays -1, and reading runs to the delimiter.
        const size_t index = std::min<size_t>(static_cast<size_t>(frameIndex), offsets.size() - 1);
        stream.Seek(firstFragment + offsets[index], TSeekOrigin::soBeginning);
        if (index + 1 < offsets.size()) end = firstFragment + offsets[index + 1];
    } else if (frames > 1) {
        skipFragments = frameIndex;
    }
    bool first = true;
    for (;;) {
        // Stops at the next frame's offset without reading that frame's item header.
        if (end >= 0 && stream.Position() >= end) break;
        if (!ReadItem(stream, item)) {
            cut = true;
            break;
        }
        if (item.Tag != kTagItem) {
            // The sequence delimiter; before any fragment, the items are damaged.
            if (first) return false;
            break;
        }
        first = false;
        if (item.Length == kDicomUndefinedLength) return false;
        if (skipFragments > 0) {
            --skipFragments;
            stream.Seek(item.Length, TSeekOrigin::soCurrent);
            continue;
        }
        const std::vector<uint8_t> bytes = ReadBlock(stream, item.Length);
        frame.insert(frame.end(), bytes.begin(), bytes.end());
        if (bytes.size() < item.Length) {
            cut = true;
            break;
        }
        // Without an offset table a frame of a multi-frame file is one fragment.
        if (offsets.empty() && frames > 1) break;
    }
    // Only the paths that reach here set endsEarly; every early return false leaves it untouched.
    if (endsEarly != nullptr) *endsEarly = cut;
    return !frame.empty();
}

} // namespace vellinor
