// The JPEG codec's entry in the front end: a save first brings the marker
// list up to date; loads and probes find the start-of-image within 150 bytes.

#include "io/jpeg/JpegCodec.h"

#include "io/FormatDetection.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/jpeg/JpegSavePreparation.h"
#include "io/jpeg/JpegStreamScan.h"

namespace vellinor {

namespace {

// Passes the front end's read call on to ReadJpegStream. A preview becomes a parameters-only read,
// which fills params and leaves the bitmap untouched. NativeFormat is taken from params.
void ReadJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              TIEReadOptions& options) {
    TJpegReadOptions jpeg;
    jpeg.NativeFormat = params.NativeFormat;
    jpeg.ParamsOnly = options.Preview;
    ReadJpegStream(stream, bitmap, params, progress, jpeg);
}

// WriteJpegStream writes the segments held in params' marker list, so that list is prepared first.
void WriteJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
               TIOProgressRec& progress) {
    PrepareJpegMarkers(params);
    WriteJpegStream(stream, bitmap, params, progress);
}

// Used as a probe below. It is true whenever FindJpegStart finds a start-of-image, so it also
// accepts datastreams that carry no "JFIF" string.
bool IsJpeg(TStream& stream) {
    return FindJpegStart(stream) >= 0;
}

} // namespace

void RegisterJpegCodec() {
    TIECodec codec;
    codec.FormatId = iofJPEG;
    codec.Description = "JPEG Bitmap";
    codec.Extensions = "JPG;JPEG;JPE;JIF";
    codec.OptionsPage = ppgJpeg;
    codec.SaveExtensions = {".jpg", ".jpeg", ".jpe", ".jif"};
    codec.Probes = {StreamHeaderProbe(10, "JFIF"), {150, IsJpeg}};
    // JpegScale 0 to 4 matches ScaleDenominator in the reader: 0 picks a size from the requested
    // Width and Height, 2, 3 and 4 give a half, a quarter and an eighth, and other values give
    // full size. JpegScaleUsed, JpegWarnings and JpegLastMessage are given no range because the
    // reader fills them.
    codec.ParamFields = {
        VL_INT(JpegQuality, 0, 100),
        VL_INT(JpegColorSpace, 0, 4),
        VL_INT(JpegChromaSubsampling, 0, 2),
        VL_INT(JpegDctMethod, 0, 2),
        VL_BOOL(JpegOptimalHuffman),
        VL_INT(JpegSmoothing, 0, 100),
        VL_BOOL(JpegProgressive),
        VL_INT(JpegRestartInterval, 0, 65535),
        VL_INT(JpegScale, 0, 4),
        VL_INT(JpegScaleUsed),
        VL_INT(JpegWarnings),
        VL_INT(JpegLastMessage),
        VL_BOOL(JpegThumbnailOnly),
        VL_BOOL(JpegAutoOrient),
        VL_BOOL(JpegKeepBlocks),
    };
    codec.CorpusFolders = {"jpeg"};
    codec.FuzzTarget = "fuzz_jpeg";
    codec.Read = ReadJpeg;
    codec.Write = WriteJpeg;
    // JPEG stores no alpha, so the writer drops it whatever the parameters say.
    codec.WriterDropsAlpha = [](const TIOParamsVals&) { return true; };
    codec.WriterTakesOnly24Or1 = true;
    codec.StreamHeaderMagic = "JFIF";
    codec.KeepsOrientationTag = true;
    codec.WindowRank = 20;
    codec.SaveFilterCaption = "JPEG Image File (*.jpg)";
    codec.ShortName = "JPEG";
    codec.MimeTypes = {"image/jpeg"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
