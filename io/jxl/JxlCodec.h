#pragma once
// JPEG XL through libjxl: still pictures and the first frame of an
// animation, 8 or 16 bits, with alpha; the picture's orientation, from the
// code stream's header, is reported as the file stores it, like JPEG's. EXIF
// and XMP travel in their boxes, the colour as an ICC profile. A JPEG saved
// as JPEG XL unchanged is recompressed losslessly, so that it can be given
// back byte for byte.

#include <cstdint>
#include <span>
#include <string>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

struct TJxlFields {
    double JxlDistance = 1.0; // 0 lossless .. 25; 1.0 is visually lossless
    int32_t JxlQuality = -1;  // 0..100 in place of the distance, as cjxl maps it; -1 unused
    int32_t JxlEffort = 7;    // 1 fastest .. 9 smallest
    bool JxlLossless = false;
    // The file holds the data to rebuild the JPEG it was made from.
    bool JxlJpegReconstruction = false;
};

// The distance cjxl gives a quality (100: 0, lossless).
double JxlDistanceFromQuality(int quality);

void ReadJxlStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                   TIOProgressRec& progress);

void WriteJxlStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress);

// A JPEG file recompressed losslessly into output, with the JPEG's
// metadata in boxes. "" on success, else why not.
std::string RecompressJpeg(std::span<const uint8_t> jpeg, TStream& output, int effort);

// The code stream's or the container's signature.
bool IsJxlStream(TStream& stream);

void RegisterJxlCodec();

} // namespace vellinor
