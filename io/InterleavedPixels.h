#pragma once
// Pictures that libraries hand over as interleaved samples (grey, grey +
// alpha, RGB, RGBA; 8 or 16 bits in machine order) moved into a bitmap, and
// back out for encoders. Samples of 9 to 16 significant bits become 16 bits
// (native format) or 8 bits, both rounded, never cut to a byte.

#include "image/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellinor {

class TIEBitmap;
struct TIOProgressRec;

struct TInterleavedPicture {
    const uint8_t* Data = nullptr;
    size_t Stride = 0; // bytes from one row to the next
    int Width = 0;
    int Height = 0;
    int Channels = 3;        // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int SignificantBits = 8; // 8: bytes; 9..16: 16-bit words holding 0 .. 2^bits - 1
};

// The bitmap format such a picture is stored in: ie8g / ie24RGB, or with
// more than 8 bits and keepDepth, ie16g / ieRGB48.
TIEPixelFormat PixelFormatFor(int channels, int significantBits, bool keepDepth);

// Fills bitmap, already set up with PixelFormatFor's format at the picture's
// size, and its alpha plane when the picture has alpha (stored in 8 bits).
// False, with the abort flag raised, when the alpha plane cannot be had.
bool StoreInterleaved(const TInterleavedPicture& picture, TIEBitmap& bitmap,
                      TIOProgressRec& progress);

// The bitmap as interleaved samples for an encoder: RGB or RGBA (alpha from
// the alpha plane, when withAlpha), grey or grey + alpha when grey, in 8
// bits, or in 16 bits scaled to significantBits (9..16). Rows are packed.
struct TEncoderPixels {
    std::vector<uint8_t> Bytes8;
    std::vector<uint16_t> Words;
    int Width = 0;
    int Channels = 3;
    int SignificantBits = 8;
    size_t Stride() const; // in bytes
    const uint8_t* Data() const;
};
TEncoderPixels PixelsForEncoder(TIEBitmap& bitmap, bool grey, bool withAlpha, int significantBits);

} // namespace vellinor
