/*
 * Decides how a bitmap is written as TIFF rows and produces those rows. The constructor first
 * picks a source and a kind in PrepareSource and PrepareLayout. The source is either the caller's
 * bitmap or a converted copy kept in fGrey or fConverted. ChooseCompression, which depends on the
 * kind, then picks the stored compression, alpha and predictor, and the parameters are rewritten
 * along the way. Row turns source row y into stored bytes, writing 16-bit samples little-endian
 * and applying the predictor where chosen. Row needs fSource set; a null fSource means nothing can
 * be written.
 */
#include "io/tiff/TiffWriteLayout.h"

#include "image/ColorConversions.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TwoColorConversion.h"
#include "io/tiff/TiffJpeg.h"
#include "io/tiff/TiffTags.h"
#include "proc/TIEQuantizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vellinor {

using namespace tiff;

namespace {

// TiffPhotometric values of the parameters record.
enum : uint8_t {
    // These are TiffPhotometric values of the parameters, not stored codes: CMYK 5 matches the
    // stored separated code, but CIE Lab is 7 here and 8 when stored.
    kWhiteIsZero = 0,
    kBlackIsZero = 1,
    kRgb = 2,
    kPalette = 3,
    kCmyk = 5,
    kYCbCr = 6,
    kCieLab = 7,
};

} // namespace

TTiffWriteLayout::TTiffWriteLayout(TIEBitmap& bitmap, TIOParamsVals& params) {
    // A void bitmap leaves fSource null and nothing else chosen.
    if (bitmap.IsVoid()) return;
    PrepareSource(bitmap, params);
    if (fSource == nullptr || fSource->IsVoid()) {
        fSource = nullptr;
        return;
    }
    // The alpha plane comes from the caller's bitmap, not from a converted copy; ChooseCompression
    // uses it only when its size matches the source.
    fAlphaPlane = bitmap.HasAlphaPlane() ? bitmap.AlphaPlane() : nullptr;
    fTransparent = bitmap.HasTransparentPixels();
    ChooseCompression(params);
    // The parameters say what is written, alpha channel included.
    if (fKind == TKind::Rgb && fAlpha) fSamples = params.SamplesPerPixel = 4;
}

TTiffWriteLayout::~TTiffWriteLayout() = default;

void TTiffWriteLayout::PrepareSource(TIEBitmap& bitmap, TIOParamsVals& params) {
    const bool jpeg = params.TiffCompression == 6 || params.TiffCompression == 7;
    // JPEG codes colour: grey and palette pictures go in as colour, as they
    // would in any other compression that takes them.
    if (jpeg && params.SamplesPerPixel == 1 && params.BitsPerSample != 1)
        params.SamplesPerPixel = 3, params.BitsPerSample = 8;
    // A grey photometric asked for makes the picture grey.
    const bool greyAsked =
        (params.TiffPhotometric == kWhiteIsZero || params.TiffPhotometric == kBlackIsZero) &&
        !jpeg && params.BitsPerSample != 1;
    // Several samples with a grey photometric become one sample of 8 bits, or 16 if 16 were asked:
    // 3 samples of 4 bits end as 1 of 8. One sample of 4 bits stays at 4 and goes on to the
    // quantiser.
    if (greyAsked && params.SamplesPerPixel != 1) {
        params.SamplesPerPixel = 1;
        if (params.BitsPerSample != 16) params.BitsPerSample = 8;
    }
    TIEBitmap& picture = greyAsked ? GreyOf(bitmap, params.BitsPerSample) : bitmap;
    if (picture.IsVoid()) return;
    PrepareLayout(picture, params);
}

// The picture in grey levels: itself when it is grey, else a copy.
TIEBitmap& TTiffWriteLayout::GreyOf(TIEBitmap& bitmap, int bits) {
    const TIEPixelFormat format = bitmap.PixelFormat();
    // Grey bitmaps come back unchanged whatever depth was asked, 1-bit ones included.
    if (format == ie8g || format == ie16g || format == ie1g) return bitmap;
    fGrey.CopyFrom(bitmap);
    fGrey.ConvertTo(bits == 16 ? ie16g : ie8g);
    // Depths between hold grey levels the quantiser finds in a colour copy.
    if (bits != 8 && bits != 16) fGrey.ConvertTo(ie24RGB);
    return fGrey;
}

void TTiffWriteLayout::PrepareLayout(TIEBitmap& bitmap, TIOParamsVals& params) {
    const TIEPixelFormat format = bitmap.PixelFormat();
    const int bits = params.BitsPerSample;
    // Bilevel means one 1-bit sample, and indexed means one sample of 2 to 8 or 16 bits;
    // everything else is written as colour.
    const bool bilevel = bits == 1 && params.SamplesPerPixel == 1;
    const bool indexed = params.SamplesPerPixel == 1 && ((bits >= 2 && bits <= 8) || bits == 16);
    auto colourCopy = [&] {
        if (format == ie24RGB) {
            fSource = &bitmap;
            return;
        }
        fConverted.CopyFrom(bitmap);
        fConverted.ConvertTo(ie24RGB);
        // A failed conversion leaves fSource null, which the constructor treats as nothing to
        // write.
        fSource = fConverted.PixelFormat() == ie24RGB ? &fConverted : nullptr;
    };

    if (bilevel) {
        fKind = TKind::Bilevel;
        if (format == ie1g) {
            fSource = &bitmap;
        } else {
            TRGB dark{}, light{};
            // When the two-colour conversion fails, a plain ie1g conversion of a copy is used
            // instead.
            if (!MakeTwoColorBitmap(bitmap, fConverted, dark, light)) {
                fConverted.CopyFrom(bitmap);
                fConverted.ConvertTo(ie1g);
            } else if (!IsBlackAndWhite(dark, light)) {
                // Two colours other than black and white keep their colours.
                fTwoColourPalette = true;
                fPalette = {dark, light};
            }
            fSource = fConverted.PixelFormat() == ie1g ? &fConverted : nullptr;
        }
    } else if (indexed) {
        const uint8_t c = params.TiffCompression;
        // Indexed pictures keep only parameter codes 0, 5, 8, 9 and 10, which ChooseCompression
        // maps to none, LZW, PackBits and deflate; CCITT and JPEG codes become 0.
        if (c != 0 && c != 5 && c != 8 && c != 9 && c != 10) params.TiffCompression = 0;
        if (format == ie8g && bits == 8) {
            fKind = TKind::Grey8;
            fSource = &bitmap;
            params.TiffPhotometric = kBlackIsZero;
        } else if (format == ie16g && bits == 16) {
            fKind = TKind::Grey16;
            fSource = &bitmap;
            params.TiffPhotometric = kBlackIsZero;
        } else if (format == ie8p && bits == 8) {
            fKind = TKind::Palette8;
            fSource = &bitmap;
            fPalette = bitmap.Palette();
            // The palette always has 256 entries, padded or cut, so ColorMap finds an entry for
            // every 8-bit index.
            fPalette.resize(256);
            params.TiffPhotometric = kPalette;
        } else {
            colourCopy();
            if (fSource == nullptr) return;
            ChooseIndexed(params);
        }
    } else if (format == ieRGB48) {
        fKind = TKind::Rgb48;
        fSource = &bitmap;
    } else if (format == ieCMYK) {
        fKind = TKind::CmykNative;
        fSource = &bitmap;
    } else {
        colourCopy();
    }

    // The parameters brought into agreement, in this order.
    uint8_t& photometric = params.TiffPhotometric;
    int32_t& samples = params.SamplesPerPixel;
    int32_t& depth = params.BitsPerSample;
    if (photometric == kPalette && samples > 1) photometric = kRgb;
    // ieRGB48 is set here and again below because the next step would lower it: 3 samples of 16
    // bits meet depth > 8 with samples > 1 and drop to 8 bits, which the second setting undoes.
    if (format == ieRGB48) samples = 3, depth = 16, photometric = kRgb;
    if (depth > 8 && samples > 1) samples = 3, depth = 8, photometric = kRgb;
    if ((photometric == kWhiteIsZero || photometric == kBlackIsZero) && samples == 3 &&
        depth == 8) {
        photometric = kRgb;
    }
    if (photometric == kRgb && samples == 1 && depth == 1) photometric = kBlackIsZero;
    // YCbCr is kept only for the JPEG codes 6 and 7.
    if (photometric == kYCbCr && params.TiffCompression != 6 && params.TiffCompression != 7) {
        photometric = kRgb;
    }
    // RGB gets at most 3 samples here; the constructor raises this to 4 afterwards only when an
    // alpha channel is written.
    if (photometric == kRgb && samples > 3) samples = 3;
    if (format == ieRGB48) samples = 3, depth = 16, photometric = kRgb;
    if (format == ieCMYK) samples = 4, depth = 8, photometric = kCmyk;

    switch (fKind) {
    case TKind::Bilevel:
        fSamples = 1;
        fBits = 1;
        if (fTwoColourPalette) photometric = kPalette;
        // Bilevel is stored as a palette for two colours that are not black and white; otherwise
        // it is white-is-zero only when the parameters ask for it. White-is-zero sets fInvert, so
        // Row complements the bits.
        fPhotometric = fTwoColourPalette             ? tpPalette
                       : photometric == kWhiteIsZero ? tpWhiteIsZero
                                                     : tpBlackIsZero;
        fInvert = fPhotometric == tpWhiteIsZero;
        break;
    case TKind::Indexed:
    case TKind::Grey8:
    case TKind::Grey16:
    case TKind::Palette8:
        fSamples = 1;
        // Indexed takes the depth the parameters settled on, which ChooseIndexed may have lowered
        // from 16 to 8.
        fBits = fKind == TKind::Indexed ? params.BitsPerSample : fKind == TKind::Grey16 ? 16 : 8;
        fPhotometric = photometric == kPalette ? tpPalette : tpBlackIsZero;
        break;
    case TKind::Rgb48:
        fSamples = 3;
        fBits = 16;
        fPhotometric = tpRgb;
        break;
    case TKind::CmykNative:
        fSamples = 4;
        fBits = 8;
        fPhotometric = tpSeparated;
        break;
    // Every other kind has a 24-bit colour source; the photometric asked for picks CMYK, CIE Lab
    // or RGB, and Row converts each pixel to it.
    default:
        fBits = 8;
        if (photometric == kCmyk) {
            fKind = TKind::Cmyk;
            fSamples = 4;
            fPhotometric = tpSeparated;
        } else if (photometric == kCieLab) {
            fKind = TKind::Lab;
            fSamples = 3;
            fPhotometric = tpCieLab;
        } else {
            fKind = TKind::Rgb;
            fSamples = 3;
            fPhotometric = photometric == kYCbCr ? tpYCbCr : tpRgb;
        }
        break;
    }
}

void TTiffWriteLayout::ChooseIndexed(TIOParamsVals& params) {
    // The number of colours is 2 to the power of the depth, at most 256: 4 bits give 16, and 16
    // bits give 256.
    const int colours = std::min(1 << std::min(params.BitsPerSample, 8), 256);
    fPalette.assign(static_cast<size_t>(colours), TRGB{});
    fQuantizer = std::make_unique<TIEQuantizer>(*fSource, fPalette, colours);
    fKind = TKind::Indexed;
    // A grey result keeps 16 bits, and Row then writes each index times 257; a colour result
    // becomes a palette, whose indexes fit in 8 bits.
    if (fQuantizer->IsGray()) {
        params.TiffPhotometric = kBlackIsZero;
    } else {
        params.TiffPhotometric = kPalette;
        if (params.BitsPerSample == 16) params.BitsPerSample = 8;
    }
}

void TTiffWriteLayout::ChooseCompression(TIOParamsVals& params) {
    switch (params.TiffCompression) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Fax coding is for black and white; two colours stay uncompressed.
        if (fKind == TKind::Bilevel && !fTwoColourPalette) {
            // The table is indexed by the parameter code: 1 gives modified Huffman, 2 and 3 give
            // T4 (3 with two-dimensional coding), and 4 gives T6; index 0 is never read.
            static constexpr int kCodes[] = {0, tcCcittRle, tcCcittT4, tcCcittT4, tcCcittT6};
            fCompression = kCodes[params.TiffCompression];
            fTwoDimensional = params.TiffCompression == 3;
            // Fax data is white-is-zero.
            fPhotometric = tpWhiteIsZero;
            // This overrides the photometric PrepareLayout chose, so the inversion is set again to
            // match it.
            fInvert = true;
        } else {
            fCompression = tcNone;
        }
        break;
    case 5:
        // LZW needs a compressor routine, from the parameters or the default; without one the
        // strip goes uncompressed.
        fCompression = params.TiffLzwCompressor != nullptr || DefaultTiffLzwCompressor != nullptr
                           ? tcLzw
                           : tcNone;
        break;
    case 6:
    case 7:
        // JPEG takes colour pictures only; old style only where asked for
        // by its layout.
        if (fKind == TKind::Bilevel || fKind == TKind::Indexed || fKind == TKind::Grey8 ||
            fKind == TKind::Grey16 || fKind == TKind::Palette8) {
            fCompression = tcNone;
        } else if (params.TiffCompression == 6 &&
                   std::as_const(params).Group<TTiffJpegLayout>().OldStyle) {
            fCompression = tcOldJpeg;
        } else {
            fCompression = tcJpeg;
            // New-style JPEG is recorded as code 7 even when 6 was asked.
            params.TiffCompression = 7;
        }
        break;
    case 8:
        fCompression = tcPackBits;
        break;
    case 9:
    case 10:
        fCompression = tcDeflate;
        break;
    default:
        fCompression = tcNone;
        break;
    }
    // A compression this picture cannot take is not written: the parameters
    // say what was, as they do for palette pictures.
    if (fCompression == tcNone) params.TiffCompression = 0;
    const bool alphaCompression = fCompression == tcNone || fCompression == tcLzw ||
                                  fCompression == tcPackBits || fCompression == tcDeflate;
    // Alpha is written only with no compression or with LZW, PackBits or deflate, and only for
    // 24-bit RGB stored as RGB. The alpha plane must also match the source in size, and the bitmap
    // must have transparent pixels.
    fAlpha = fKind == TKind::Rgb && fPhotometric == tpRgb && alphaCompression &&
             fAlphaPlane != nullptr && fAlphaPlane->Width() == fSource->Width() &&
             fAlphaPlane->Height() == fSource->Height() && fTransparent;
    // The predictor is used only with LZW, and only for 8-bit RGB without alpha, CMYK and 16-bit
    // RGB; ApplyPredictor handles 8 and 16 bits per sample.
    fPredictor =
        fCompression == tcLzw && ((fKind == TKind::Rgb && !fAlpha) || fKind == TKind::Cmyk ||
                                  fKind == TKind::CmykNative || fKind == TKind::Rgb48);
}

std::vector<uint16_t> TTiffWriteLayout::ColorMap() const {
    if (fPhotometric != tpPalette) return {};
    // The map holds 2^fBits reds, then as many greens, then as many blues, each scaled by 257 so
    // that 255 becomes 65535. For the two-colour bilevel palette that makes 6 values. Entries past
    // fPalette stay 0.
    const size_t n = size_t{1} << fBits;
    std::vector<uint16_t> map(3 * n, 0);
    for (size_t i = 0; i < n && i < fPalette.size(); ++i) {
        map[i] = static_cast<uint16_t>(fPalette[i].r * 257);
        map[n + i] = static_cast<uint16_t>(fPalette[i].g * 257);
        map[2 * n + i] = static_cast<uint16_t>(fPalette[i].b * 257);
    }
    return map;
}

void TTiffWriteLayout::ApplyPredictor(uint8_t* row) const {
    const int width = Width();
    if (fBits == 16) {
        // Differences run from the right, so each sample subtracts its left neighbour before that
        // neighbour is changed; the first pixel's samples stay as they are. 16-bit samples wrap
        // modulo 65536: 10 after 300 becomes 65246.
        for (int64_t i = static_cast<int64_t>(width) * fSamples - 1; i >= fSamples; --i) {
            const uint16_t v =
                static_cast<uint16_t>(LoadLE16(row + 2 * i) - LoadLE16(row + 2 * (i - fSamples)));
            StoreLE16(row + 2 * i, v);
        }
        return;
    }
    for (int64_t i = static_cast<int64_t>(width) * fSamples - 1; i >= fSamples; --i)
        row[i] = static_cast<uint8_t>(row[i] - row[i - fSamples]);
}

// out must hold a whole stored row. Kinds that return early skip the predictor, which
// ChooseCompression never sets for them.
void TTiffWriteLayout::Row(int y, uint8_t* out) {
    const int width = Width();
    const uint8_t* src = fSource->Row(y);
    const auto* rgb = reinterpret_cast<const TRGB*>(src);
    switch (fKind) {
    case TKind::Bilevel: {
        const auto bytes = static_cast<size_t>((width + 7) / 8);
        std::memcpy(out, src, bytes);
        if (fInvert) {
            for (size_t i = 0; i < bytes; ++i)
                out[i] = static_cast<uint8_t>(~out[i]);
        }
        // Bits past the width are cleared, since inversion would set them: width 10 leaves 2 bits
        // in the second byte, which is masked with 0xC0.
        if (width % 8 != 0) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        return;
    }
    case TKind::Indexed: {
        fIndexes.resize(static_cast<size_t>(width));
        fQuantizer->MapRow(rgb, fIndexes.data(), width);
        if (fBits == 8) {
            std::memcpy(out, fIndexes.data(), static_cast<size_t>(width));
        } else if (fBits == 16) {
            for (int x = 0; x < width; ++x)
                StoreLE16(out + 2 * x,
                          static_cast<uint16_t>(fIndexes[static_cast<size_t>(x)] * 257));
        } else {
            // The row is zeroed first because bits are only ORed in.
            std::memset(out, 0, static_cast<size_t>(RowBytes()));
            const int mask = (1 << fBits) - 1;
            for (int x = 0; x < width; ++x) {
                // Samples are packed from the top bit down: with 4 bits, pixel 3 starts at bit 12
                // and fills the low nibble of byte 1.
                const int64_t bit = static_cast<int64_t>(x) * fBits;
                const int v = fIndexes[static_cast<size_t>(x)] & mask;
                // Samples never straddle a byte for 1, 2, 4 bits; others may.
                for (int b = 0; b < fBits; ++b) {
                    if (v & (1 << (fBits - 1 - b))) {
                        out[(bit + b) >> 3] |= static_cast<uint8_t>(0x80 >> ((bit + b) & 7));
                    }
                }
            }
        }
        return;
    }
    case TKind::Grey8:
    case TKind::Palette8:
        std::memcpy(out, src, static_cast<size_t>(width));
        return;
    case TKind::Grey16: {
        const auto* v = reinterpret_cast<const uint16_t*>(src);
        for (int x = 0; x < width; ++x)
            StoreLE16(out + 2 * x, v[x]);
        return;
    }
    case TKind::Rgb48: {
        const auto* v = reinterpret_cast<const TRGB48*>(src);
        for (int x = 0; x < width; ++x) {
            StoreLE16(out + 6 * x, v[x].r);
            StoreLE16(out + 6 * x + 2, v[x].g);
            StoreLE16(out + 6 * x + 4, v[x].b);
        }
        break;
    }
    case TKind::Rgb:
        if (fAlpha) {
            const uint8_t* a = fAlphaPlane->Row(y);
            for (int x = 0; x < width; ++x) {
                uint8_t* p = out + 4 * x;
                p[0] = rgb[x].r;
                p[1] = rgb[x].g;
                p[2] = rgb[x].b;
                // The alpha byte follows the colour bytes, which are copied unchanged.
                p[3] = a[x];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = out + 3 * x;
                p[0] = rgb[x].r;
                p[1] = rgb[x].g;
                p[2] = rgb[x].b;
            }
        }
        break;
    case TKind::Cmyk:
        // Ink amounts: the complements of the CMYK conversion's bytes.
        for (int x = 0; x < width; ++x) {
            const TCMYK c = RGB2CMYK(rgb[x]);
            uint8_t* p = out + 4 * x;
            p[0] = static_cast<uint8_t>(255 - c.c);
            p[1] = static_cast<uint8_t>(255 - c.m);
            p[2] = static_cast<uint8_t>(255 - c.y);
            p[3] = static_cast<uint8_t>(255 - c.k);
        }
        break;
    case TKind::CmykNative:
        for (int i = 0; i < 4 * width; ++i)
            out[i] = static_cast<uint8_t>(255 - src[i]);
        break;
    case TKind::Lab:
        for (int x = 0; x < width; ++x) {
            const TCIELab lab = RGB2CIELab(rgb[x]);
            uint8_t* p = out + 3 * x;
            p[0] = lab.l;
            // a and b are stored as their low bytes.
            p[1] = static_cast<uint8_t>(lab.a);
            p[2] = static_cast<uint8_t>(lab.b);
        }
        return;
    }
    if (fPredictor) ApplyPredictor(out);
}

} // namespace vellinor
