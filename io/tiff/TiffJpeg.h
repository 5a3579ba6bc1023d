#pragma once
// JPEG inside TIFF, through the JPEG codec. Reading: compression 7, each
// strip or tile an abbreviated datastream read after the JPEGTables tables;
// compression 6 (old style), one interchange-format JPEG for the image or one
// per strip. Writing: the whole picture as one JPEG strip, or (old style, for
// EXIF thumbnails) a whole JPEG whose scan is the strip.

#include <cstdint>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
class TStream;
class TTiffOutput;
class TTiffTagSet;
struct TIOProgressRec;
struct TTiffImageTags;

// A private group of the parameters record: the EXIF thumbnail's writer asks
// for the old-style layout its directory needs. Saves asking for compression 6
// otherwise get new-style JPEG, as other readers warn about every old-style
// file.
struct TTiffJpegLayout {
    bool OldStyle = false;
};

struct TTiffJpegSource {
    TStream* Stream = nullptr;
    int64_t Base = 0;
    const TTiffImageTags* Tags = nullptr;
    // Set up at the image size, ie24RGB (old style without strip byte
    // counts: set up by the reader, at the size of the JPEG).
    TIEBitmap* Bitmap = nullptr;
};

// Compression 7. A damaged block leaves its rows as they are; only when no
// block gives a row is the abort flag raised.
void ReadTiffJpeg(const TTiffJpegSource& source, TIOProgressRec& progress);
// Compression 6 (and JPEG data named by JPEGInterchangeFormat).
void ReadTiffOldJpeg(const TTiffJpegSource& source, TIOProgressRec& progress);

// The JpegColorSpace value that a TIFF Photometric implies for JPEG data, or -1.
int JpegColorSpaceOfPhotometric(int photometric);
// The Photometric, samples per pixel of a JpegColorSpace value.
int PhotometricOfJpegColorSpace(int colorSpace);
int SamplesOfJpegColorSpace(int colorSpace);

// Encodes bitmap with TiffJpegQuality and TiffJpegColorSpace and writes it as
// the image's single strip, with the strip tags (and, old style, the
// JPEGInterchangeFormat tags). False when the encoder or the output failed.
bool WriteTiffJpegStrip(TTiffOutput& out, TIEBitmap& bitmap, const TIOParamsVals& params,
                        bool oldStyle, TTiffTagSet& tags);

} // namespace vellinor
