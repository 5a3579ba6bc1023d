#pragma once
// Fixed colour-space formulas between RGB, ieCMYK, ieCIELab and JFIF YCbCr.

#include "image/PixelFormat.h"
#include "platform/Color.h"

namespace vellinor {

TCMYK RGB2CMYK(TRGB rgb);
TRGB CMYK2RGB(TCMYK cmyk);
// Full-range YCbCr as the JPEG File Interchange Format defines it; cb and cr
// are signed (the stored value less 128). Rounded to the nearest level.
TRGB JfifYCbCr2RGB(double luma, double cb, double cr);

// std::lround clamped to 0 ... 255 (NaN gives 0), without the library call:
// v - trunc(v) is exact, so the halves round up exactly as lround does.
inline uint8_t RoundToByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    const int whole = static_cast<int>(v);
    return static_cast<uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}
TCIELab RGB2CIELab(TRGB rgb);
TRGB CIELab2RGB(TCIELab lab);

} // namespace vellinor
