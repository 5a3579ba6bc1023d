// The rows-only stamp. The view holds a picture of the photo's full size
// whose memory is reserved but, outside the decoded rows, never touched: the
// mark is laid out on it exactly as on the whole photo, the merge changes only
// the rows it can reach, and those are the rows decoded. Anything off this
// course (direct mode, a frame, a sideways photo, a merge that left its
// rows, a source libjpeg warned about) hands the file back to the whole-picture
// stamp before the output is committed.

#include "vect/StampKeepingBlocks.h"

#include "image/ApplyOrientation.h"
#include "image/TIEBitmap.h"
#include "io/FormatDetection.h"
#include "io/ReplacingFile.h"
#include "io/TIEImageIO.h"
#include "io/TIOParamsFields.h"
#include "io/jpeg/JpegBlockStream.h"
#include "vect/BatchStamp.h"
#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"
#include "view/PhotoSafeSave.h"
#include "view/UprightPicture.h"

#include <cstring>

namespace vellinor {

namespace {

// Rows of one picture into another, both 24-bit and as wide.
void CopyRows(const TIEBitmap& from, int fromTop, TIEBitmap& to, int toTop, int rows) {
    const size_t bytes = 3 * static_cast<size_t>(from.Width());
    for (int y = 0; y < rows; ++y)
        std::memcpy(to.Row(toTop + y), from.Row(fromTop + y), bytes);
}

// Stored rows [top, bottom) as rows of the upright picture (Orientation 1 to
// 4 keep rows as rows; 3 and 4 turn them upside down).
int UprightTop(int orientation, int height, int top, int bottom) {
    return orientation >= 3 ? height - bottom : top;
}

} // namespace

TBlocksKeptOutcome StampKeepingBlocks(const TBatchFile& file, const TBatchSettings& options) {
    TBlocksKeptOutcome outcome;
    if (options.Reencode || options.Settings.AddFrame || !options.Settings.UseObjects ||
        SavedFormatOf(file.Output) != iofJPEG)
        return outcome;
    if (DetectFileFormat(file.Input, false) != iofJPEG) return outcome;
    // JPEG settings the user gave are weighed against the source's by the
    // whole-picture save, which encodes anew when they differ.
    TPhotoSaveOptions asked;
    for (const auto& [field, value] : options.Params)
        asked.NoteSetting(field);
    if (asked.JpegLayoutChosen()) return outcome;

    REzoreZuDidu view;
    TIEImageIO& io = *view.AttachedIO();
    io.ReadFileParamsByFormat(file.Input, iofJPEG);
    if (io.AbortFlag || !io.Warning.empty()) return outcome;
    for (const auto& [field, value] : options.Params)
        SetParamByName(io.Params(), field, value);
    const int orientation = io.Params().ExifOrientation >= 2 && io.Params().ExifOrientation <= 8
                                ? io.Params().ExifOrientation
                                : 1;
    // A reader asked to turn the picture itself takes the whole-picture way.
    if (!io.Params().JpegKeepBlocks || io.Params().JpegAutoOrient || orientation > 4)
        return outcome;

    TReplacingFile out(file.Output);
    TJpegBlockStream stream;
    if (!stream.Open(file.Input, out.Stream())) return outcome;
    const int width = stream.Width(), height = stream.Height();
    // In plain memory, whose pages stay untouched until written (a platform
    // bitmap clears all of them).
    TIEBitmap& picture = *io.IEBitmap();
    picture.Relocate(ieMemory);
    if (!picture.Setup(width, height, ie24RGB)) return outcome;
    view.Update();

    TStampSettings settings = options.Settings;
    settings.FilePath = file.Input;
    TQuietStampFeedback quiet;
    if (!StampCopyright(view, settings, quiet)) {
        outcome.Taken = true;
        outcome.Text = quiet.Reason.empty() ? "cannot stamp it" : quiet.Reason;
        return outcome;
    }
    if (file.MarkAt) PlaceMarkAt(view, file.MarkAt->first, file.MarkAt->second);
    int reachTop = 0, reachBottom = 0;
    if (!view.MergeReachRows(settings.AntialiasText, reachTop, reachBottom)) return outcome;
    int top = orientation >= 3 ? height - reachBottom : reachTop;
    int bottom = orientation >= 3 ? height - reachTop : reachBottom;
    TIEBitmap original;
    if (!stream.DecodeRows(top, bottom, original)) return outcome;
    const int rows = bottom - top;
    {
        TIEBitmap upright;
        upright.CopyFrom(original);
        if (orientation != 1) ApplyOrientation(upright, orientation);
        CopyRows(upright, 0, picture, UprightTop(orientation, height, top, bottom), rows);
    }
    MergeCopyright(view, settings.AntialiasText);
    if (!view.LastMergeStayedInReach()) return outcome;
    TIEBitmap stamped;
    if (!stamped.Setup(width, rows, ie24RGB)) return outcome;
    CopyRows(picture, UprightTop(orientation, height, top, bottom), stamped, 0, rows);
    if (orientation != 1) ApplyOrientation(stamped, InverseOrientation(orientation));
    if (!stream.Patch(original, stamped, top) || !stream.Finish() || stream.SourceWarned())
        return outcome;

    outcome.Taken = true;
    if (!RefreshThumbnailInPlace(stream, out.Stream()) || !out.Commit()) {
        outcome.Text = "cannot write " + file.Output;
        return outcome;
    }
    outcome.Written = true;
    outcome.Text = BlocksKeptWay(stream, true);
    for (const std::string& warning : quiet.Warnings)
        outcome.Text += ", " + warning;
    return outcome;
}

} // namespace vellinor
