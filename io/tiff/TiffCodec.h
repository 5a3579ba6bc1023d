#pragma once
// TIFF: baseline and extended files, one or many pages, strips or tiles,
// contiguous or separate planes; uncompressed, CCITT (Modified Huffman, T.4,
// T.6), LZW, PackBits, deflate, LZMA, WebP and JPEG (new and old style);
// bilevel, palette, grey, RGB, CMYK, CIELab and YCbCr at 1 to 32 bits per
// sample, with alpha. Also the EXIF engine: an EXIF block is a small TIFF
// file that this reader parses and this writer produces.

#include <cstdint>
#include <memory>

namespace vellinor {

class TIEBitmap;
class TIEMask;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

struct TTiffReadOptions {
    // Refuses images above 400 pixels a side (EXIF thumbnails).
    bool ThumbnailMode = false;
    bool IgnoreAlpha = false;
    // Offsets count from the stream's position (else from 0).
    bool FromCurrentPosition = true;
    // Parameters only: the bitmap is untouched.
    bool ParamsOnly = false;
};

// Reads directory TiffFrameIndex (or its SubIFD TiffSubIndex) into bitmap
// and params. alphaMask receives the alpha samples when the image has them
// (created when null). Returns the number of directories in the file.
int ReadTiffStream(TIEBitmap& bitmap, TStream& stream, std::unique_ptr<TIEMask>& alphaMask,
                   TIOParamsVals& params, TIOProgressRec& progress,
                   const TTiffReadOptions& options = {});

// Writes bitmap as a new file at the stream's position, or, with append,
// inserts it as page TiffFrameIndex of the TIFF file the stream holds (which
// must be little-endian). A null bitmap writes the metadata tags only (EXIF
// blocks). Returns the number of directories in the file afterwards.
int WriteTiffStream(TStream& stream, bool append, TIEBitmap* bitmap, TIOProgressRec& progress,
                    TIOParamsVals& params);

// The content test (position restored by the caller).
bool IsTiffStream(TStream& stream);
// Camera raw files that are TIFF underneath (DNG, CFA or linear raw data, or
// TIFF/EP with a small preview as the first image).
bool IsRawTiffStream(TStream& stream);

// Registers the TIFF codec with the front end, installs the TIFF LZW coders
// as the default routines and the EXIF block routines into the JPEG codec
// (see io/BuiltInCodecs.cpp).
void RegisterTiffCodec();

} // namespace vellinor
