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
TCIELab RGB2CIELab(TRGB rgb);
TRGB CIELab2RGB(TCIELab lab);

} // namespace vellinor
