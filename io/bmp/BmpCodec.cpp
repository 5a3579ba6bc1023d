// The BMP codec's entry in the front end.

#include "io/bmp/BmpCodec.h"

#include "image/TIEMask.h"
#include "io/FormatDetection.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

namespace vellinor {

namespace {

void ReadBmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
             TIEReadOptions& options) {
    // A load passes no data size and keeps alpha only when asked; a
    // parameters-only read passes the stream's size.
    const int64_t dataSize = options.Preview ? options.StreamSize : 0;
    const bool ignoreAlpha = options.Preview || !params.BmpKeepAlpha;
    ReadBmpStream(stream, bitmap, dataSize, params, progress, options.Preview, false,
                  options.AlphaMask, ignoreAlpha);
}

void WriteBmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress) {
    WriteBmpStream(stream, bitmap, params, params.BmpKeepAlpha, progress);
}

// Alpha goes into 32-bit pixels of a Windows or OS/2 2.x header, when kept.
bool BmpDropsAlpha(const TIOParamsVals& params) {
    const bool indexed =
        params.BitsPerSample == 1 || params.BitsPerSample == 4 || params.SamplesPerPixel == 1;
    return !params.BmpKeepAlpha || indexed || params.BmpVersion == 2;
}

bool IsBmp(TStream& stream) {
    uint8_t signature[2] = {};
    return BytesLeft(stream) > 14 && stream.ReadExact(signature, 2) && signature[0] == 'B' &&
           signature[1] == 'M';
}

} // namespace

void RegisterBmpCodec() {
    TIECodec codec;
    codec.FormatId = iofBMP;
    codec.Description = "Windows Bitmap";
    codec.Extensions = "BMP;DIB;RLE";
    codec.OptionsPage = ppgBmp;
    codec.SaveExtensions = {".bmp", ".dib", ".rle"};
    codec.Probes = {{50, IsBmp}};
    codec.ParamFields = {VL_INT(BmpVersion, 0, 3), VL_INT(BmpCompression, 0, 1),
                         VL_BOOL(BmpKeepAlpha)};
    codec.CorpusFolders = {"bmp"};
    codec.FuzzTarget = "fuzz_bmp";
    codec.Read = ReadBmp;
    codec.Write = WriteBmp;
    codec.WriterDropsAlpha = BmpDropsAlpha;
    codec.WindowRank = 30;
    codec.SaveFilterCaption = "Bitmaps (*.bmp)";
    codec.ShortName = "BMP";
    codec.MimeTypes = {"image/bmp", "image/x-bmp", "image/x-ms-bmp"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
