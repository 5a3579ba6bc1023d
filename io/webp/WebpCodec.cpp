// The WebP codec's entry in the front end.

#include "io/webp/WebpCodec.h"

#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"

namespace vellinor {

namespace {

constexpr TIOFormatId iofWebP = 31;

} // namespace

// Builds the WebP entry and hands it to RegisterCodec. Each parameter field binds a name to a
// member of TWebpFields, with the same ranges that SetConfig in the writer clamps to: quality
// 0..100, method 0..6.
void RegisterWebpCodec() {
    TIECodec codec;
    codec.FormatId = iofWebP;
    codec.Description = "WebP";
    codec.Extensions = "WEBP";
    codec.SaveExtensions = {".webp"};
    codec.Probes = {{95, IsWebpStream}};
    codec.ParamFields = {
        IntegerField("WebpQuality", &TWebpFields::WebpQuality, 0, 100),
        BooleanField("WebpLossless", &TWebpFields::WebpLossless),
        IntegerField("WebpMethod", &TWebpFields::WebpMethod, 0, 6),
        ReadOnly(BooleanField("WebpAnimated", &TWebpFields::WebpAnimated)),
    };
    // The option controls edit those same named fields. Their last numbers, 90 and 4, are the same
    // as the initial values of WebpQuality and WebpMethod in TWebpFields.
    codec.OptionsControls = {
        OptionsNumber(pfQuality, "&Quality:", "WebpQuality", 0, 100, 90),
        OptionsCheck(pfLossless, "&Lossless", "WebpLossless"),
        OptionsNumber(pfEffort, "&Effort:", "WebpMethod", 0, 6, 4),
    };
    codec.CorpusFolders = {"webp"};
    codec.FuzzTarget = "fuzz_webp";
    // Of the read options only Preview is passed on; with it set, ReadWebpStream fills the
    // parameters and stops before any pixel is decoded.
    codec.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
        ReadWebpStream(stream, bitmap, params, options.Preview, progress);
    };
    codec.Write = WriteWebpStream;
    codec.KeepsOrientationTag = true;
    codec.WindowRank = 100;
    codec.ShortName = "WebP";
    codec.MimeTypes = {"image/webp"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
