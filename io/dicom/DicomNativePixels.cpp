/*
 * Decodes uncompressed pixel data into a frame. TSampleReader fetches fixed-width samples by index
 * in the requested byte order. DicomNativeFrameBytes gives the number of bytes one frame occupies,
 * which the caller uses to cut a frame's span. DecodeDicomNativeFrame allocates the frame, then
 * either expands YBR_FULL_422 pairs or copies interleaved or planar samples into the interleaved
 * layout.
 */
#include "io/dicom/DicomNativePixels.h"

#include "io/dicom/DicomDataSet.h"

#include <algorithm>

namespace vellinor {

namespace {

// Subsampling is recognised only for interleaved three-sample data; planar 422 is handled as
// ordinary samples.
bool IsSubsampled422(const TDicomContext& context) {
    return context.SamplesPerPixel == 3 && context.PlanarConfiguration == 0 &&
           context.PhotometricName() == "YBR_FULL_422";
}

// Samples of `bits` bits read one after the other, least significant bit
// first, words in big-endian order when asked.
class TSampleReader {
public:
    TSampleReader(std::span<const uint8_t> data, int bits, TDicomByteOrder order)
        : fData(data), fBits(bits), fOrder(order) {}

    // The count rounds down to whole samples: 10 bytes of 12-bit samples give 80 / 12 = 6.
    int64_t Count() const { return static_cast<int64_t>(fData.size()) * 8 / fBits; }

    uint32_t At(int64_t index) const {
        // No bounds check is made; callers keep index below Count().
        if (fBits == 8) return fData[static_cast<size_t>(index)];
        const bool big = fOrder != TDicomByteOrder::Little;
        if (fBits == 16) {
            const uint8_t* p = fData.data() + index * 2;
            return big ? uint32_t((p[0] << 8) | p[1]) : uint32_t(p[0] | (p[1] << 8));
        }
        if (fBits == 32) {
            const uint8_t* p = fData.data() + index * 4;
            if (fOrder == TDicomByteOrder::BigWords) {
                // Each 16-bit word is big endian, and the less significant word comes first: bytes
                // 12 34 56 78 give 0x56781234.
                return uint32_t((p[0] << 8) | p[1]) | (uint32_t((p[2] << 8) | p[3]) << 16);
            }
            return big ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
                             p[3]
                       : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) |
                             p[0];
        }
        // Odd sizes (1 bit, 12 bits): a little-endian bit stream.
        uint32_t value = 0;
        // Sample n starts at bit n * fBits: 12-bit sample 1 takes the high four bits of byte 1 and
        // all of byte 2.
        const int64_t first = index * fBits;
        for (int i = 0; i < fBits; ++i) {
            const int64_t bit = first + i;
            value |= uint32_t((fData[static_cast<size_t>(bit >> 3)] >> (bit & 7)) & 1) << i;
        }
        return value;
    }

private:
    std::span<const uint8_t> fData;
    int fBits;
    TDicomByteOrder fOrder;
};

} // namespace

int64_t DicomNativeFrameBytes(const TDicomContext& context) {
    const int64_t pixels = int64_t{context.Rows} * context.Columns;
    // Under 422 each pixel has its own Y but shares Cb and Cr with its neighbour, so it takes two
    // samples: a 4 x 2 image at 8 bits needs 16 bytes.
    const int64_t samples =
        IsSubsampled422(context) ? pixels * 2 : pixels * context.SamplesPerPixel;
    // The sample bits are rounded up to whole bytes.
    return (samples * context.BitsAllocated + 7) / 8;
}

bool DecodeDicomNativeFrame(std::span<const uint8_t> data, const TDicomContext& context,
                            TDicomByteOrder order, TDicomFrame& frame) {
    const int bits = context.BitsAllocated;
    if (bits < 1 || bits > 32) return false;
    const int spp = context.SamplesPerPixel;
    // BitsStored is capped at BitsAllocated, so the value mask never exceeds the sample width.
    if (!frame.Allocate(context.Columns, context.Rows, spp, std::min(context.BitsStored, bits))) {
        return false;
    }
    frame.Signed = context.Signed();
    const TSampleReader samples(data, bits, order);
    const int64_t available = samples.Count();
    const int w = frame.Width, h = frame.Height;
    const int64_t pixels = int64_t{w} * h;

    if (IsSubsampled422(context)) {
        // Y0 Y1 Cb Cr per pair of pixels in a row.
        frame.YCbCr = true;
        int64_t index = 0;
        for (int y = 0; y < h; ++y) {
            // With an odd width the last pair fills only x; its Y1 is discarded, but the pair
            // still uses four samples.
            for (int x = 0; x < w; x += 2) {
                // A short frame returns false here; the pixels already filled are kept.
                if (index + 4 > available) return false;
                const uint32_t y0 = samples.At(index), y1 = samples.At(index + 1);
                const uint32_t cb = samples.At(index + 2), cr = samples.At(index + 3);
                index += 4;
                for (int i = 0; i < 2 && x + i < w; ++i) {
                    frame.At(x + i, y, 0) = i == 0 ? y0 : y1;
                    frame.At(x + i, y, 1) = cb;
                    frame.At(x + i, y, 2) = cr;
                }
            }
        }
        return true;
    }
    frame.YCbCr = context.PhotometricName() == "YBR_FULL";
    const bool planar = spp > 1 && context.PlanarConfiguration == 1;
    const int64_t total = pixels * spp;
    // Samples beyond the data stay 0, and the comparison below reports the shortfall.
    const int64_t present = std::min(total, available);
    for (int64_t i = 0; i < present; ++i) {
        // Plane p holds sample p of every pixel in turn.
        const int64_t pixel = planar ? i % pixels : i / spp;
        const int sample = planar ? static_cast<int>(i / pixels) : static_cast<int>(i % spp);
        frame.Values[static_cast<size_t>(pixel * spp + sample)] = samples.At(i);
    }
    return present == total;
}

} // namespace vellinor
