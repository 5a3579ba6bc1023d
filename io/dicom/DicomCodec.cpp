// The DICOM reader's entry in the front end; DICOM is not written here.

#include "io/dicom/DicomCodec.h"

#include "io/IOGuards.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "platform/Stream.h"

#include <cstring>

namespace vellinor {

// Looks 128 bytes past the current position, and restores the position whether or not "DICM" is
// found.
bool ProbeDicom(TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t magic[4] = {};
    const bool found = stream.Seek(start + 128, TSeekOrigin::soBeginning) == start + 128 &&
                       stream.ReadExact(magic, 4) && std::memcmp(magic, "DICM", 4) == 0;
    stream.Seek(start, TSeekOrigin::soBeginning);
    return found;
}

void RegisterDicomCodec() {
    TIECodec codec;
    codec.FormatId = iofDICOM;
    codec.Description = "DICOM Bitmap";
    codec.Extensions = "DCM;DIC;DICOM";
    codec.Probes = {{100, ProbeDicom}};
    // The only parameter field shown is the number of tags read, as text.
    codec.ParamFields = {ReadOnlyField(
        "DicomTags", [](const TIOParamsVals& p) { return std::to_string(p.DicomTags.size()); })};
    codec.CorpusFolders = {"dcm"};
    codec.FuzzTarget = "fuzz_dicom";
    // Only the preview flag of the options reaches the reader; no write function is set.
    codec.Read = [](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, TIEReadOptions& options) {
        ReadDicom(stream, params, bitmap, options.Preview, progress);
    };
    codec.WindowRank = 90;
    codec.MimeTypes = {"application/dicom"};
    RegisterCodec(std::move(codec));
}

} // namespace vellinor
