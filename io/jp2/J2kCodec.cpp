// The JPEG 2000 codecs' entries in the front end: the JP2 file format and the
// raw code stream share the reader and differ in what the writer produces.

#include "io/jp2/J2kCodec.h"

#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/jp2/YCbCrTables.h"

namespace vellinor {

namespace {

void ReadJ2k(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
             TIEReadOptions& options) {
    ReadJ2kStream(stream, bitmap, params, options.Preview, progress);
}

TIECodec J2kCodec(TIOFormatId id, int formatIndex) {
    TIECodec codec;
    codec.FormatId = id;
    codec.Read = ReadJ2k;
    codec.Write = [formatIndex](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                TIOProgressRec& progress) {
        WriteJ2kStream(stream, bitmap, params, formatIndex, progress);
    };
    codec.OptionsPage = ppgJpeg2000;
    codec.FuzzTarget = "fuzz_jp2";
    codec.WriterTakesOnly24Or1 = true;
    return codec;
}

} // namespace

void RegisterJ2kCodecs() {
    YCbCrTables(); // computed at start-up, before any reader needs them
    TIECodec file = J2kCodec(iofJP2, j2kJp2File);
    file.Description = "JPEG2000";
    file.Extensions = "JP2";
    file.SaveExtensions = {".jp2"};
    file.Probes = {{160, IsJp2Stream}};
    // One group serves both formats; it is listed once.
    file.ParamFields = {VL_REAL(J2000Rate, 0.0, 1.0), VL_INT(J2000ColorSpace, 0, 2),
                        VL_INT(J2000ProgressionOrder, 0, 1)};
    file.CorpusFolders = {"jp2"};
    file.WindowRank = 70;
    file.SaveFilterCaption = "JP2";
    file.ShortName = "JPEG 2000";
    file.MimeTypes = {"image/jp2", "image/jpx"};
    RegisterCodec(std::move(file));

    TIECodec codeStream = J2kCodec(iofJ2K, j2kCodeStream);
    codeStream.Description = "JPEG2000 Code Stream";
    codeStream.Extensions = "J2K;JPC;J2C";
    codeStream.SaveExtensions = {".j2k", ".jpc", ".j2c"};
    codeStream.Probes = {{170, IsJ2kStream}};
    codeStream.CorpusFolders = {"j2k"};
    codeStream.WindowRank = 71;
    codeStream.MimeTypes = {"image/x-jp2-codestream"};
    // Its files are listed; the JP2 row saves JPEG 2000.
    codeStream.InSaveDialog = false;
    RegisterCodec(std::move(codeStream));
}

} // namespace vellinor
