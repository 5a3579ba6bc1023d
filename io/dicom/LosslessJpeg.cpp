/*
 * Decodes a lossless JPEG (SOF3) stream into a TDicomFrame. Decode walks the markers from SOI and
 * passes header and table segments to Segment. It passes each scan to DecodeScan, which reads the
 * entropy-coded data that follows the scan header and hands back where that data ended, so the
 * marker walk resumes there. The frame header must come before any scan, because it allocates the
 * frame and lists the components. DHT fills up to four tables that each scan assigns to its
 * components. Predict reads neighbours already written to the frame, so samples are decoded in
 * raster order.
 */
#include "io/dicom/LosslessJpeg.h"

#include "io/IOGuards.h"
#include "io/dicom/JpegHuffman.h"

#include <array>
#include <vector>

namespace vellinor {

namespace {

// Second bytes of the two-byte markers that follow 0xFF.
enum : uint8_t {
    kSOF3 = 0xC3,
    kDHT = 0xC4,
    kSOI = 0xD8,
    kEOI = 0xD9,
    kSOS = 0xDA,
    kDRI = 0xDD,
};

// Id is matched against the component selectors of each scan header; Table is overwritten by every
// scan that names the component.
struct TComponent {
    uint8_t Id = 0;
    int Table = 0;
};

class TLosslessDecoder {
public:
    TLosslessDecoder(std::span<const uint8_t> data, TDicomFrame& frame)
        : fData(data), fFrame(frame) {}

    bool Decode();

private:
    bool Segment(uint8_t marker, std::span<const uint8_t> body);
    bool ReadFrameHeader(std::span<const uint8_t> body);
    bool ReadHuffmanTables(std::span<const uint8_t> body);
    bool DecodeScan(std::span<const uint8_t> body, size_t& position);
    int32_t Predict(int component, int x, int y, int predictor) const;

    std::span<const uint8_t> fData;
    TDicomFrame& fFrame;
    // Indexed by the table id 0 to 3 of DHT; only class 0 tables are ever built.
    std::array<TJpegHuffmanTable, 4> fTables;
    std::vector<TComponent> fComponents;
    int fPrecision = 0;
    // Set by each scan; samples are decoded without their low fPointTransform bits and shifted
    // back once the scan ends.
    int fPointTransform = 0;
    // Pixels between restart markers; 0 means the stream has none.
    int fRestartInterval = 0;
    bool fHaveFrame = false;
    bool fDecodedAny = false;
    // Where the first line of the current restart interval begins.
    int fIntervalRow = 0;
    int fIntervalColumn = 0;
};

bool TLosslessDecoder::Decode() {
    size_t p = 0;
    if (fData.size() < 4 || fData[0] != 0xFF || fData[1] != kSOI) return false;
    p = 2;
    bool complete = false;
    // A marker takes two bytes, so a single trailing byte ends the walk.
    while (p + 1 < fData.size()) {
        if (fData[p] != 0xFF) {
            ++p; // stray bytes between segments
            continue;
        }
        const uint8_t marker = fData[p + 1];
        p += 2;
        // Fill bytes, stuffed zeros and stray RSTn are skipped; for 0xFF, stepping back one makes
        // the second 0xFF the prefix of the next marker, e.g. FF FF C4 is read as DHT.
        if (marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            if (marker == 0xFF) --p;
            continue;
        }
        if (marker == kEOI) {
            complete = true;
            break;
        }
        if (p + 2 > fData.size()) break;
        // Big-endian, counting its own two bytes, so the body is length - 2 bytes.
        const size_t length = (size_t{fData[p]} << 8) | fData[p + 1];
        // A truncated segment ends the walk rather than failing; the final return decides from
        // what was decoded.
        if (length < 2 || p + length > fData.size()) break;
        const std::span<const uint8_t> body = fData.subspan(p + 2, length - 2);
        p += length;
        if (marker == kSOS) {
            // DecodeScan moves p past the entropy-coded data, which is not counted in the segment
            // length.
            if (!DecodeScan(body, p)) return false;
            continue;
        }
        if (!Segment(marker, body)) return false;
    }
    // With 100 bytes of data, p at 99 or beyond counts as reaching the end even without EOI; size
    // is at least 4 here, so size - 1 cannot wrap.
    return fDecodedAny && (complete || p >= fData.size() - 1);
}

bool TLosslessDecoder::Segment(uint8_t marker, std::span<const uint8_t> body) {
    switch (marker) {
    case kSOF3:
        return ReadFrameHeader(body);
    case kDHT:
        return ReadHuffmanTables(body);
    case kDRI:
        if (body.size() < 2) return false;
        fRestartInterval = (body[0] << 8) | body[1];
        return true;
    default:
        // Other frame types (DCT, arithmetic coding) are not ours.
        if (marker >= 0xC0 && marker <= 0xCF && marker != kDHT && marker != 0xC8 &&
            marker != 0xCC) {
            return false;
        }
        return true; // APPn, COM, DQT, ...
    }
}

bool TLosslessDecoder::ReadFrameHeader(std::span<const uint8_t> body) {
    // A second frame header is refused; the body holds precision, height, width and the component
    // count, then three bytes per component (id, sampling factors, table).
    if (fHaveFrame || body.size() < 6) return false;
    fPrecision = body[0];
    const int height = (body[1] << 8) | body[2];
    const int width = (body[3] << 8) | body[4];
    const int count = body[5];
    if (fPrecision < 2 || fPrecision > 16 || width == 0 || height == 0 || count == 0 ||
        body.size() < 6 + size_t(count) * 3) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = body.data() + 6 + i * 3;
        // Subsampled components do not fit an interleaved frame of samples.
        if (c[1] != 0x11 && count > 1) return false;
        fComponents.push_back({c[0], 0});
    }
    // Every sample takes at least one bit.
    if (!fFrame.Allocate(width, height, count, fPrecision,
                         EncodablePixels(static_cast<int64_t>(fData.size()), 8))) {
        return false;
    }
    fHaveFrame = true;
    return true;
}

bool TLosslessDecoder::ReadHuffmanTables(std::span<const uint8_t> body) {
    size_t p = 0;
    // Each table is a class/id byte, 16 code-length counts and then the sum of those counts in
    // values.
    while (p + 17 <= body.size()) {
        const int cls = body[p] >> 4;
        const int id = body[p] & 15;
        if (id > 3) return false;
        const std::span<const uint8_t, 16> counts(body.data() + p + 1, 16);
        size_t total = 0;
        for (uint8_t n : counts)
            total += n;
        if (p + 17 + total > body.size()) return false;
        // Lossless streams use the DC class only; AC tables are tolerated.
        if (cls == 0 && !fTables[id].Build(counts, body.subspan(p + 17, total))) return false;
        p += 17 + total;
    }
    return true;
}

int32_t TLosslessDecoder::Predict(int c, int x, int y, int predictor) const {
    // The first sample of the scan or of a restart interval is predicted as half the range, e.g.
    // precision 12 and transform 0 give 2048.
    if (y == fIntervalRow && x == fIntervalColumn) return 1 << (fPrecision - fPointTransform - 1);
    const auto at = [&](int px, int py) { return static_cast<int32_t>(fFrame.At(px, py, c)); };
    // The rest of the interval's first line uses the left neighbour, even after a restart that
    // began mid-row.
    if (y == fIntervalRow) return at(x - 1, y);
    // Column 0 of later rows uses the sample above.
    if (x == 0) return at(x, y - 1);
    const int32_t ra = at(x - 1, y), rb = at(x, y - 1), rc = at(x - 1, y - 1);
    switch (predictor) {
    case 1:
        return ra;
    case 2:
        return rb;
    case 3:
        return rc;
    case 4:
        return ra + rb - rc;
    case 5:
        return ra + ((rb - rc) >> 1);
    case 6:
        return rb + ((ra - rc) >> 1);
    case 7:
        // The operands are non-negative samples, so the division truncates like a floor.
        return (ra + rb) / 2;
    default:
        return 0;
    }
}

// The scan header is the component count, one (selector, tables) pair per component, then
// predictor, end of selection and the Ah/Al byte.
bool TLosslessDecoder::DecodeScan(std::span<const uint8_t> body, size_t& position) {
    if (!fHaveFrame || body.empty()) return false;
    const int count = body[0];
    if (count == 0 || body.size() < 1 + size_t(count) * 2 + 3) return false;
    std::vector<int> scanComponents;
    for (int i = 0; i < count; ++i) {
        const uint8_t id = body[1 + i * 2];
        // The high nibble selects the DC table.
        const int table = body[2 + i * 2] >> 4;
        int index = -1;
        for (size_t k = 0; k < fComponents.size(); ++k)
            if (fComponents[k].Id == id) index = static_cast<int>(k);
        if (index < 0 || table > 3 || !fTables[table].Defined()) return false;
        fComponents[index].Table = table;
        scanComponents.push_back(index);
    }
    const size_t tail = 1 + size_t(count) * 2;
    const int predictor = body[tail];
    fPointTransform = body[tail + 2] & 15;
    if (predictor < 1 || predictor > 7 || fPointTransform >= fPrecision) return false;

    // The bit reader starts right after the scan header and runs over the whole stream until it
    // meets a marker or the end.
    TJpegBitReader bits(fData, position);
    const int w = fFrame.Width, h = fFrame.Height;
    // Keeps precision - transform bits, e.g. 12 and 2 give 0x3FF.
    const uint32_t mask =
        (fPrecision - fPointTransform) >= 16 ? 0xFFFF : (1u << (fPrecision - fPointTransform)) - 1;
    fIntervalRow = 0;
    fIntervalColumn = 0;
    int64_t unit = 0;
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x, ++unit) {
            // With an interval of 100 and width 64, the restart at unit 100 falls on x 36 of row
            // 1, which becomes the new prediction origin.
            if (fRestartInterval > 0 && unit > 0 && unit % fRestartInterval == 0) {
                bits.Restart();
                fIntervalRow = y;
                fIntervalColumn = x;
            }
            for (int c : scanComponents) {
                const int category = fTables[fComponents[c].Table].Decode(bits);
                // A negative category means no code matched; running out of data also stops the
                // scan, keeping the samples already written.
                if (category < 0 || category > 16 || bits.Exhausted()) {
                    ok = false;
                    break;
                }
                const int32_t diff =
                    category == 16 ? 32768 : ExtendJpegValue(bits.Bits(category), category);
                const int32_t value = Predict(c, x, y, predictor) + diff;
                // The sum wraps modulo 2^16, e.g. a prediction of 65535 plus 1 stores 0, and is
                // then cut to the scan's bit range.
                fFrame.At(x, y, c) = static_cast<uint32_t>(value) & 0xFFFF & mask;
            }
            if (!ok) break;
            // Set only once every component of the pixel has been decoded.
            fDecodedAny = true;
        }
    }
    // The frame interleaves all components, so component c sits at c, c + count, c + 2 * count and
    // so on; a partly decoded scan is shifted too.
    if (fPointTransform > 0) {
        const size_t samples = fFrame.Values.size();
        for (int c : scanComponents)
            for (size_t i = static_cast<size_t>(c); i < samples; i += fComponents.size())
                fFrame.Values[i] <<= fPointTransform;
    }
    // Lets Decode resume its marker walk where the entropy-coded data stopped.
    position = bits.Position();
    return ok;
}

} // namespace

bool DecodeLosslessJpeg(std::span<const uint8_t> data, TDicomFrame& frame) {
    return TLosslessDecoder(data, frame).Decode();
}

} // namespace vellinor
