#pragma once
// What a TIFF save stores and how: the picture made ready (black and white,
// quantized to a palette or grey levels, or colour), the parameters brought
// into agreement with it, the compression chosen, and each file row produced
// from the bitmap (samples in file order, the predictor applied).

#include "image/TIEBitmap.h"
#include "platform/Color.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vellinor {

class TIEQuantizer;
class TIOParamsVals;

class TTiffWriteLayout {
public:
    enum class TKind {
        Bilevel,
        Indexed,
        Grey8,
        Grey16,
        Palette8,
        Rgb,
        Cmyk,
        CmykNative,
        Lab,
        Rgb48
    };

    // Decides the layout for bitmap; adjusts params as a save does
    // (TiffCompression, TiffPhotometric, BitsPerSample, SamplesPerPixel).
    TTiffWriteLayout(TIEBitmap& bitmap, TIOParamsVals& params);
    ~TTiffWriteLayout();
    TTiffWriteLayout(const TTiffWriteLayout&) = delete;
    TTiffWriteLayout& operator=(const TTiffWriteLayout&) = delete;

    bool Valid() const { return fSource != nullptr && !fSource->IsVoid(); }
    TKind Kind() const { return fKind; }
    int Width() const { return fSource->Width(); }
    int Height() const { return fSource->Height(); }
    // Stored values.
    int Samples() const { return fSamples; }
    int Bits() const { return fBits; }
    int Photometric() const { return fPhotometric; }
    int Compression() const { return fCompression; }
    bool TwoDimensional() const { return fTwoDimensional; }
    bool Predictor() const { return fPredictor; }
    bool Alpha() const { return fAlpha; }
    bool Jpeg() const { return fCompression == 6 || fCompression == 7; }
    // 3 x 2^bits values for palette output, else empty.
    std::vector<uint16_t> ColorMap() const;
    // The picture the rows come from (for JPEG: the colour picture).
    TIEBitmap& Source() { return *fSource; }

    int64_t RowBytes() const { return (static_cast<int64_t>(Width()) * fSamples * fBits + 7) / 8; }
    // File row y into out (RowBytes() bytes).
    void Row(int y, uint8_t* out);

private:
    void PrepareSource(TIEBitmap& bitmap, TIOParamsVals& params);
    TIEBitmap& GreyOf(TIEBitmap& bitmap, int bits);
    void PrepareLayout(TIEBitmap& bitmap, TIOParamsVals& params);
    void ChooseIndexed(TIOParamsVals& params);
    void ChooseCompression(TIOParamsVals& params);
    void ApplyPredictor(uint8_t* row) const;

    TIEBitmap* fSource = nullptr;
    TIEBitmap fConverted;
    TIEBitmap fGrey; // the picture in grey levels, when they were asked for
    TIEBitmap* fAlphaPlane = nullptr;
    bool fTransparent = false; // the alpha plane has a pixel below 255
    TKind fKind = TKind::Rgb;
    int fSamples = 3;
    int fBits = 8;
    int fPhotometric = 2;
    int fCompression = 1;
    bool fTwoDimensional = false;
    bool fPredictor = false;
    bool fAlpha = false;
    bool fInvert = false;
    bool fTwoColourPalette = false; // bilevel data with its two colours in a ColorMap
    std::vector<TRGB> fPalette;
    std::unique_ptr<TIEQuantizer> fQuantizer;
    std::vector<uint8_t> fIndexes;
};

} // namespace vellinor
