// The PNG codec's entry in the front end. A save hands the writer the
// bitmap's alpha plane as a mask.

#include "io/png/PngCodec.h"

#include "image/TIEBitmap.h"
#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"

#include <memory>

namespace vellinor {

namespace {

// Only the preview flag of the read options reaches ReadPngStream; every other option is left
// unused here.
void ReadPng(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
             TIEReadOptions& options) {
    ReadPngStream(stream, bitmap, params, options.Preview, progress);
}

void WritePng(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress) {
    // A mask is made only when the bitmap has an alpha plane, so a bitmap without one hands the
    // writer a null mask. The unique_ptr keeps the copied mask alive through WritePngStream and
    // frees it afterwards.
    std::unique_ptr<TIEMask> mask;
    if (bitmap.HasAlphaPlane()) {
        mask = std::make_unique<TIEMask>();
        bitmap.AlphaPlane()->CopyToMask(*mask);
    }
    WritePngStream(stream, bitmap, params, mask.get(), progress);
}

} // namespace

void RegisterPngCodec() {
    TIECodec codec;
    codec.FormatId = iofPNG;
    codec.Description = "Portable Network Graphics";
    codec.Extensions = "PNG";
    codec.OptionsPage = ppgPng;
    codec.SaveExtensions = {".png"};
    // The probe needs more than 8 bytes left before it looks for the signature, so a stream no
    // longer than the signature itself is never claimed.
    codec.Probes = {
        {90, [](TStream& stream) { return BytesLeft(stream) > 8 && IsPngStream(stream); }}};
    // The filter is limited to 0..3 and the compression level to 0..9 by these fields; the text
    // keys and values are two lists that the reader fills pair by pair.
    codec.ParamFields = {
        VL_BOOL(PngInterlaced),       VL_COLOR(PngBackground), VL_INT(PngFilter, 0, 3),
        VL_INT(PngCompression, 0, 9), VL_STRINGS(PngTextKeys), VL_STRINGS(PngTextValues),
    };
    codec.CorpusFolders = {"png"};
    codec.FuzzTarget = "fuzz_png";
    codec.Read = ReadPng;
    codec.Write = WritePng;
    codec.WindowRank = 50;
    codec.SaveFilterCaption = "PNG";
    codec.ShortName = "PNG";
    codec.MimeTypes = {"image/png"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
