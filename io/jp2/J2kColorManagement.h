#pragma once
// JPEG 2000 colour that needs colour management, turned into sRGB as JPEG
// 2000 viewers show it. A picture whose colour box holds an ICC profile (RGB
// or grey) goes through that profile with the profile's own rendering
// intent. CIELab samples, mapped to L*, a* and b* by the box's ranges and
// offsets (or the defaults), go through a D50 Lab profile, perceptually.
// lcms2 does the colour work.

#include "io/jp2/J2kHeader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vellinor {

class TIEBitmap;

// The picture (ie24RGB) from the profile's colours to sRGB, in place; false
// when the profile cannot be used (not RGB or grey, damaged), and the
// picture is then unchanged.
bool ApplyJ2kIccProfile(TIEBitmap& bitmap, std::span<const uint8_t> profile);

// Rows of CIELab samples to sRGB.
class TJ2kLabToRgb {
public:
    // precision: the bits of the L, a and b components.
    TJ2kLabToRgb(const TJ2kLabRange& range, const uint32_t (&precision)[3]);
    ~TJ2kLabToRgb();
    TJ2kLabToRgb(const TJ2kLabToRgb&) = delete;
    TJ2kLabToRgb& operator=(const TJ2kLabToRgb&) = delete;

    bool Ready() const { return fTransform != nullptr; }
    // Unsigned samples of count pixels (l, a, b) into blue, green, red bytes:
    // the top byte of sRGB's 16 bits, as every sample becomes 8 bits.
    void Convert(const uint32_t* l, const uint32_t* a, const uint32_t* b, int count, uint8_t* bgr);

private:
    void* fTransform = nullptr;
    double fMin[3] = {}, fScale[3] = {};
    // A row's L*a*b* values and 16-bit colours, kept from row to row.
    std::vector<double> fLab;
    std::vector<uint16_t> fRgb;
};

} // namespace vellinor
