// The DCX codec's entry in the front end.

#include "io/pcx/DcxCodec.h"

#include "io/ImageCodec.h"

namespace vellinor {

// Builds the DCX entry and moves it into RegisterCodec.
void RegisterDcxCodec() {
    TIECodec codec;
    codec.FormatId = iofDCX;
    codec.Description = "Multipage PCX";
    codec.Extensions = "DCX";
    codec.SaveExtensions = {".dcx"};
    codec.Probes = {{190, IsDcxStream}};
    codec.CorpusFolders = {"dcx"};
    codec.FuzzTarget = "fuzz_dcx";
    // Adapts the front end's read call. Only the preview flag is taken from options, not the
    // stream size that the PCX reader receives.
    codec.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
        ReadDcxStream(stream, bitmap, params, options.Preview, progress);
    };
    // The writer is used as it is.
    codec.Write = WriteDcxStream;
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
