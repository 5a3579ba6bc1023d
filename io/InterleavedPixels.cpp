// Interleaved library pictures to bitmaps and back.

#include "io/InterleavedPixels.h"

#include "image/PixelRowConversion.h"
#include "image/TIEBitmap.h"
#include "io/TIOProgressRec.h"

#include <cstring>
#include <memory>

namespace vellinor {

namespace {

// v of 0..maxIn to 0..maxOut, rounded to nearest.
inline uint32_t Rescale(uint32_t v, uint32_t maxIn, uint32_t maxOut) {
    // maxIn and maxOut are at most 65535, so v x maxOut plus the rounding term fits in 32 bits. A
    // 12-bit 2048 to 8 bits gives (2048 x 255 + 2047) / 4095 = 128.
    return (v * maxOut + maxIn / 2) / maxIn;
}

uint32_t MaxOf(int bits) {
    return (uint32_t{1} << bits) - 1;
}

// The index counts samples, not bytes; a 16-bit sample is copied with memcpy in host byte order,
// which needs no alignment.
uint32_t SampleAt(const uint8_t* row, int index, bool words) {
    if (!words) return row[index];
    uint16_t v;
    std::memcpy(&v, row + 2 * static_cast<size_t>(index), 2);
    return v;
}

// Bytes into an 8-bit bitmap: moved, no arithmetic. False when the picture
// is not of bytes or the bitmap not of 8 bits.
bool StoreByteRow(const TInterleavedPicture& p, const uint8_t* in, TIEBitmap& bitmap, int y,
                  uint8_t* alpha) {
    // Only 8-bit samples take this path of plain moves; every other depth goes through StoreRow's
    // rescaling loop.
    if (p.SignificantBits != 8) return false;
    uint8_t* out = bitmap.Row(y);
    const int w = p.Width;
    // For 4 and 2 channels the last sample goes to alpha. StoreInterleaved passes a non-null alpha
    // row for exactly those counts.
    if (bitmap.PixelFormat() == ie24RGB && p.Channels == 3) {
        SwapRedBlue(in, out, w);
    } else if (bitmap.PixelFormat() == ie24RGB && p.Channels == 4) {
        for (int x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            alpha[x] = in[3];
        }
    } else if (bitmap.PixelFormat() == ie8g && p.Channels == 1) {
        std::memcpy(out, in, static_cast<size_t>(w));
    } else if (bitmap.PixelFormat() == ie8g && p.Channels == 2) {
        for (int x = 0; x < w; ++x, in += 2) {
            out[x] = in[0];
            alpha[x] = in[1];
        }
    } else {
        // Any other pairing of bitmap format and channel count falls back to StoreRow's general
        // loop.
        return false;
    }
    return true;
}

void StoreRow(const TInterleavedPicture& p, const uint8_t* in, TIEBitmap& bitmap, int y,
              uint8_t* alpha) {
    if (StoreByteRow(p, in, bitmap, y, alpha)) return;
    const bool words = p.SignificantBits > 8;
    const uint32_t maxIn = MaxOf(p.SignificantBits);
    // One or two channels are grey, three or four are colour, and a second or fourth channel is
    // alpha, read below at base + Channels - 1.
    const int colours = p.Channels >= 3 ? 3 : 1;
    // 16-bit bitmaps take samples rescaled to 0..65535 and the others to 0..255, so a 12-bit 4095
    // becomes 65535 or 255.
    const bool sixteen = bitmap.PixelFormat() == ie16g || bitmap.PixelFormat() == ieRGB48;
    uint8_t* out = bitmap.Row(y);
    for (int x = 0; x < p.Width; ++x) {
        const int base = x * p.Channels;
        if (sixteen) {
            // ie16g and ieRGB48 both hold `colours` words per pixel, so one indexing serves both.
            auto* o = reinterpret_cast<uint16_t*>(out) + static_cast<size_t>(x) * colours;
            for (int c = 0; c < colours; ++c)
                o[c] = static_cast<uint16_t>(Rescale(SampleAt(in, base + c, words), maxIn, 65535));
        } else if (colours == 3) {
            // Bitmap rows are blue, green, red.
            uint8_t* o = out + static_cast<size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                o[2 - c] = static_cast<uint8_t>(Rescale(SampleAt(in, base + c, words), maxIn, 255));
        } else {
            out[x] = static_cast<uint8_t>(Rescale(SampleAt(in, base, words), maxIn, 255));
        }
        if (alpha != nullptr)
            alpha[x] = static_cast<uint8_t>(
                Rescale(SampleAt(in, base + p.Channels - 1, words), maxIn, 255));
    }
}

} // namespace

// Two channels at 16 bits give ie16g with keepDepth and ie8g without it. Three or four channels
// give ieRGB48 or ie24RGB in the same way.
TIEPixelFormat PixelFormatFor(int channels, int significantBits, bool keepDepth) {
    const bool grey = channels <= 2;
    if (significantBits > 8 && keepDepth) return grey ? ie16g : ieRGB48;
    return grey ? ie8g : ie24RGB;
}

bool StoreInterleaved(const TInterleavedPicture& picture, TIEBitmap& bitmap,
                      TIOProgressRec& progress) {
    // The alpha plane must exist before the first row, because StoreRow writes alpha samples into
    // it row by row.
    const bool hasAlpha = picture.Channels == 2 || picture.Channels == 4;
    TIEBitmap* alpha = nullptr;
    if (hasAlpha) {
        alpha = bitmap.AlphaPlane();
        if (alpha == nullptr) {
            progress.Fail("not enough memory for the picture's transparency");
            return false;
        }
    }
    progress.SetUnits(picture.Height);
    int reported = -1;
    for (int y = 0; y < picture.Height; ++y) {
        // When this returns false, loading stops with false, and the rows from y onward stay
        // unstored.
        if (!progress.ReportUnitIfChanged(y, reported)) return false;
        // Each source row starts Stride bytes after the previous one.
        StoreRow(picture, picture.Data + picture.Stride * static_cast<size_t>(y), bitmap, y,
                 alpha != nullptr ? alpha->Row(y) : nullptr);
    }
    // This runs once, after every row's alpha has been written.
    if (alpha != nullptr) alpha->RecheckOpaque();
    return true;
}

size_t TEncoderPixels::Stride() const {
    // The rows are packed with no padding: width 100, 4 channels and 16 bits give 800 bytes, the
    // layout PixelsForEncoder fills.
    return static_cast<size_t>(Width) * Channels * (SignificantBits > 8 ? 2 : 1);
}

const uint8_t* TEncoderPixels::Data() const {
    // The same SignificantBits > 8 test chooses which vector PixelsForEncoder fills, so the other
    // one stays empty.
    return SignificantBits > 8 ? reinterpret_cast<const uint8_t*>(Words.data()) : Bytes8.data();
}

TEncoderPixels PixelsForEncoder(TIEBitmap& bitmap, bool grey, bool withAlpha, int significantBits) {
    TEncoderPixels pixels;
    pixels.SignificantBits = significantBits;
    pixels.Width = bitmap.Width();
    pixels.Channels = (grey ? 1 : 3) + (withAlpha ? 1 : 0);
    const bool words = significantBits > 8;
    // A bitmap of another format is converted once into a temporary, so the loop reads only 8-bit
    // or 16-bit grey or BGR rows. The temporary is freed on return.
    const TIEPixelFormat wanted = grey ? (words ? ie16g : ie8g) : (words ? ieRGB48 : ie24RGB);
    TIEBitmap* source = &bitmap;
    std::unique_ptr<TIEBitmap> converted;
    if (bitmap.PixelFormat() != wanted) {
        converted = std::make_unique<TIEBitmap>(bitmap.Width(), bitmap.Height(), wanted);
        converted->ConvertPixelsFrom(bitmap);
        source = converted.get();
    }
    const int width = bitmap.Width(), height = bitmap.Height();
    const size_t count = static_cast<size_t>(width) * height * pixels.Channels;
    if (words)
        pixels.Words.resize(count);
    else
        pixels.Bytes8.resize(count);
    // Alpha comes from the original bitmap, not the converted copy. Without an alpha plane, every
    // pixel gets 255 scaled to the output depth, which is full opacity.
    TIEBitmap* alpha = withAlpha && bitmap.HasAlphaPlane() ? bitmap.AlphaPlane() : nullptr;
    const int colours = grey ? 1 : 3;
    const uint32_t maxOut = MaxOf(significantBits);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source->Row(y);
        const uint8_t* a = alpha != nullptr ? alpha->Row(y) : nullptr;
        const size_t rowStart = static_cast<size_t>(y) * width * pixels.Channels;
        for (int x = 0; x < width; ++x) {
            const size_t o = rowStart + static_cast<size_t>(x) * pixels.Channels;
            if (words) {
                const auto* w =
                    reinterpret_cast<const uint16_t*>(in) + static_cast<size_t>(x) * colours;
                for (int c = 0; c < colours; ++c)
                    pixels.Words[o + c] = static_cast<uint16_t>(Rescale(w[c], 65535, maxOut));
                // The plane's 8-bit alpha is scaled up to maxOut: 255 at 16 bits becomes 65535.
                if (withAlpha)
                    pixels.Words[o + colours] =
                        static_cast<uint16_t>(Rescale(a != nullptr ? a[x] : 255, 255, maxOut));
            } else {
                if (grey) {
                    // The byte path copies samples unscaled; maxOut is used only by the word path.
                    pixels.Bytes8[o] = in[x];
                } else {
                    // Bitmap rows are blue, green, red, and the encoder receives red first.
                    const uint8_t* bgr = in + static_cast<size_t>(x) * 3;
                    pixels.Bytes8[o] = bgr[2];
                    pixels.Bytes8[o + 1] = bgr[1];
                    pixels.Bytes8[o + 2] = bgr[0];
                }
                if (withAlpha) pixels.Bytes8[o + colours] = a != nullptr ? a[x] : 255;
            }
        }
    }
    return pixels;
}

} // namespace vellinor
