#pragma once
// WebP through libwebp: still pictures, lossy or lossless, with alpha, and
// the first frame of an animation on its canvas; EXIF, XMP and the ICC
// profile in their chunks, read and written through the demux and mux APIs.

#include <cstdint>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

// The WebP settings and facts (a group of the parameters record).
struct TWebpFields {
    int32_t WebpQuality = 90; // 0..100; for lossless files, the effort put into size
    bool WebpLossless = false;
    int32_t WebpMethod = 4; // 0 fastest .. 6 smallest
    bool WebpAnimated = false;
};

// Reads frame 0 at the stream's position into bitmap (ie24RGB, an alpha
// plane when the file has alpha) and params. Preview: parameters only.
void ReadWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIOProgressRec& progress);

// Writes bitmap with the WebP settings of params, with the photo's metadata.
void WriteWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                     TIOProgressRec& progress);

// "RIFF", a size, "WEBP".
bool IsWebpStream(TStream& stream);

void RegisterWebpCodec();

} // namespace vellinor
