#pragma once
// HEIF (HEIC, HEVC-coded) and AVIF (AV1-coded), read through libheif, one
// container library for both; HEIC is written by libheif, AVIF by libavif. The primary picture is
// read whole (grids assembled, the alpha image attached) with its transformative properties (clap,
// irot, imir) applied, since they define the picture; an EXIF orientation inside such a file is
// then not applied again. EXIF, XMP and the ICC profile travel in their items and boxes.

#include <cstdint>
#include <string>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

// What a read found that no common field holds.
struct THeifFacts {
    std::string HeifColor;      // "ICC profile", "nclx 1/13/6 full range", or ""
    int32_t HeifBitDepth = 8;   // of the luma samples
    bool HeifThumbnail = false; // the file has a thumbnail (a save makes a new one)
};

struct THeicFields {
    int32_t HeicQuality = 85; // 0..100
};

struct TAvifFields {
    int32_t AvifQuality = 80; // 0..100
    int32_t AvifSpeed = 6;    // 0 slowest, smallest .. 9 fastest
    int32_t AvifBitDepth = 8; // 8 or 10
    int32_t AvifChroma = 420; // 420 or 444
};

// Reads the primary picture at the stream's position (either coding) into
// bitmap (ie24RGB, or ieRGB48 for more than 8 bits with NativeFormat; an
// alpha plane when the picture has alpha) and params. Preview: parameters only.
void ReadHeifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIOProgressRec& progress);

// Writes bitmap as HEIC (through libheif) with its settings and the photo's
// metadata, and a thumbnail when the source had one.
void WriteHeicStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress);

// Writes bitmap as AVIF (through libavif) with its settings and the photo's
// metadata.
void WriteAvifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress);

// The brands of the file type box: HEVC-coded HEIF, or AVIF.
bool IsHeicStream(TStream& stream);
bool IsAvifStream(TStream& stream);

void RegisterHeifCodecs();

} // namespace vellinor
