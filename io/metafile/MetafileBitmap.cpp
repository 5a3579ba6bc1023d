/*
 * Builds a 24-bit platform bitmap from the header and pixel bytes that a metafile record carries.
 * It joins them into one packed bitmap in memory and hands that to the BMP reader. Before
 * decoding, uncompressed pictures whose declared rows need far more bytes than the record holds
 * are refused. MeanColor averages any such bitmap channel by channel.
 */
#include "io/metafile/MetafileBitmap.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/bmp/BmpCodec.h"
#include "platform/PlatformBitmap.h"
#include "platform/Stream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vellinor {

namespace {

// An uncompressed bitmap must hold most of its rows: a record cannot make us
// allocate a picture its bytes do not describe.
bool BackedByBits(std::span<const uint8_t> info, size_t bytes) {
    // Width, height, bit count and compression sit at offsets 4, 8, 14 and 16 of a header of 40
    // bytes or more. The height is taken as its magnitude because a negative one only means the
    // rows run top-down.
    const int64_t width = static_cast<int32_t>(LoadLE32(info.data() + 4));
    const int64_t height =
        std::abs(static_cast<int64_t>(static_cast<int32_t>(LoadLE32(info.data() + 8))));
    const int bitCount = LoadLE16(info.data() + 14);
    const uint32_t compression = LoadLE32(info.data() + 16);
    if (compression != 0 && compression != 3) return true; // run-length coded
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32
    // bytes per row.
    const int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    return rowBytes * height <= kTruncationTolerance * static_cast<int64_t>(bytes) + 4096;
}

} // namespace

std::unique_ptr<TPlatformBitmap> DecodeMetafileDib(std::span<const uint8_t> info,
                                                   std::span<const uint8_t> bits) {
    if (info.size() < 12) return nullptr;
    // Headers shorter than 40 bytes skip the size check, since their fields do not sit at these
    // offsets; the byte count passed in includes the header itself.
    if (info.size() >= 40 && !BackedByBits(info, bits.size() + info.size())) return nullptr;
    // The reader expects the bits right after the colour table.
    std::vector<uint8_t> dib(info.begin(), info.end());
    dib.insert(dib.end(), bits.begin(), bits.end());
    TSpanStream stream{std::span<const uint8_t>(dib)};
    TIEBitmap decoded;
    TIOParamsVals params;
    bool aborted = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &aborted;
    std::unique_ptr<TIEMask> mask;
    ReadBmpStream(stream, decoded, static_cast<int64_t>(dib.size()), params, progress, false, true,
                  mask, true);
    // The reader reports failure through the abort flag tied to the progress record, or by leaving
    // the bitmap empty.
    if (aborted || decoded.IsVoid()) return nullptr;
    if (decoded.PixelFormat() != ie24RGB) decoded.ConvertTo(ie24RGB);
    if (decoded.PixelFormat() != ie24RGB) return nullptr;
    auto bitmap = std::make_unique<TPlatformBitmap>(decoded.Width(), decoded.Height(), 24);
    // The platform bitmap is checked for the requested size before any rows are copied into it.
    if (bitmap->Width() != decoded.Width() || bitmap->Height() != decoded.Height()) return nullptr;
    const size_t rowBytes = static_cast<size_t>(decoded.Width()) * 3;
    for (int y = 0; y < decoded.Height(); ++y)
        std::memcpy(bitmap->ScanLine(y), decoded.Row(y), rowBytes);
    return bitmap;
}

TColor MeanColor(const TPlatformBitmap& bitmap) {
    uint64_t sum[3] = {0, 0, 0};
    const uint64_t n = uint64_t(bitmap.Width()) * uint64_t(bitmap.Height());
    if (n == 0) return clBlack;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TRGB c = bitmap.GetPixelRGB(x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    }
    // Each channel is the truncated mean: one pixel with red 255 and one with red 0 give red 127.
    return TRGB2TColor(MakeRGB(uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)));
}

} // namespace vellinor
