/*
 * Decodes one icon or cursor image stored as a bitmap into a bitmap and an optional 8-bit mask, or
 * hands an embedded PNG to the PNG reader. Read parses the information header, settles depth and
 * size from the header and the directory entry, and fills params; outside preview it allocates the
 * bitmap and an all-opaque mask. Decode then reads the colour block and the 1-bit mask block
 * whole, and DecodeRow turns each bottom-up stored row into its image row. Masked pixels take the
 * request's background and mask value 0, and FinishMask drops a mask that stayed all 255.
 */
#include "io/ico/IconImage.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/png/PngCodec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vellinor {

namespace {

constexpr int kInfoHeaderSize = 40;
// Headers longer than this are not bitmap information headers.
constexpr uint32_t kLongestInfoHeader = 1024;

// Height is the stored one, counting colour and mask rows, so twice the image height.
struct TInfoHeader {
    uint32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int BitCount = 0;
    int32_t PelsPerMetreX = 0;
    int32_t PelsPerMetreY = 0;
    uint32_t ColorsUsed = 0;
};

// Leaves the stream at the palette: after the 40 bytes read, or at the header's own size when that
// lies between 41 and 1024; any other size causes no seek.
bool ReadInfoHeader(TStream& stream, TInfoHeader& header) {
    const int64_t start = stream.Position();
    uint8_t h[kInfoHeaderSize];
    if (!stream.ReadExact(h, sizeof h)) return false;
    header.Size = LoadLE32(h);
    header.Width = static_cast<int32_t>(LoadLE32(h + 4));
    header.Height = static_cast<int32_t>(LoadLE32(h + 8));
    header.BitCount = LoadLE16(h + 14);
    header.PelsPerMetreX = static_cast<int32_t>(LoadLE32(h + 24));
    header.PelsPerMetreY = static_cast<int32_t>(LoadLE32(h + 28));
    header.ColorsUsed = LoadLE32(h + 32);
    // A longer (version 4 or 5) header puts the palette after itself.
    if (header.Size > kInfoHeaderSize && header.Size <= kLongestInfoHeader) {
        stream.Seek(start + header.Size, TSeekOrigin::soBeginning);
    }
    return true;
}

// 3780 pixels per metre times 0.0254 is 96.012, rounded to 96. Results below 1 fall back to
// DefaultResolution, and huge ones are clamped to 1e9 before the int cast.
int DpiOf(int32_t pixelsPerMetre) {
    const double dpi = std::nearbyint(pixelsPerMetre * 0.0254);
    return dpi < 1 ? DefaultResolution : static_cast<int>(std::min(dpi, 1e9));
}

bool IsWhite(TRGB c) {
    return c.r == 255 && c.g == 255 && c.b == 255;
}
bool IsBlack(TRGB c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

class TIconImageReader {
public:
    TIconImageReader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     const TIconImageRequest& request, std::unique_ptr<TIEMask>& mask,
                     TIOProgressRec& progress)
        : fStream(stream), fBitmap(bitmap), fParams(params), fRequest(request), fMask(mask),
          fProgress(progress) {}

    void Read();

private:
    int BitCount() const;
    void ReadPalette();
    bool Decode();
    void DecodeRow(int storedRow, const uint8_t* colors, uint8_t* maskRow);
    // Bit x of stored mask row storedRow, most significant bit first, in rows padded to 4 bytes;
    // rows the file did not fully hold count as opaque.
    bool MaskBit(int storedRow, int x) const {
        if (storedRow >= fMaskRowsPresent) return false;
        const uint8_t* row = fMaskData.data() + static_cast<size_t>(storedRow) * fMaskRowLength;
        return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
    }
    void ApplyMaskRows();
    void FinishMask();

    TStream& fStream;
    TIEBitmap& fBitmap;
    TIOParamsVals& fParams;
    const TIconImageRequest& fRequest;
    std::unique_ptr<TIEMask>& fMask;
    TIOProgressRec& fProgress;

    TInfoHeader fHeader;
    int fBits = 0;
    int fWidth = 0;
    int fHeight = 0;
    int64_t fRowLength = 0;
    int64_t fMaskRowLength = 0;
    std::vector<TRGB> fPalette;
    TIEPaletteTable fColors;
    // 1-bit images kept as ie1g: the colour bits as they are, or inverted
    // for a white-then-black palette.
    bool fOneBitGrey = false;
    bool fOneBitInverted = false;
    std::vector<uint8_t> fMaskData;
    // Whole mask rows actually read; MaskBit treats every later row as opaque.
    int fMaskRowsPresent = 0;
};

// Priority runs from the information header's bit count, to the entry's bit-count word (icons
// only, since for cursors Word2 is the hot spot's y), to the depth the entry's colour count
// implies. A result of 0 means no depth was found.
int TIconImageReader::BitCount() const {
    const TIconEntry& entry = fRequest.Entry;
    int bits = fRequest.Kind == TIconKind::Icon ? entry.Word2 : 0;
    if (fHeader.BitCount != 0) bits = fHeader.BitCount;
    if (bits == 0) bits = DepthOfColorCount(entry.ColorCount);
    return bits;
}

// ColorsUsed shortens the table only when it lies between 1 and 2^bits − 1: 8 bits with ColorsUsed
// 16 reads 64 bytes, and ColorsUsed 0 or 300 reads all 256 entries.
void TIconImageReader::ReadPalette() {
    // The rows follow the palette the bitmap itself declares.
    const int full = 1 << fBits;
    const int count = fHeader.ColorsUsed > 0 && fHeader.ColorsUsed < static_cast<uint32_t>(full)
                          ? static_cast<int>(fHeader.ColorsUsed)
                          : full;
    std::vector<uint8_t> quads(static_cast<size_t>(count) * 4);
    // A short read leaves the missing entries as default TRGB values, and a negative return counts
    // as nothing read.
    const int64_t got = std::max<int64_t>(fStream.Read(quads.data(), count * 4), 0);
    fPalette.assign(static_cast<size_t>(count), TRGB{});
    for (int i = 0; i < count && (i + 1) * 4 <= got; ++i)
        fPalette[i] = TRGB{quads[i * 4], quads[i * 4 + 1], quads[i * 4 + 2]};
    fColors = TIEPaletteTable(fPalette);
}

void TIconImageReader::Read() {
    if (IsPngStream(fStream)) {
        // Icons since Windows Vista may hold a whole PNG; its alpha channel
        // becomes the bitmap's alpha plane directly.
        ReadPngStream(fStream, fBitmap, fParams, fRequest.Preview, fProgress);
        return;
    }
    // A negative width or a height of INT32_MIN, whose abs would overflow, ends the read. Any
    // other negative height is used by its magnitude.
    if (!ReadInfoHeader(fStream, fHeader) || fHeader.Width < 0 || fHeader.Height == INT32_MIN) {
        fProgress.Abort();
        return;
    }
    fParams.SetResolutionX(DpiOf(fHeader.PelsPerMetreX));
    fParams.SetResolutionY(DpiOf(fHeader.PelsPerMetreY));

    fBits = BitCount();
    if (fBits == 0) {
        fProgress.Abort();
        return;
    }
    // Cursors report their depth as one sample of fBits bits even above 8. Icons above 8 bits
    // report 8-bit samples: 4 of them for 32 bits, otherwise 3.
    if (fRequest.Kind == TIconKind::Cursor || fBits <= 8) {
        fParams.BitsPerSample = fBits;
        fParams.SamplesPerPixel = 1;
    } else {
        fParams.BitsPerSample = 8;
        fParams.SamplesPerPixel = fBits == 32 ? 4 : 3;
    }

    const TIconEntry& entry = fRequest.Entry;
    const int32_t headerHeight = std::abs(fHeader.Height);
    // A side of 0 in the directory is taken from the bitmap header, unless the
    // header claims a size no icon has (then 0 means 256, as the format says):
    // a few bytes must not make millions of rows.
    constexpr int64_t kLargestHeaderSide = 2048;
    const auto plausible = [](int64_t side) { return side > 0 && side < kLargestHeaderSide; };
    // For an entry of 0 by 0 with a header of 48 by 96, the image is 48 by 48. A header of 0 by 0,
    // or 4096 by 8192, gives 256 by 256.
    int64_t width = entry.Width != 0 ? entry.Width : plausible(fHeader.Width) ? fHeader.Width : 256;
    int64_t height = entry.Height != 0             ? entry.Height
                     : plausible(headerHeight / 2) ? headerHeight / 2
                                                   : 256;
    // A directory that disagrees with a plausible bitmap header (a height
    // given doubled, as the header stores it) yields to the header.
    const bool widthDisagrees = entry.Width != 0 && entry.Width != fHeader.Width;
    const bool heightDisagrees = entry.Height != 0 && entry.Height != headerHeight / 2;
    // For an entry of 32 by 32 with a header of 48 by 96, the image is read as 48 by 48. If either
    // header side is implausible, the entry's numbers stand.
    if ((widthDisagrees || heightDisagrees) && plausible(fHeader.Width) &&
        plausible(headerHeight / 2)) {
        width = fHeader.Width;
        height = headerHeight / 2;
    }
    // Rows are padded to 32 bits. A 48-pixel row at 4 bits is 192 bits, so 24 bytes; its mask row
    // is 48 bits rounded up to 64, so 8 bytes.
    fRowLength = (width * fBits + 31) / 32 * 4;
    fMaskRowLength = (width + 31) / 32 * 4;

    // Cleared so that images above 8 bits report no palette.
    fParams.Palette.clear();
    if (fBits <= 8) {
        ReadPalette();
        fParams.Palette = fPalette;
    }
    fParams.Width = static_cast<int32_t>(width);
    fParams.Height = static_cast<int32_t>(height);
    fParams.StoredWidth = fParams.Width;
    fParams.StoredHeight = fParams.Height;
    // Preview stops once the palette has been read and the size reported; the bitmap and mask are
    // not touched.
    if (fRequest.Preview) return;

    // Only a palette that is exactly black and white is kept as 1-bit grey; any other pair of
    // colours goes through the 24-bit path.
    if (fBits == 1 && fPalette.size() >= 2) {
        fOneBitGrey = (IsBlack(fPalette[0]) && IsWhite(fPalette[1])) ||
                      (IsWhite(fPalette[0]) && IsBlack(fPalette[1]));
        fOneBitInverted = IsWhite(fPalette[0]);
    }
    const TIEPixelFormat format = fOneBitGrey ? ie1g : ie24RGB;
    // The pixels that the remaining bytes could encode at 8/fBits pixels per byte, passed to
    // SetupImage with the size. A false return ends the read before any mask is created.
    const int64_t encodable = EncodablePixels(BytesLeft(fStream), 8.0 / fBits);
    if (!SetupImage(fBitmap, width, height, format, fProgress, encodable)) return;
    fWidth = static_cast<int>(width);
    fHeight = static_cast<int>(height);
    if (!fRequest.SkipMask) {
        // The mask starts all 255, meaning opaque. Decoding writes 0 for transparent pixels, or
        // the alpha byte for 32-bit images; an allocation failure drops the mask and aborts.
        fMask = std::make_unique<TIEMask>();
        if (!fMask->Allocate(fWidth, fHeight, 8)) {
            fMask.reset();
            fProgress.Abort();
            return;
        }
        for (int y = 0; y < fHeight; ++y)
            std::memset(fMask->ScanLine(y), 255, static_cast<size_t>(fMask->RowBytes()));
    }
    // FinishMask runs whatever Decode returned, so a partly read image still gets its mask's
    // bounding box synced or its all-opaque mask dropped.
    if (!Decode()) fProgress.Abort();
    FinishMask();
}

bool TIconImageReader::Decode() {
    // The colour rows and then the mask rows are read whole, and either block may come back short;
    // only whole rows count as present.
    const std::vector<uint8_t> colors = ReadBlock(fStream, fRowLength * fHeight);
    const int colorRowsPresent = static_cast<int>(static_cast<int64_t>(colors.size()) / fRowLength);
    fMaskData = ReadBlock(fStream, fMaskRowLength * fHeight);
    fMaskRowsPresent = static_cast<int>(static_cast<int64_t>(fMaskData.size()) / fMaskRowLength);

    // Other depths, such as 16, are filled with the background and report success.
    const bool decoded = fBits == 1 || fBits == 4 || fBits == 8 || fBits == 24 || fBits == 32;
    if (!decoded) {
        // Depths without a decoder: a defined picture all the same.
        for (int y = 0; y < fHeight; ++y) {
            auto* row = reinterpret_cast<TRGB*>(fBitmap.Row(y));
            std::fill(row, row + fWidth, fRequest.Background);
        }
        return true;
    }
    fProgress.SetUnits(fHeight);
    int lastPercent = -1;
    bool allAlphaZero = true;
    for (int k = 0; k < fHeight; ++k) {
        // When the progress report returns false, the loop stops and Decode returns true, so no
        // abort is raised here.
        if (!fProgress.ReportUnitIfChanged(k, lastPercent)) return true;
        // Storage is bottom-up: stored row 0 becomes image row fHeight − 1, the bottom line.
        const int y = fHeight - 1 - k;
        uint8_t* maskRow = fMask ? fMask->ScanLine(y) : nullptr;
        // The mask row of a missing row keeps its initial 255.
        if (k >= colorRowsPresent) {
            // Rows the file does not hold: zero, and opaque.
            std::memset(fBitmap.Row(y), 0, static_cast<size_t>(fBitmap.RowBytes()));
            continue;
        }
        const uint8_t* src = colors.data() + static_cast<size_t>(k) * fRowLength;
        DecodeRow(k, src, maskRow);
        // Alpha bytes are scanned only until the first nonzero one is found.
        if (fBits == 32 && allAlphaZero) {
            for (int x = 0; x < fWidth && allAlphaZero; ++x)
                allAlphaZero = src[x * 4 + 3] == 0;
        }
    }
    // 32-bit images from before alpha channels leave every fourth byte 0 and
    // keep their transparency in the mask rows.
    if (fBits == 32 && allAlphaZero && fMask && fMaskRowsPresent > 0) ApplyMaskRows();
    // True only when every colour row was present; a short file keeps the rows it had and then
    // aborts.
    return colorRowsPresent >= fHeight;
}

// Writes stored row k into image row fHeight − 1 − k. 1-bit grey copies the packed bits, inverted
// when the palette is white first so that a set bit means white; every other depth expands to
// TRGB.
void TIconImageReader::DecodeRow(int k, const uint8_t* src, uint8_t* maskRow) {
    const int y = fHeight - 1 - k;
    uint8_t* dest = fBitmap.Row(y);
    if (fOneBitGrey) {
        const int bytes = (fWidth + 7) / 8;
        for (int i = 0; i < bytes; ++i)
            dest[i] = fOneBitInverted ? static_cast<uint8_t>(~src[i]) : src[i];
        // A transparent grey pixel gets mask 0. With a white background its bit is also toggled,
        // so a transparent 0 (black) bit shows as white.
        const bool invert = IsWhite(fRequest.Background);
        for (int x = 0; x < fWidth; ++x) {
            if (!MaskBit(k, x)) continue;
            if (maskRow != nullptr) maskRow[x] = 0;
            if (invert) dest[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        return;
    }
    auto* rgb = reinterpret_cast<TRGB*>(dest);
    // At 32 bits the alpha byte goes straight into the mask and the 1-bit mask is not consulted
    // here; ApplyMaskRows may replace it later.
    if (fBits == 32) {
        for (int x = 0; x < fWidth; ++x) {
            const uint8_t* p = src + x * 4;
            rgb[x] = TRGB{p[0], p[1], p[2]};
            if (maskRow != nullptr) maskRow[x] = p[3];
        }
        return;
    }
    for (int x = 0; x < fWidth; ++x) {
        if (fBits == 24) {
            rgb[x] = TRGB{src[x * 3], src[x * 3 + 1], src[x * 3 + 2]};
        } else if (fBits == 8) {
            rgb[x] = fColors[src[x]];
        } else if (fBits == 4) {
            const uint8_t b = src[x >> 1];
            // The high nibble holds the even pixel: byte 0x3A gives index 3 for x = 0 and 10 for x
            // = 1.
            rgb[x] = fColors[(x & 1) != 0 ? b & 15 : b >> 4];
        } else {
            // Pixel x is bit 7 − x%8 of byte x/8, most significant bit first.
            rgb[x] = fColors[(src[x >> 3] >> (7 - (x & 7))) & 1];
        }
        if (MaskBit(k, x)) {
            rgb[x] = fRequest.Background;
            if (maskRow != nullptr) maskRow[x] = 0;
        }
    }
}

// Rebuilds every mask row from the 1-bit rows, replacing the all-zero alpha bytes that DecodeRow
// copied.
void TIconImageReader::ApplyMaskRows() {
    for (int k = 0; k < fHeight; ++k) {
        uint8_t* maskRow = fMask->ScanLine(fHeight - 1 - k);
        for (int x = 0; x < fWidth; ++x)
            maskRow[x] = MaskBit(k, x) ? 0 : 255;
    }
}

// The scan stops at the first value that is not 255 and keeps the mask with its bounding box
// synced; a mask that is 255 throughout is dropped.
void TIconImageReader::FinishMask() {
    if (!fMask) return;
    fMask->SyncBoundingBox();
    for (int y = 0; y < fMask->Height(); ++y) {
        const uint8_t* row = fMask->ScanLine(y);
        if (std::any_of(row, row + fMask->Width(), [](uint8_t v) { return v != 255; })) return;
    }
    // Entirely opaque: no transparency at all.
    fMask.reset();
}

} // namespace

// The reader holds only references to the caller's objects and lives just for this call.
void ReadIconImage(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                   const TIconImageRequest& request, std::unique_ptr<TIEMask>& mask,
                   TIOProgressRec& progress) {
    TIconImageReader(stream, bitmap, params, request, mask, progress).Read();
}

} // namespace vellinor
