#pragma once
// The one step of the pixel conversions that needs a colour quantizer: an
// ie24RGB picture reduced to a palette and one index per pixel (ConvertTo
// ie8p). The conversion itself lives with the quantizers in proc/
// (proc/ColorQuantizing.cpp); image/ declares only what it calls, so it
// depends on no header of a higher layer.

#include "platform/Color.h"

#include <span>

namespace vellinor {

class TIEBitmap;

// Builds a palette of at most `colors` entries for rgb (ie24RGB) into
// palette[0 ...] and writes each pixel's index into the same row and column
// of indices (ie8p, rgb's size).
void QuantizeToPalette(TIEBitmap& rgb, std::span<TRGB> palette, int colors, TIEBitmap& indices);

} // namespace vellinor
