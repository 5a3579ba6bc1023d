// The GIF codec's entry in the front end, and the default LZW routines.

#include "io/gif/GifCodec.h"

#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/LzwRoutines.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/gif/GifLzw.h"
#include "platform/Stream.h"

namespace vellinor {

namespace {

// frameCount is local and is not used after the call.
void ReadGif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
             TIEReadOptions& options) {
    // A parameters-only read makes no mask.
    int frameCount = 0;
    ReadGifStream(stream, bitmap, frameCount, params, progress, options.Preview, options.AlphaMask,
                  options.Preview);
}

// More than 13 bytes are required, the size of the GIF header plus the logical screen descriptor;
// only the three signature bytes are compared.
bool IsGif(TStream& stream) {
    uint8_t signature[3] = {};
    return BytesLeft(stream) > 13 && stream.ReadExact(signature, 3) && signature[0] == 'G' &&
           signature[1] == 'I' && signature[2] == 'F';
}

} // namespace

// Fills the process-wide default slots, which serve any parameters record whose own routines are
// left at their defaults.
void InstallGifLzwCoders() {
    DefaultGifLzwDecompressor = GifLzwDecompress;
    DefaultGifLzwCompressor = GifLzwCompress;
}

void RegisterGifCodec() {
    // Run before registering, so that a read through this codec already finds the default LZW
    // routines in place.
    InstallGifLzwCoders();
    TIECodec codec;
    codec.FormatId = iofGIF;
    codec.Description = "CompuServe Bitmap";
    codec.Extensions = "GIF";
    codec.OptionsPage = ppgGif;
    codec.SaveExtensions = {".gif"};
    codec.Probes = {{20, IsGif}};
    // The 0 to 65535 limits match GIF's 16-bit fields, and disposal's 0 to 7 matches its 3-bit
    // field.
    codec.ParamFields = {
        VL_TEXT(GifVersion),
        VL_INT(GifFrameIndex),
        VL_INT(GifXPos, 0, 65535),
        VL_INT(GifYPos, 0, 65535),
        VL_INT(GifDelayTime, 0, 65535),
        VL_BOOL(GifTransparent),
        VL_COLOR(GifTransparentColor),
        VL_BOOL(GifInterlaced),
        VL_COLOR(GifBackground),
        VL_INT(GifScreenWidth, 0, 65535),
        VL_INT(GifScreenHeight, 0, 65535),
        VL_INT(GifAspect),
        VL_INT(GifDisposal, 0, 7),
        VL_STRINGS(GifComments),
        VL_ROUTINE(GifLzwDecompressor),
        VL_ROUTINE(GifLzwCompressor),
    };
    codec.CorpusFolders = {"gif"};
    codec.FuzzTarget = "fuzz_gif";
    codec.Read = ReadGif;
    codec.Write = WriteGifStream;
    codec.WindowRank = 10;
    codec.SaveFilterCaption = "GIF Image (*.gif)";
    codec.ShortName = "GIF";
    codec.MimeTypes = {"image/gif"};
    // The codec record is moved into the registry, so the local copy is not used afterwards.
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
