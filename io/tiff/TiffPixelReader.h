#pragma once
// The pixel data of one TIFF image: strips or tiles, contiguous or separate
// planes, each block decompressed row by row and converted into the bitmap.

#include "io/tiff/TiffBlockDecoder.h"

#include <cstdint>

namespace vellinor {

class TIEBitmap;
class TIEMask;
class TStream;
class TTiffRowConverter;
struct TIOProgressRec;
struct TTiffImageTags;

struct TTiffPixelJob {
    TStream* Stream = nullptr;
    int64_t Base = 0;
    const TTiffImageTags* Tags = nullptr;
    TTiffCoding Coding;
    TTiffRowConverter* Converter = nullptr;
    TIEBitmap* Bitmap = nullptr;
    TIEMask* Alpha = nullptr;
    // The tile to read as the whole image, or -1.
    int64_t SingleTile = -1;
};

// Reads every block into the bitmap (already set up at the image size).
// Missing blocks leave their rows as they are; a corrupt block raises the
// abort flag. Progress per row.
void ReadTiffPixels(const TTiffPixelJob& job, TIOProgressRec& progress);

} // namespace vellinor
