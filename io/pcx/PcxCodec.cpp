// The PCX codec's entry in the front end.

#include "io/pcx/PcxCodec.h"

#include "io/FormatDetection.h"
#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "platform/Stream.h"

namespace vellinor {

namespace {

bool HasPcxText(TStream& stream) {
    // More than four bytes must remain, and LeadingTextIs checks the first four against PCX.
    return BytesLeft(stream) > 4 && LeadingTextIs(stream, 4, "PCX");
}

// Manufacturer byte 10 and a known version.
bool HasPcxManufacturer(TStream& stream) {
    uint8_t head[2] = {};
    // More than 128 bytes must remain. ReadExact consumes the two bytes it checks.
    return BytesLeft(stream) > 128 && stream.ReadExact(head, 2) && head[0] == 10 && head[1] <= 5;
}

} // namespace

void RegisterPcxCodec() {
    TIECodec codec;
    codec.FormatId = iofPCX;
    codec.Description = "PaintBrush";
    codec.Extensions = "PCX";
    codec.OptionsPage = ppgPcx;
    codec.SaveExtensions = {".pcx"};
    // Three probes, each with its own rank: a PCX2 stream header, the text check and the
    // manufacturer check.
    codec.Probes = {StreamHeaderProbe(30, "PCX2"), {40, HasPcxText}, {60, HasPcxManufacturer}};
    codec.ParamFields = {VL_CHOICE(PcxVersion, 0, 2, 3, 4, 5), VL_INT(PcxCompression, 0, 1)};
    codec.CorpusFolders = {"pcx"};
    codec.FuzzTarget = "fuzz_pcx";
    // The front end passes the bytes left in the stream as the data size.
    codec.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
        ReadPcxStream(stream, bitmap, params, options.Preview, progress, options.StreamSize);
    };
    codec.Write = WritePcxStream;
    // Alpha is dropped whatever the parameters are.
    codec.WriterDropsAlpha = [](const TIOParamsVals&) { return true; };
    codec.WriterTakesOnly24Or1 = true;
    // The same magic that the first probe looks for.
    codec.StreamHeaderMagic = "PCX2";
    codec.WindowRank = 40;
    codec.SaveFilterCaption = "PCX";
    codec.ShortName = "PCX";
    codec.MimeTypes = {"image/x-pcx", "image/vnd.zbrush.pcx"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
