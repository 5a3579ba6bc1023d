/*
 * Turns each decoded TIFF data row into bitmap pixels, and where an alpha sample exists, into a
 * mask row. The constructor inspects the pixel layout once. It chooses a kind (bilevel, palette,
 * grey, RGB, YCbCr, CMYK, Lab or none), the target pixel format and the alpha sample, and
 * DataRowBytes then tells the caller how large a data row is. Convert is called with each data row
 * and its y. Most kinds first normalise every sample to 8 bits, or to 16 bits for 16-bit targets,
 * in buffers the converter owns and reuses row after row. Subsampled YCbCr rows fill SubsamplingV
 * bitmap rows at once.
 */
#include "io/tiff/TiffRowConverter.h"

#include "image/ColorConversions.h"
#include "image/PixelRowConversion.h"
#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/tiff/TiffTags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace vellinor {

using namespace tiff;

namespace {

// Sample i of a row, raw: 16-, 32- and 64-bit samples in the file's byte
// order, other depths as a bit stream, most significant bit first.
uint64_t RawSample(const uint8_t* data, int64_t i, int bits, bool bigEndian) {
    // Whole-byte depths are assembled in file byte order: 16-bit bytes 0x12, 0x34 give 0x1234
    // big-endian and 0x3412 little-endian. Other depths are read bit by bit, so 12-bit sample 1
    // starts at bit 12, the low nibble of byte 1.
    if (bits == 8) return data[i];
    if (bits % 8 == 0 && bits <= 64) {
        const int n = bits / 8;
        const uint8_t* p = data + i * n;
        uint64_t v = 0;
        for (int k = 0; k < n; ++k)
            v |= static_cast<uint64_t>(p[k]) << (bigEndian ? 8 * (n - 1 - k) : 8 * k);
        return v;
    }
    const int64_t bit = i * bits;
    uint64_t v = 0;
    for (int k = 0; k < bits; ++k) {
        const int64_t b = bit + k;
        v = (v << 1) | ((data[b >> 3] >> (7 - (b & 7))) & 1);
    }
    return v;
}

// Exponent 0 is subnormal, mantissa × 2^-24; otherwise (mantissa + 1024) × 2^(exponent - 25). E.g.
// 0x3C00 has exponent 15 and mantissa 0: 1024 × 2^-10 = 1.0. Exponent 31 is infinity or NaN.
float HalfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 31;
    const int mantissa = h & 1023;
    float v = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                            : std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    if (exponent == 31) v = mantissa != 0 ? NAN : INFINITY;
    return (h & 0x8000) ? -v : v;
}

uint8_t ClampByte(double v) {
    // The negated test also sends NaN to 0; other in-range values are truncated.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

// Unsigned 1, 2 or 4-bit samples a byte at a time, scaled to 8 bits unless
// they are palette indices.
// The samples of every byte value, 8 / bits of them, scaled (or not, for
// indices): a whole byte is unpacked by one copy.
struct TByteUnpacking {
    // One row per byte value with up to 8 samples; only the first 8 / bits are filled and copied.
    std::array<std::array<uint8_t, 8>, 256> Samples{};
    TByteUnpacking(int bits, bool indices) {
        // scale makes the top value 255: 1-bit ×255, 2-bit ×85, 4-bit ×17. Samples come from the
        // high bits first, so 2-bit byte 0b11000110 gives 255, 0, 85, 170.
        const int mask = (1 << bits) - 1;
        const int scale = indices ? 1 : 255 / mask;
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8 / bits; ++k)
                Samples[static_cast<size_t>(b)][static_cast<size_t>(k)] =
                    static_cast<uint8_t>(((b >> (8 - bits * (k + 1))) & mask) * scale);
    }
};

const TByteUnpacking& ByteUnpacking(int bits, bool indices) {
    // Built once, on first use. Any depth other than 1 or 2 selects the 4-bit table, so callers
    // pass only 1, 2 or 4.
    static const TByteUnpacking tables[2][3] = {
        {TByteUnpacking(1, false), TByteUnpacking(2, false), TByteUnpacking(4, false)},
        {TByteUnpacking(1, true), TByteUnpacking(2, true), TByteUnpacking(4, true)}};
    return tables[indices ? 1 : 0][bits == 1 ? 0 : bits == 2 ? 1 : 2];
}

void UnpackSubByteSamples(const uint8_t* data, int64_t count, int bits, bool indices,
                          uint8_t* out) {
    const TByteUnpacking& table = ByteUnpacking(bits, indices);
    const int perByte = 8 / bits;
    // E.g. 11 samples of 4 bits: 5 whole bytes, then 1 sample from the high nibble of byte 5.
    const int64_t whole = count / perByte;
    for (int64_t i = 0; i < whole; ++i)
        std::memcpy(out + i * perByte, table.Samples[data[i]].data(), static_cast<size_t>(perByte));
    const int64_t rest = count - whole * perByte;
    if (rest > 0)
        std::memcpy(out + whole * perByte, table.Samples[data[whole]].data(),
                    static_cast<size_t>(rest));
}

} // namespace

// Invalid sizes or depths return early, leaving the kind and target at their initial values.
TTiffRowConverter::TTiffRowConverter(const TTiffPixelLayout& layout) : fLayout(layout) {
    const int p = layout.Photometric;
    const int s = layout.Samples;
    const int bits = layout.Bits;
    if (layout.Width <= 0 || s <= 0 || bits <= 0 || bits > 64) return;
    const bool native = layout.NativeFormat;

    if (p == tpPalette) {
        if (bits > 16) return;
        fKind = TKind::Palette;
        fTarget = native && bits == 8 ? ie8p : ie24RGB;
        // The palette is padded to 2^bits entries so every index the depth can hold is valid, e.g.
        // 3 entries grow to 16 for 4-bit data.
        if (fLayout.Palette.size() < (size_t{1} << bits)) fLayout.Palette.resize(size_t{1} << bits);
        return;
    }
    if (s == 1 && bits == 1) {
        fKind = TKind::Bilevel;
        fTarget = ie1g;
        const int c = layout.Compression;
        const bool ccitt = c == tcCcittRle || c == tcCcittT4 || c == tcCcittT6;
        // CCITT rows come white = 1; other rows as stored.
        fInvertBilevel = p == tpWhiteIsZero ? !ccitt : ccitt;
        return;
    }
    // Alpha: the extra samples of kind 1 (associated) or 2 (unassociated),
    // a later one winning.
    const int colours = p == tpSeparated                                ? 4
                        : (p == tpRgb || p == tpYCbCr || p == tpCieLab) ? 3
                                                                        : 1;
    for (size_t e = 0; e < layout.ExtraSamples.size(); ++e) {
        const int kind = layout.ExtraSamples[e];
        const int sample = colours + static_cast<int>(e);
        // Extra sample e sits after the colours; e.g. RGB with ExtraSamples {0, 2} makes sample 4
        // alpha when there are at least 5 samples. Indices past the sample count are ignored.
        if ((kind == 1 || kind == 2) && sample < s) {
            fAlphaSample = sample;
            fAssociatedAlpha = kind == 1;
        }
    }
    // Without a declared alpha, a fourth RGB sample or a second single-colour sample is taken as
    // alpha.
    if (fAlphaSample < 0 && ((p == tpRgb && s == 4) || (colours == 1 && s == 2))) {
        fAlphaSample = colours;
    }
    if (layout.IgnoreAlpha) fAlphaSample = -1;

    // Only 8-bit YCbCr is converted, and its target is not changed here. Subsampled data must have
    // exactly 3 samples, otherwise nothing is converted.
    if (p == tpYCbCr && s >= 3 && bits == 8) {
        fKind = TKind::YCbCr;
        fRowsPerDataRow = layout.SubsamplingV;
        if (layout.SubsamplingH * layout.SubsamplingV > 1 && s != 3) fKind = TKind::None;
        return;
    }
    if (p == tpSeparated && s >= 4) {
        fKind = TKind::Cmyk;
        // The native CMYK target also takes 16-bit samples, which Convert reduces to 8 bits first.
        fTarget = native && (bits == 8 || bits == 16) ? ieCMYK : ie24RGB;
        return;
    }
    if ((p == tpCieLab || p == 9) && s >= 3) {
        fKind = TKind::Lab;
        return;
    }
    if (s >= 3) {
        fKind = TKind::Rgb;
        // The 48-bit target needs native mode, 16-bit samples and exactly 3 of them; extra samples
        // force 24-bit RGB.
        fTarget = native && bits == 16 && s == 3 ? ieRGB48 : ie24RGB;
        return;
    }
    fKind = TKind::Grey;
    // An 8-bit grey target needs unsigned samples; 16-bit grey takes unsigned or signed, which
    // SamplesTo16 shifts.
    if (native && s == 1 && bits == 8 && layout.SampleFormat == 1) fTarget = ie8g;
    // Signed samples are moved up by half their range (2's complement, top bit flipped).
    if (native && s == 1 && bits == 16 && (layout.SampleFormat == 1 || layout.SampleFormat == 2))
        fTarget = ie16g;
}

// Subsampled YCbCr comes in units of h × v lumas plus Cb and Cr, each covering h pixels. E.g.
// width 101 with h = v = 2 gives 51 units × 6 bytes × 8 bits = 2448 bits, 306 bytes. Saturating
// products keep huge widths from overflowing.
int64_t TTiffRowConverter::DataRowBits(int64_t pixels) const {
    if (fKind == TKind::YCbCr) {
        const int h = fLayout.SubsamplingH, v = fLayout.SubsamplingV;
        if (h * v > 1) return SaturatingMul(SaturatingMul(CeilDiv(pixels, h), h * v + 2), 8);
    }
    return SaturatingMul(SaturatingMul(pixels, fLayout.Samples), fLayout.Bits);
}

int64_t TTiffRowConverter::DataRowBytes(int64_t pixels) const {
    return CeilDiv(DataRowBits(pixels), 8); // the bits may have saturated
}

// Every sample of the row scaled to 8 bits (palette indices unscaled).
const uint8_t* TTiffRowConverter::SamplesTo8(const uint8_t* data) {
    const int bits = fLayout.Bits;
    const int64_t count = static_cast<int64_t>(fLayout.Width) * fLayout.Samples;
    const bool floating = fLayout.SampleFormat == 3;
    const bool signedSamples = fLayout.SampleFormat == 2;
    // Unsigned 8-bit data already fits and is returned as is, with no copy.
    if (bits == 8 && !signedSamples && !floating) return data;
    fSamples8.resize(static_cast<size_t>(count));
    const bool index = fKind == TKind::Palette;
    if (!floating && !signedSamples && (bits == 1 || bits == 2 || bits == 4)) {
        UnpackSubByteSamples(data, count, bits, index, fSamples8.data());
        return fSamples8.data();
    }
    const uint64_t max = bits >= 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    for (int64_t i = 0; i < count; ++i) {
        uint64_t v = RawSample(data, i, bits, fLayout.BigEndian);
        uint8_t out;
        if (floating && (bits == 16 || bits == 32 || bits == 64)) {
            double f = bits == 16   ? HalfToFloat(static_cast<uint16_t>(v))
                       : bits == 32 ? std::bit_cast<float>(static_cast<uint32_t>(v))
                                    : std::bit_cast<double>(v);
            // Floats are clamped to [0, 1] and scaled; e.g. 0.25 gives 63.75, rounded to 64.
            out = ClampByte(std::nearbyint(std::clamp(f, 0.0, 1.0) * 255));
        } else {
            // Flipping the top bit turns two's complement into offset form: int8 -128 becomes 0, 0
            // becomes 128 and 127 becomes 255.
            if (signedSamples && bits < 64) v ^= uint64_t{1} << (bits - 1);
            if (index) {
                out = static_cast<uint8_t>(v);
            } else if (bits > 8) {
                // The top 8 bits are kept, e.g. 12-bit 4095 gives 255. With the Software prefix,
                // 16-bit samples are shifted by 4 and the cast keeps the low 8 bits of the result.
                out = bits == 16 && fLayout.LookAtMolli ? static_cast<uint8_t>(v >> 4)
                                                        : static_cast<uint8_t>(v >> (bits - 8));
            } else {
                switch (bits) {
                case 1:
                    out = static_cast<uint8_t>(v * 255);
                    break;
                case 2:
                    out = static_cast<uint8_t>(v * 85);
                    break;
                case 4:
                    out = static_cast<uint8_t>(v * 17);
                    break;
                case 7:
                    out = static_cast<uint8_t>(v * 2);
                    break;
                default:
                    // Rounded scaling: 3-bit 5 gives (1275 + 3) / 7 = 182.
                    out = static_cast<uint8_t>((v * 255 + max / 2) / max);
                    break;
                }
            }
        }
        fSamples8[static_cast<size_t>(i)] = out;
    }
    return fSamples8.data();
}

// 16-bit samples are kept, with signed ones top-bit flipped; other depths are multiplied by 257,
// so 8-bit 255 becomes 65535.
const uint16_t* TTiffRowConverter::SamplesTo16(const uint8_t* data) {
    const int64_t count = static_cast<int64_t>(fLayout.Width) * fLayout.Samples;
    fSamples16.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        auto v = static_cast<uint16_t>(RawSample(data, i, fLayout.Bits, fLayout.BigEndian));
        if (fLayout.SampleFormat == 2 && fLayout.Bits == 16) v ^= 0x8000;
        fSamples16[static_cast<size_t>(i)] =
            fLayout.Bits == 16 ? v : static_cast<uint16_t>(v * 257);
    }
    return fSamples16.data();
}

void TTiffRowConverter::Unpremultiply(uint8_t* colours, int alpha, int channels) const {
    // Alpha 0 is treated as 1 to avoid dividing by zero. E.g. colour 64 at alpha 128 gives 127,
    // and results cap at 255.
    const int a = std::max(alpha, 1);
    for (int c = 0; c < channels; ++c)
        colours[c] = static_cast<uint8_t>(std::min(255, colours[c] * 255 / a));
}

// Subsampled units hold h × v lumas row by row, then Cb, Cr. Each unit fills an h × v block,
// clipped at the right edge and at Height. Unsubsampled pixels are Y, Cb, Cr at a stride of
// Samples.
void TTiffRowConverter::ConvertYCbCr(const uint8_t* data, int y, TIEBitmap& bitmap) {
    const int h = fLayout.SubsamplingH, v = fLayout.SubsamplingV;
    const int width = fLayout.Width;
    const int unit = h * v + 2;
    const bool units = h * v > 1;
    const int stride = units ? unit : fLayout.Samples;
    const int step = units ? h : 1;
    for (int x0 = 0, u = 0; x0 < width; x0 += step, ++u) {
        const uint8_t* d = data + static_cast<int64_t>(u) * stride;
        const double cb = (units ? d[h * v] : d[1]) - 128.0;
        const double cr = (units ? d[h * v + 1] : d[2]) - 128.0;
        for (int j = 0; j < (units ? v : 1); ++j) {
            if (y + j >= fLayout.Height) break;
            auto* row = reinterpret_cast<TRGB*>(bitmap.Row(y + j));
            for (int i = 0; i < step && x0 + i < width; ++i) {
                const double luma = units ? d[j * h + i] : d[0];
                TRGB& px = row[x0 + i];
                // Results are truncated, not rounded. E.g. Y 128, Cr 255: 128 + 1.402 × 127 = 306,
                // clamped to 255.
                px.r = ClampByte(std::trunc(luma + 1.402 * cr));
                px.g = ClampByte(std::trunc(luma - 0.34414 * cb - 0.71414 * cr));
                px.b = ClampByte(std::trunc(luma + 1.772 * cb));
            }
        }
    }
}

void TTiffRowConverter::Convert(const uint8_t* data, int y, TIEBitmap& bitmap, TIEMask* alpha) {
    // Rows outside the image are ignored, such as the padded rows of a tile at the bottom edge.
    if (y < 0 || y >= fLayout.Height) return;
    const int width = fLayout.Width;
    const int s = fLayout.Samples;
    uint8_t* row = bitmap.Row(y);
    // The mask row is written only when a mask was given and an alpha sample was chosen.
    uint8_t* mask = alpha != nullptr && fAlphaSample >= 0 ? alpha->ScanLine(y) : nullptr;

    switch (fKind) {
    case TKind::None:
        return;
    case TKind::Bilevel: {
        const int bytes = (width + 7) / 8;
        if (fInvertBilevel) {
            for (int i = 0; i < bytes; ++i)
                row[i] = static_cast<uint8_t>(~data[i]);
        } else {
            std::memcpy(row, data, static_cast<size_t>(bytes));
        }
        return;
    }
    case TKind::YCbCr:
        ConvertYCbCr(data, y, bitmap);
        return;
    default:
        break;
    }

    // 16-bit targets return here, before the alpha step, so their mask rows stay as they were.
    if (fTarget == ie16g || fTarget == ieRGB48) {
        const uint16_t* v = SamplesTo16(data);
        auto* out = reinterpret_cast<uint16_t*>(row);
        if (fTarget == ie16g) {
            const bool invert = fLayout.Photometric == tpWhiteIsZero;
            for (int x = 0; x < width; ++x)
                out[x] = invert ? static_cast<uint16_t>(65535 - v[x]) : v[x];
        } else {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = v[static_cast<int64_t>(x) * s + c];
        }
        return;
    }

    const uint8_t* v = SamplesTo8(data);
    auto sample = [&](int x, int c) { return v[static_cast<int64_t>(x) * s + c]; };
    // Alpha is written first because unpremultiplying reads mask[x].
    if (mask != nullptr) {
        for (int x = 0; x < width; ++x)
            mask[x] = sample(x, fAlphaSample);
    }
    auto* rgb = reinterpret_cast<TRGB*>(row);
    switch (fKind) {
    case TKind::Palette:
        // The 8-bit copy keeps indices unscaled. Indices above 8 bits are read again from the raw
        // data, since the 8-bit copy keeps only their top 8 bits.
        if (fTarget == ie8p) {
            for (int x = 0; x < width; ++x)
                row[x] = sample(x, 0);
        } else if (fLayout.Bits <= 8) {
            for (int x = 0; x < width; ++x)
                rgb[x] = fLayout.Palette[sample(x, 0)];
        } else {
            for (int x = 0; x < width; ++x) {
                const auto index =
                    RawSample(data, static_cast<int64_t>(x) * s, fLayout.Bits, fLayout.BigEndian);
                rgb[x] = fLayout.Palette[static_cast<size_t>(index)];
            }
        }
        return;
    case TKind::Grey: {
        const bool invert = fLayout.Photometric == tpWhiteIsZero;
        for (int x = 0; x < width; ++x) {
            uint8_t g = sample(x, 0);
            if (invert) g = static_cast<uint8_t>(255 - g);
            if (fAssociatedAlpha && mask != nullptr) Unpremultiply(&g, mask[x], 1);
            if (fTarget == ie8g) {
                row[x] = g;
            } else {
                rgb[x] = TRGB{g, g, g};
            }
        }
        return;
    }
    case TKind::Rgb:
        if (s == 3 && !fAssociatedAlpha) {
            // Plain 3-sample RGB, or 3 samples with unassociated alpha, goes to SwapRedBlue in one
            // call.
            SwapRedBlue(v, row, width);
            return;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t c[3] = {sample(x, 0), sample(x, 1), sample(x, 2)};
            if (fAssociatedAlpha && mask != nullptr) Unpremultiply(c, mask[x], 3);
            // Brace order is blue, green, red, matching the palette entries.
            rgb[x] = TRGB{c[2], c[1], c[0]};
        }
        return;
    case TKind::Cmyk:
        for (int x = 0; x < width; ++x) {
            // Stored as ink amounts; ieCMYK and the conversion take complements.
            TCMYK k{
                static_cast<uint8_t>(255 - sample(x, 0)), static_cast<uint8_t>(255 - sample(x, 1)),
                static_cast<uint8_t>(255 - sample(x, 2)), static_cast<uint8_t>(255 - sample(x, 3))};
            if (fTarget == ieCMYK) {
                std::memcpy(row + 4 * static_cast<int64_t>(x), &k, 4);
            } else {
                rgb[x] = CMYK2RGB(k);
            }
        }
        return;
    case TKind::Lab: {
        const bool icc = fLayout.Photometric == 9; // a and b offset by 128
        for (int x = 0; x < width; ++x) {
            // CIELab a and b are signed bytes, so 200 means -56; the ICC form subtracts 128, so
            // 200 means 72.
            const int a = icc ? sample(x, 1) - 128 : static_cast<int8_t>(sample(x, 1));
            const int b = icc ? sample(x, 2) - 128 : static_cast<int8_t>(sample(x, 2));
            rgb[x] =
                CIELab2RGB(TCIELab{sample(x, 0), static_cast<int8_t>(a), static_cast<int8_t>(b)});
        }
        return;
    }
    default:
        return;
    }
}

} // namespace vellinor
