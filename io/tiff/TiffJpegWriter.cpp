// Writing a TIFF image as one JPEG strip through the JPEG codec's writer.

#include "image/TIEBitmap.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/JpegCodec.h"
#include "io/tiff/TiffJpeg.h"
#include "io/tiff/TiffOutput.h"
#include "io/tiff/TiffTagSet.h"
#include "io/tiff/TiffTags.h"
#include "platform/Stream.h"

#include <algorithm>

namespace vellinor {

using namespace tiff;

// Reverses JpegColorSpaceOfPhotometric, except that 1 gives BlackIsZero and any unknown value
// gives RGB.
int PhotometricOfJpegColorSpace(int colorSpace) {
    switch (colorSpace) {
    case 1:
        return tpBlackIsZero;
    case 2:
        return tpYCbCr;
    case 3:
        return tpSeparated;
    default:
        return tpRgb;
    }
}

// Matches the photometric above: 1 sample for grey (1), 4 for separated (3), and 3 otherwise.
int SamplesOfJpegColorSpace(int colorSpace) {
    switch (colorSpace) {
    case 1:
        return 1;
    case 3:
        return 4;
    default:
        return 3;
    }
}

bool WriteTiffJpegStrip(TTiffOutput& out, TIEBitmap& bitmap, const TIOParamsVals& params,
                        bool oldStyle, TTiffTagSet& tags) {
    // A fresh record: the JPEG defaults, with the TIFF page's quality and
    // colour space (YCbCrK has no TIFF photometric; it is written as RGB).
    TIOParamsVals jpeg;
    jpeg.JpegQuality = std::clamp(params.TiffJpegQuality, 0, 100);
    // Only the low 7 bits choose the colour space, and values above 3 become 0 (RGB). For example,
    // 0x84 gives 4 and then 0.
    int colorSpace = params.TiffJpegColorSpace & 0x7F;
    if (colorSpace > 3) colorSpace = 0;
    jpeg.JpegColorSpace = static_cast<uint8_t>(colorSpace);
    jpeg.SetResolutionX(params.ResolutionX());
    jpeg.SetResolutionY(params.ResolutionY());
    TMemoryStream encoded;
    bool failed = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &failed;
    try {
        WriteJpegStream(encoded, bitmap, jpeg, progress);
    } catch (const EIEJpegException&) {
        // An encoder exception is handled the same as a raised abort flag.
        failed = true;
    }
    const std::vector<uint8_t>& data = encoded.Data();
    // Output shorter than 4 bytes also counts as failure, and then no tags are set.
    if (failed || data.size() < 4) return false;

    // Classic TIFF offsets are 32 bits. The position before the write is where the JPEG's SOI
    // lands.
    const auto start = static_cast<uint32_t>(out.Position());
    if (!out.Write(data)) return false;
    uint32_t stripStart = start;
    auto stripBytes = static_cast<uint32_t>(data.size());
    if (oldStyle) {
        // The strip is the scan: from the start-of-scan marker on.
        size_t scan = 0;
        // Looks for the first FF DA. If there is none, scan stays 0 and the strip is the whole
        // JPEG.
        for (size_t i = 0; i + 1 < data.size(); ++i) {
            if (data[i] == 0xFF && data[i + 1] == 0xDA) {
                scan = i;
                break;
            }
        }
        stripStart = start + static_cast<uint32_t>(scan);
        stripBytes = static_cast<uint32_t>(data.size() - scan);
        // The interchange-format tags still cover the whole JPEG from its SOI, so the tables
        // before the scan stay reachable.
        tags.Long(tgJpegInterchangeFormat, start);
        tags.Long(tgJpegInterchangeFormatLength, static_cast<uint32_t>(data.size()));
        tags.Short(tgJpegProc, 1);
    }
    tags.Long(tgStripOffsets, stripStart);
    tags.Long(tgStripByteCounts, stripBytes);
    // There is one strip, so RowsPerStrip equals the height.
    tags.Long(tgRowsPerStrip, static_cast<uint32_t>(bitmap.Height()));
    const int photometric = PhotometricOfJpegColorSpace(colorSpace);
    const int samples = SamplesOfJpegColorSpace(colorSpace);
    tags.Long(tgImageWidth, static_cast<uint32_t>(bitmap.Width()));
    tags.Long(tgImageLength, static_cast<uint32_t>(bitmap.Height()));
    tags.Shorts(tgBitsPerSample, std::vector<uint16_t>(static_cast<size_t>(samples), 8));
    tags.Short(tgSamplesPerPixel, static_cast<uint16_t>(samples));
    tags.Short(tgCompression, oldStyle ? tcOldJpeg : tcJpeg);
    tags.Short(tgPhotometric, static_cast<uint16_t>(photometric));
    // The JPEG writer samples chroma 2 x 2 unless told otherwise.
    if (photometric == tpYCbCr) tags.Shorts(tgYCbCrSubSampling, {2, 2});
    // Success also needs the output to report no failure after all the writes.
    return !out.Failed();
}

} // namespace vellinor
