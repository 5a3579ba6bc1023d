// The icon and cursor readers' entries in the front end. Neither format is
// written here.

#include "io/ico/IconCodec.h"

#include "image/TIEMask.h"
#include "io/ImageCodec.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"

namespace vellinor {

namespace {

void LoadIcon(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              TIEReadOptions& options) {
    ReadIcon(stream, bitmap, params, false, options.AlphaMask, progress, options.Preview);
}

void LoadCursor(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
                TIEReadOptions& options) {
    ReadCursor(stream, bitmap, params, false, options.AlphaMask, progress, options.Preview);
}

} // namespace

void RegisterIconCodecs() {
    TIECodec icon;
    icon.FormatId = iofICO;
    icon.Read = LoadIcon;
    icon.Probe = ProbeIcon;
    RegisterCodec(std::move(icon));

    TIECodec cursor;
    cursor.FormatId = iofCUR;
    cursor.Read = LoadCursor;
    cursor.Probe = ProbeCursor;
    RegisterCodec(std::move(cursor));
}

} // namespace vellinor
