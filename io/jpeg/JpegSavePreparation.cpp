/*
 * Brings a JPEG's saved segment list, params.Markers, into line with the parameters before saving.
 * UpdatePhotoshopResolution rewrites the resolution record inside the first APP13 segment in
 * place. PrepareJpegMarkers then rebuilds the IPTC APP13 segment when needed and replaces the
 * first EXIF and XMP APP1 segments with new blocks appended at the end. Last, it adds the input
 * ICC profile as APP2 chunks when the list has none. Every step edits the one list, so entries can
 * change position.
 */
#include "io/jpeg/JpegSavePreparation.h"

#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/IptcBlock.h"
#include "io/jpeg/JpegIccProfile.h"
#include "io/jpeg/JpegMarkerOrder.h"
#include "io/jpeg/XmpBlock.h"

#include <algorithm>
#include <functional>

namespace vellinor {

namespace {

// The six bytes searched for in the APP13 data: the resource signature followed by its two-byte
// ID.
constexpr uint8_t kResolutionResource[] = {'8', 'B', 'I', 'M', 0x03, 0xED};
// Bytes rewritten after the size field: two 8-byte halves, each a 4-byte resolution and two 16-bit
// fields.
constexpr size_t kResolutionRecord = 16;

void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Stores dpi as big-endian 16.16 fixed point with a zero fraction and the whole part clamped to
// 0..32767; 300 gives the bytes 01 2C 00 00.
void PutFixed16(uint8_t* p, int dpi) {
    const auto value = static_cast<uint32_t>(std::clamp(dpi, 0, 32767)) << 16;
    PutBE16(p, static_cast<uint16_t>(value >> 16));
    PutBE16(p + 2, static_cast<uint16_t>(value));
}

// Returns the index of the first marker with this code whose data `accepts` takes, or -1.
int FirstIndex(const TIEMarkerList& markers, uint8_t code,
               const std::function<bool(const std::vector<uint8_t>&)>& accepts) {
    for (int i = 0; i < markers.Count(); ++i)
        if (markers.MarkerCode(i) == code && accepts(markers.MarkerData(i))) return i;
    return -1;
}

// Replaces the first APP1 entry that `is` accepts by block, added at the end.
void ReplaceApp1(TIEMarkerList& markers, std::vector<uint8_t> block,
                 const std::function<bool(const std::vector<uint8_t>&)>& is) {
    markers.Delete(FirstIndex(markers, kJpegApp1, is));
    markers.Add(kJpegApp1, std::move(block));
}

} // namespace

void UpdatePhotoshopResolution(TIOParamsVals& params) {
    // Only the first APP13 segment is searched, and any failed bounds check leaves its data
    // untouched.
    const int index = params.Markers.IndexOf(kJpegApp13);
    if (index < 0) return;
    std::vector<uint8_t>& data = params.Markers.Items()[static_cast<size_t>(index)].Data;
    const auto found = std::search(data.begin(), data.end(), std::begin(kResolutionResource),
                                   std::end(kResolutionResource));
    if (found == data.end()) return;
    const size_t m = static_cast<size_t>(found - data.begin());
    // The resource name: a Pascal string padded to an even length.
    if (m + 7 > data.size()) return;
    // The length byte at m+6 plus the name, padded to even, is skip+2 bytes. Length 0 gives skip 0
    // (2 bytes), 3 gives skip 2 (4 bytes), and 4 gives skip 4 (6 bytes).
    const size_t skip = ((static_cast<size_t>(data[m + 6]) + 2) & ~size_t{1}) - 2;
    // Past the signature (4), ID (2) and padded name sits the 32-bit big-endian resource size.
    const size_t sizeAt = m + 8 + skip;
    if (sizeAt + 4 > data.size()) return;
    const size_t recordAt = sizeAt + 4;
    // The resource must declare at least the 16 bytes written, and they must lie inside the
    // segment.
    if (LoadBE32(data.data() + sizeAt) < kResolutionRecord ||
        recordAt + kResolutionRecord > data.size()) {
        return;
    }
    uint8_t* record = data.data() + recordAt;
    PutFixed16(record, params.ResolutionX());
    // Each resolution is followed by two 16-bit fields, both set to 1.
    PutBE16(record + 4, 1);
    PutBE16(record + 6, 1);
    PutFixed16(record + 8, params.ResolutionY());
    PutBE16(record + 12, 1);
    PutBE16(record + 14, 1);
}

namespace {

// The profile read from another format (a TIFF, a PNG) goes into APP2
// segments; a JPEG's own ICC segments are in the list already.
void AddIccProfile(TIOParamsVals& params) {
    TIEMarkerList& markers = params.Markers;
    // A profile shorter than an ICC header (128 bytes) is not written.
    if (!params.HasInputIcc() || params.GetInputIcc().Raw.size() < 128) return;
    // One ICC chunk already in the list means no chunks are added, so a profile never appears
    // twice.
    for (const auto& marker : markers.Items())
        if (marker.Code == kJpegApp2 && IsIccChunk(marker.Data)) return;
    for (std::vector<uint8_t>& chunk : IccChunks(params.GetInputIcc().Raw))
        markers.Add(kJpegApp2, std::move(chunk));
}

} // namespace

void PrepareJpegMarkers(TIOParamsVals& params) {
    TIEMarkerList& markers = params.Markers;
    UpdatePhotoshopResolution(params);
    // IPTC is rebuilt when the user changed it, or when there is IPTC data and the list is still
    // empty.
    if (params.IptcInfo.UserChanged || (params.IptcInfo.Count() > 0 && markers.Count() == 0)) {
        std::vector<uint8_t> block = BuildIptcBlock(params.IptcInfo, true);
        const int index = markers.IndexOf(kJpegApp13);
        // An empty block removes the first APP13 segment, including any resolution resource just
        // updated.
        if (block.empty()) {
            markers.Delete(index);
        } else if (index >= 0) {
            // Set keeps the existing segment's position in the list.
            markers.Set(index, kJpegApp13, std::move(block));
        } else {
            markers.Add(kJpegApp13, std::move(block));
        }
    }
    if (params.HasExif) {
        // Without the TIFF codec's builder there is no new block: the
        // segment read from the file stays as it is.
        std::vector<uint8_t> block = ExifBlockToWrite(params);
        if (!block.empty()) {
            ReplaceApp1(markers, std::move(block),
                        [](const std::vector<uint8_t>& d) { return IsExifBlock(d); });
        }
    }
    if (!params.XmpPacket.empty()) {
        ReplaceApp1(markers, BuildXmpBlock(params.XmpPacket),
                    [](const std::vector<uint8_t>& d) { return IsXmpBlock(d); });
    }
    AddIccProfile(params);
}

} // namespace vellinor
