#pragma once
// Turns decompressed TIFF rows (samples interleaved, as stored) into bitmap
// rows by photometric interpretation and sample layout: bilevel, palette,
// grey (with alpha), RGB (with associated or unassociated alpha), CMYK,
// CIELab and YCbCr (subsampled data units included), at 1 to 32 bits per
// sample, into ie24RGB or, natively, ie1g, ie8p, ie8g, ie16g, ieCMYK,
// ieRGB48.

#include "image/PixelFormat.h"
#include "platform/Color.h"

#include <cstdint>
#include <vector>

namespace vellinor {

class TIEBitmap;
class TIEMask;

struct TTiffPixelLayout {
    int Width = 0;
    int Height = 0;
    int Samples = 1;
    int Bits = 1;
    int SampleFormat = 1; // 1 unsigned, 2 signed, 3 floating point
    int Photometric = 2;  // as stored
    int Compression = 1;  // as stored
    bool BigEndian = false;
    bool LookAtMolli = false; // 16-bit grey holds 12 bits (v >> 4)
    std::vector<int> ExtraSamples;
    int SubsamplingH = 1; // YCbCr data units of SubsamplingH x SubsamplingV pixels
    int SubsamplingV = 1;
    std::vector<TRGB> Palette; // 2^Bits entries for palette images
    bool IgnoreAlpha = false;
    bool NativeFormat = false;
};

class TTiffRowConverter {
public:
    explicit TTiffRowConverter(const TTiffPixelLayout& layout);

    // False when this layout has no conversion (the rows stay as they are).
    bool Supported() const { return fKind != TKind::None; }
    // The bitmap format the rows are converted into.
    TIEPixelFormat TargetFormat() const { return fTarget; }
    // Whether the layout carries an alpha sample (a mask is then filled).
    bool HasAlpha() const { return fAlphaSample >= 0; }
    // Image rows one data row covers (YCbCr units: SubsamplingV).
    int RowsPerDataRow() const { return fRowsPerDataRow; }
    // Bits of a data row of `pixels` pixels, without padding, and its bytes.
    int64_t DataRowBits(int64_t pixels) const;
    int64_t DataRowBytes(int64_t pixels) const;

    // Converts the data row that begins at image row y (into y .. y +
    // RowsPerDataRow() - 1, as far as the image goes).
    void Convert(const uint8_t* data, int y, TIEBitmap& bitmap, TIEMask* alpha);

private:
    enum class TKind { None, Bilevel, Palette, Grey, Rgb, Cmyk, Lab, YCbCr };

    const uint8_t* SamplesTo8(const uint8_t* data);
    const uint16_t* SamplesTo16(const uint8_t* data);
    void ConvertYCbCr(const uint8_t* data, int y, TIEBitmap& bitmap);
    void Unpremultiply(uint8_t* rgb, int alpha, int channels) const;

    TTiffPixelLayout fLayout;
    TKind fKind = TKind::None;
    TIEPixelFormat fTarget = ie24RGB;
    bool fInvertBilevel = false;
    int fAlphaSample = -1;
    bool fAssociatedAlpha = false;
    int fRowsPerDataRow = 1;
    std::vector<uint8_t> fSamples8;
    std::vector<uint16_t> fSamples16;
    std::vector<uint32_t> fRaw;
};

} // namespace vellinor
