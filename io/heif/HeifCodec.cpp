// The HEIC and AVIF codecs' entries in the front end: one reader for both
// (libheif tells the coding from the file), a writer each.

#include "io/heif/HeifCodec.h"

#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <string>
#include <vector>

namespace vellinor {

namespace {

// Two ids for two registrations that share one reader; the id is the only thing in a codec built
// by HeifCodec that tells the HEIC entry from the AVIF one apart from its writer.
constexpr TIOFormatId iofHEIC = 29;
constexpr TIOFormatId iofAVIF = 30;

// The MIME type libheif gives the file type box at the stream's position.
std::string FileTypeMime(TStream& stream) {
    // A file type box begins with a four-byte size, the four letters "ftyp" and a four-byte major
    // brand, so a head shorter than 12 bytes, or one whose first box is of another type, is
    // answered with an empty string before libheif is asked.
    const std::vector<uint8_t> head = ReadBlock(stream, std::min<int64_t>(BytesLeft(stream), 256));
    if (head.size() < 12 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return "";
    // libheif judges the brands in the head; a null answer becomes an empty string, which neither
    // probe's prefix test accepts.
    const char* mime = heif_get_file_mime_type(head.data(), static_cast<int>(head.size()));
    return mime != nullptr ? mime : "";
}

void ReadHeif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              TIEReadOptions& options) {
    // Adapts the front end's read call to ReadHeifStream; of the read options only the preview
    // flag is passed on.
    ReadHeifStream(stream, bitmap, params, options.Preview, progress);
}

// Builds what both entries share (reader, fuzz target); each caller supplies its own format id and
// writer.
TIECodec HeifCodec(TIOFormatId id, TIEWriteProc write) {
    TIECodec codec;
    codec.FormatId = id;
    codec.Read = ReadHeif;
    codec.Write = std::move(write);
    codec.FuzzTarget = "fuzz_heif";
    return codec;
}

} // namespace

bool IsHeicStream(TStream& stream) {
    const std::string mime = FileTypeMime(stream);
    // rfind with position 0 is a prefix test, so "image/heic", "image/heif" and their "-sequence"
    // forms are all accepted.
    return mime.rfind("image/hei", 0) == 0;
}

bool IsAvifStream(TStream& stream) {
    // The same prefix test, accepting any type that begins with "image/avif".
    return FileTypeMime(stream).rfind("image/avif", 0) == 0;
}

void RegisterHeifCodecs() {
    heif_init(nullptr); // loads the decoder and encoder plug-ins once

    TIECodec heic = HeifCodec(iofHEIC, WriteHeicStream);
    heic.Description = "High Efficiency Image File";
    heic.Extensions = "HEIC;HEIF;HIF";
    heic.SaveExtensions = {".heic", ".heif", ".hif"};
    // The probe looks only at the file type box, so a HEIC and an AVIF file are told apart by
    // their brands, not by their extension.
    heic.Probes = {{96, IsHeicStream}};
    // The facts group serves both formats; it is listed once.
    heic.ParamFields = {
        IntegerField("HeicQuality", &THeicFields::HeicQuality, 0, 100),
        ReadOnly(TextField("HeifColor", &THeifFacts::HeifColor)),
        ReadOnly(IntegerField("HeifBitDepth", &THeifFacts::HeifBitDepth)),
        ReadOnly(BooleanField("HeifThumbnail", &THeifFacts::HeifThumbnail)),
    };
    heic.OptionsCaption = "HEIC";
    // The dialog's default of 85 matches THeicFields' own default.
    heic.OptionsControls = {OptionsNumber(pfQuality, "&Quality:", "HeicQuality", 0, 100, 85)};
    heic.CorpusFolders = {"heic"};
    heic.WindowRank = 110;
    heic.SaveFilterCaption = "HEIC (*.heic)";
    heic.ShortName = "HEIC";
    heic.MimeTypes = {"image/heic", "image/heif", "image/heic-sequence", "image/heif-sequence"};
    RegisterCodec(std::move(heic));

    // Same reader as HEIC; only the writer differs, going through libavif rather than libheif.
    TIECodec avif = HeifCodec(iofAVIF, WriteAvifStream);
    avif.Description = "AV1 Image File";
    avif.Extensions = "AVIF";
    avif.SaveExtensions = {".avif"};
    avif.Probes = {{97, IsAvifStream}};
    // The choice fields admit only 8 or 10 bits and 420 or 444; the AVIF writer maps any depth
    // other than 10 to 8 and any chroma other than 444 to 4:2:0, and clamps quality and speed to
    // these ranges again.
    avif.ParamFields = {
        IntegerField("AvifQuality", &TAvifFields::AvifQuality, 0, 100),
        IntegerField("AvifSpeed", &TAvifFields::AvifSpeed, 0, 9),
        ChoiceField("AvifBitDepth", &TAvifFields::AvifBitDepth, {8, 10}),
        ChoiceField("AvifChroma", &TAvifFields::AvifChroma, {420, 444}),
    };
    avif.OptionsCaption = "AVIF";
    // The defaults of 80 and 6 match TAvifFields' own defaults.
    avif.OptionsControls = {
        OptionsNumber(pfQuality, "&Quality:", "AvifQuality", 0, 100, 80),
        OptionsNumber(pfEffort, "&Speed:", "AvifSpeed", 0, 9, 6),
        OptionsList(pfBitDepth, "&Bits:", "AvifBitDepth", {"8", "10"}, {8, 10}),
        OptionsList(pfChroma, "C&hroma:", "AvifChroma", {"4:2:0", "4:4:4"}, {420, 444}),
    };
    avif.CorpusFolders = {"avif"};
    avif.WindowRank = 120;
    avif.SaveFilterCaption = "AVIF (*.avif)";
    avif.ShortName = "AVIF";
    avif.MimeTypes = {"image/avif"};
    RegisterCodec(std::move(avif));
}

} // namespace vellinor
