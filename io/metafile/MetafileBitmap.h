#pragma once
// Device-independent bitmaps embedded in metafile records (a BITMAPINFO and
// the bits, which records store together or apart).

#include "platform/Color.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vellinor {

class TPlatformBitmap;

// The bitmap as 24-bit pixels; null when it cannot be read.
std::unique_ptr<TPlatformBitmap> DecodeMetafileDib(std::span<const uint8_t> info,
                                                   std::span<const uint8_t> bits);

// The mean colour of a bitmap (what a pattern brush of it is painted with).
TColor MeanColor(const TPlatformBitmap& bitmap);

} // namespace vellinor
