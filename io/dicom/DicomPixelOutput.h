#pragma once
// A decoded DICOM frame into the bitmap: grey through the value mapping (or,
// for native data of up to 8 bits, shifted to 8 bits) and inverted for
// MONOCHROME1; PALETTE COLOR through its red, green and blue tables; colour
// as blue-green-red bytes, from YCbCr when the frame holds that.

#include <cstdint>

namespace vellinor {

class TIEBitmap;
struct TDicomContext;
struct TDicomFrame;
struct TIOProgressRec;

enum class TDicomGreyRule {
    // Values of up to 8 bits shifted left by 8 - bits stored (1-bit data
    // stays black and white).
    Shifted,
    // The value mapping to 8 bits (up to 8 stored bits) or 16 bits.
    Mapped,
};

// Sets up bitmap and fills it. False (abort flag raised) when the sample
// count is neither 1 nor 3 or the bitmap cannot be allocated.
bool StoreDicomFrame(const TDicomFrame& frame, const TDicomContext& context, TDicomGreyRule rule,
                     TIEBitmap& bitmap, TIOProgressRec& progress);

// Complements every sample when the photometric interpretation is MONOCHROME1.
void InvertMonochrome1(const TDicomContext& context, TIEBitmap& bitmap);

} // namespace vellinor
