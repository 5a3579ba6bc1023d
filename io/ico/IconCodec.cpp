// The icon and cursor readers' entries in the front end. Neither format is
// written here.

#include "io/ico/IconCodec.h"

#include "image/TIEMask.h"
#include "io/ImageCodec.h"
#include "io/ParamFieldKinds.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"

namespace vellinor {

namespace {

// Adapts the front end's read call to ReadIcon, passing the alpha mask and preview flag from the
// options and a fixed false.
void LoadIcon(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
              TIEReadOptions& options) {
    ReadIcon(stream, bitmap, params, false, options.AlphaMask, progress, options.Preview);
}

// The same adapter for cursors.
void LoadCursor(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIOProgressRec& progress,
                TIEReadOptions& options) {
    ReadCursor(stream, bitmap, params, false, options.AlphaMask, progress, options.Preview);
}

} // namespace

void RegisterIconCodecs() {
    TIECodec icon;
    icon.FormatId = iofICO;
    icon.Description = "Windows Icon";
    icon.Extensions = "ICO";
    // No icon writer is built: saving as .ico fails without creating a file.
    icon.SaveExtensions = {".ico"};
    // The icon's probe runs under its own priority, separate from the cursor's.
    icon.Probes = {{110, ProbeIcon}};
    icon.ParamFields = {
        VL_INT(IcoFrameIndex),
        ReadOnlyField("IcoSizes",
                      [](const TIOParamsVals& p) {
                          // Joins the sizes with commas, for example 16x16 and 32x32 give
                          // "16x16,32x32"; with no sizes it returns an empty string.
                          std::string out;
                          for (const auto& s : p.IcoSizes)
                              out += (out.empty() ? "" : ",") + std::to_string(s.Width) + "x" +
                                     std::to_string(s.Height);
                          return out;
                      }),
        VL_NUMBERS(IcoBitCounts),
        VL_COLOR(IcoBackground),
    };
    icon.CorpusFolders = {"ico"};
    icon.FuzzTarget = "fuzz_ico";
    // Only Read is set; no Write is given.
    icon.Read = LoadIcon;
    icon.WindowRank = 80;
    icon.MimeTypes = {"image/vnd.microsoft.icon", "image/x-icon"};
    RegisterCodec(std::move(icon));

    TIECodec cursor;
    cursor.FormatId = iofCUR;
    cursor.Description = "Windows Cursor";
    cursor.Extensions = "CUR";
    // Unlike the icon, the cursor lists no save extensions, so it offers no save target.
    cursor.Probes = {{120, ProbeCursor}};
    cursor.ParamFields = {VL_INT(CurFrameIndex), VL_INT(CurHotSpotX), VL_INT(CurHotSpotY),
                          VL_COLOR(CurBackground)};
    cursor.CorpusFolders = {"cur"};
    cursor.FuzzTarget = "fuzz_cur";
    cursor.Read = LoadCursor;
    cursor.WindowRank = 81;
    // The cursor registers under a single MIME type, while the icon lists two.
    cursor.MimeTypes = {"image/x-win-bitmap"};
    RegisterCodec(std::move(cursor));
}

} // namespace vellinor
