// Choosing the directory entry of an icon or cursor and reading its image.

#include "image/TIEMask.h"
#include "io/IOGuards.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/bmp/BmpCodec.h"
#include "io/ico/IconCodec.h"
#include "io/ico/IconDirectory.h"
#include "io/ico/IconImage.h"
#include "io/png/PngCodec.h"
#include "platform/Stream.h"

#include <algorithm>

namespace vellinor {

namespace {

// The depth an icon entry declares: its bit count, else what its colour
// count implies, else 24.
int DeclaredIconDepth(const TIconEntry& entry) {
    // Word2 is the bit-count field of an icon entry. With Word2 0 and ColorCount 16 the depth is
    // 4; with both 0 it is 24.
    if (entry.Word2 != 0) return entry.Word2;
    const int implied = DepthOfColorCount(entry.ColorCount);
    return implied != 0 ? implied : 24;
}

void RecordIconSizes(const TIconDirectory& directory, TIOParamsVals& params) {
    // Only as many entries as IcoSizes has room for are recorded. Entries with a 0 side are
    // skipped and leave their slots as they were.
    const size_t n = std::min<size_t>(directory.Entries.size(), params.IcoSizes.size());
    for (size_t i = 0; i < n; ++i) {
        const TIconEntry& entry = directory.Entries[i];
        if (entry.Width == 0 || entry.Height == 0) continue;
        params.IcoSizes[i] = {entry.Width, entry.Height};
        params.IcoBitCounts[i] = DeclaredIconDepth(entry);
    }
}

// Entry `index` among those with a width and height; the last entry when
// none qualifies.
const TIconEntry& ChooseIconEntry(const TIconDirectory& directory, int index) {
    // Unsized entries are not counted: with widths 16, 0 and 32, index 1 picks the 32-pixel entry.
    // The directory must not be empty because of back(); ReadIcon's index check ensures at least
    // one entry.
    int sized = 0;
    for (const TIconEntry& entry : directory.Entries) {
        if (entry.Width == 0 || entry.Height == 0) continue;
        if (sized++ == index) return entry;
    }
    return directory.Entries.back();
}

void ReadEntryImage(TStream& stream, int64_t start, const TIconImageRequest& request,
                    TIEBitmap& bitmap, TIOParamsVals& params, std::unique_ptr<TIEMask>& mask,
                    TIOProgressRec& progress) {
    // ImageOffset counts from the directory's start, the stream position the caller began at,
    // which need not be 0. A seek that lands anywhere else aborts.
    if (stream.Seek(start + request.Entry.ImageOffset, TSeekOrigin::soBeginning) !=
        start + request.Entry.ImageOffset) {
        progress.Abort();
        return;
    }
    ReadIconImage(stream, bitmap, params, request, mask, progress);
}

} // namespace

bool ProbeIcon(TStream& stream) {
    return ProbeIconKind(stream, TIconKind::Icon);
}

bool ProbeCursor(TStream& stream) {
    return ProbeIconKind(stream, TIconKind::Cursor);
}

void ReadIcon(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool skipMask,
              std::unique_ptr<TIEMask>& mask, TIOProgressRec& progress, bool preview) {
    // Remembered so that the signature sniff can be undone and image offsets resolved against it.
    const int64_t start = stream.Position();
    uint8_t signature[2] = {};
    const bool bitmapFile =
        stream.ReadExact(signature, 2) && signature[0] == 'B' && signature[1] == 'M';
    stream.Seek(start, TSeekOrigin::soBeginning);
    if (bitmapFile) {
        // Named ".ico" but a plain bitmap.
        ReadBmpStream(stream, bitmap, BytesLeft(stream), params, progress, preview, false, mask,
                      skipMask);
        return;
    }
    if (IsPngStream(stream)) {
        // Named ".ico" but a PNG file, as many web sites' favicons are.
        ReadPngStream(stream, bitmap, params, preview, progress);
        return;
    }
    TIconDirectory directory;
    if (!ReadIconDirectory(stream, directory)) {
        progress.Abort();
        return;
    }
    const int count = static_cast<int>(directory.Entries.size());
    // An out-of-range index returns without an abort and without touching params. The check counts
    // all entries, while ChooseIconEntry counts only sized ones and otherwise falls back to the
    // last entry.
    if (params.IcoFrameIndex < 0 || params.IcoFrameIndex >= count) return;
    // The sizes are recorded before the image is read, so they stay set even if reading it fails.
    RecordIconSizes(directory, params);

    TIconImageRequest request;
    request.Kind = TIconKind::Icon;
    request.Entry = ChooseIconEntry(directory, params.IcoFrameIndex);
    request.Background = params.IcoBackground;
    request.SkipMask = skipMask;
    request.Preview = preview;
    ReadEntryImage(stream, start, request, bitmap, params, mask, progress);
}

void ReadCursor(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool skipMask,
                std::unique_ptr<TIEMask>& mask, TIOProgressRec& progress, bool preview) {
    // Cursors get no BMP or PNG sniff; the directory must start at this position.
    const int64_t start = stream.Position();
    TIconDirectory directory;
    if (!ReadIconDirectory(stream, directory)) {
        progress.Abort();
        return;
    }
    const int count = static_cast<int>(directory.Entries.size());
    if (params.CurFrameIndex < 0 || params.CurFrameIndex >= count) return;

    TIconImageRequest request;
    request.Kind = TIconKind::Cursor;
    // Unlike an icon index, the cursor index counts every entry, sized or not.
    request.Entry = directory.Entries[params.CurFrameIndex];
    request.Background = params.CurBackground;
    request.SkipMask = skipMask;
    request.Preview = preview;
    // Cursor entries use the planes and bit-count words for the hot spot, which is why BitCount
    // ignores Word2 for cursors.
    params.CurHotSpotX = request.Entry.Word1;
    params.CurHotSpotY = request.Entry.Word2;
    ReadEntryImage(stream, start, request, bitmap, params, mask, progress);
}

} // namespace vellinor
