// The JPEG XL codec's entry in the front end.

#include "io/jxl/JxlCodec.h"

#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"

namespace vellinor {

namespace {

// The format number used only within this codec entry.
constexpr TIOFormatId iofJXL = 32;

} // namespace

void RegisterJxlCodec() {
    TIECodec codec;
    codec.FormatId = iofJXL;
    codec.Description = "JPEG XL";
    codec.Extensions = "JXL";
    codec.SaveExtensions = {".jxl"};
    codec.Probes = {{98, IsJxlStream}};
    // Distance runs from 0 to 25 and quality from -1 (unused) to 100. Effort runs from 1 to 9.
    // JxlJpegReconstruction is read-only because the reader sets it when it meets a jbrd box.
    codec.ParamFields = {
        RealField("JxlDistance", &TJxlFields::JxlDistance, 0.0, 25.0),
        IntegerField("JxlQuality", &TJxlFields::JxlQuality, -1, 100),
        IntegerField("JxlEffort", &TJxlFields::JxlEffort, 1, 9),
        BooleanField("JxlLossless", &TJxlFields::JxlLossless),
        ReadOnly(BooleanField("JxlJpegReconstruction", &TJxlFields::JxlJpegReconstruction)),
    };
    // Quality 90 is distance 1.0, the visually lossless default.
    codec.OptionsControls = {
        OptionsCheck(pfLossless, "&Lossless", "JxlLossless", {pfQuality}),
        OptionsNumber(pfQuality, "&Quality:", "JxlQuality", 0, 100, 90),
        OptionsNumber(pfEffort, "&Effort:", "JxlEffort", 1, 9, 7),
    };
    codec.CorpusFolders = {"jxl"};
    codec.FuzzTarget = "fuzz_jxl";
    codec.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
        // Of the read options, only Preview reaches the reader.
        ReadJxlStream(stream, bitmap, params, options.Preview, progress);
    };
    codec.Write = WriteJxlStream;
    // JPEG data can be transcoded. Only JxlEffort is passed, so distance, quality and lossless
    // play no part in the recompression.
    codec.TranscodesFrom = iofJPEG;
    codec.Transcode = [](std::span<const uint8_t> jpeg, TStream& output,
                         const TIOParamsVals& params) {
        return RecompressJpeg(jpeg, output, params.Group<TJxlFields>().JxlEffort);
    };
    // The reader keeps the pixels in stored orientation and reports the header's orientation, so
    // the tag is kept.
    codec.KeepsOrientationTag = true;
    codec.OrientationDefinesPicture = true;
    codec.WindowRank = 130;
    codec.ShortName = "JPEG XL";
    codec.MimeTypes = {"image/jxl"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
