// Previews of the mark; see MarkPreview.h.

#include "vect/MarkPreview.h"

#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"
#include "view/UprightPicture.h"

#include <algorithm>
#include <exception>

namespace vellinor {

namespace {

// The JpegScale that reads a width x height JPEG at least box wide and high
// (1 full, 2 half, 3 quarter, 4 eighth).
uint8_t JpegScaleFor(int width, int height, int box) {
    // The smallest reading is tried first. For 6000x4000 and a box of 500: 6000>>3 = 750 and
    // 4000>>3 = 500, so the result is 4 (eighth). With a box of 600, n = 3 fails and n = 2 gives 3
    // (quarter).
    for (int n = 3; n > 0; --n)
        if ((width >> n) >= box && (height >> n) >= box) return static_cast<uint8_t>(n + 1);
    return 1;
}

} // namespace

bool ReducedCopy(TIEBitmap& picture, int maxWidth, int maxHeight, TIEBitmap& reduced) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return false;
    // The scale is capped at 1, so the copy is never enlarged. For 4000x3000 into 800x800, the
    // scale is 0.2 and the copy is 800x600, sampled by nearest pixel.
    const double scale =
        std::min({1.0, double(maxWidth) / picture.Width(), double(maxHeight) / picture.Height()});
    const int w = std::max(1, int(picture.Width() * scale));
    const int h = std::max(1, int(picture.Height() * scale));
    if (!reduced.Setup(w, h, ie24RGB)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reduced.SetRGB(x, y,
                           picture.GetRGB(std::min(picture.Width() - 1, int(x / scale)),
                                          std::min(picture.Height() - 1, int(y / scale))));
    return true;
}

std::string LoadPreviewPhoto(const std::string& path, int maxWidth, int maxHeight,
                             TPreviewPhoto& photo) {
    photo.Path = path;
    // The reader stays with the photo so that MarkTextFor can later fill the variables from the
    // file it read.
    photo.Io = std::make_unique<TIEImageIO>();
    TIEImageIO& io = *photo.Io;
    try {
        io.ReadFileParams(path);
        if (io.AbortFlag) return io.AbortReason.empty() ? "not a picture" : io.AbortReason;
        const TIOParamsVals& facts = io.Params();
        // These are the full-size facts read before the reduced load; they later size the mark and
        // fill its text.
        photo.Width = facts.Width;
        photo.Height = facts.Height;
        const uint8_t scale =
            JpegScaleFor(facts.Width, facts.Height, std::max(maxWidth, maxHeight));
        io.Params().JpegScale = scale;
        io.LoadFile(path);
        // Only an abort that left no picture fails; a partly read picture is still used.
        if (io.AbortFlag && io.IEBitmap()->IsVoid())
            return io.AbortReason.empty() ? "cannot read it" : io.AbortReason;
        // When TurnUpright returns 5 or more, the full size swaps its sides to match the turned
        // picture.
        if (TurnUpright(io) >= 5) std::swap(photo.Width, photo.Height);
        if (!ReducedCopy(*io.IEBitmap(), maxWidth, maxHeight, photo.Picture))
            return "the picture is empty";
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void StampPreview(REzoreZuDidu& preview, TStampSettings settings, int fullWidth, int fullHeight,
                  const std::optional<std::pair<double, double>>& markAt) {
    // Fixed pixels are shown at the reduced size.
    if (settings.Mark.SizeRule == TMarkSizeRule::FixedPixels) {
        // A fixed size becomes a share of the full photo's shorter side. The default of 60 on
        // 6000x4000 gives 1.5%, which keeps the same proportion on the reduced copy.
        const int side = std::max(1, std::min(fullWidth, fullHeight));
        const int pixels = settings.Mark.SizePixels > 0 ? settings.Mark.SizePixels
                           : settings.CopyrightInMargin ? 32
                                                        : 60;
        settings.Mark.SizeRule = TMarkSizeRule::Relative;
        settings.Mark.SizePercent = 100.0 * pixels / side;
    }
    // As the batch does it: a mark placed by hand is an object.
    if (markAt) settings.UseObjects = true;
    TStampFeedback quiet;
    // When nothing was stamped, the preview keeps the plain reduced picture.
    if (!StampCopyright(preview, settings, quiet)) return;
    if (markAt) PlaceMarkAt(preview, markAt->first, markAt->second);
    // Direct mode has already drawn into the pixels, so only object mode needs the merge.
    if (settings.UseObjects) MergeCopyright(preview, settings.AntialiasText);
}

void StampPreviewPhoto(TPreviewPhoto& photo, const TStampSettings& settings,
                       const std::optional<std::pair<double, double>>& markAt, TIEBitmap& out) {
    REzoreZuDidu preview;
    preview.CurrentBitmap().CopyFrom(photo.Picture);
    preview.Update();
    TStampSettings one = settings;
    // StampCopyright stamps nothing without a file at FilePath. The text is filled here from the
    // full size, not from the reduced copy.
    one.FilePath = photo.Path;
    one.CopyrightText = MarkTextFor(one, photo.Io.get(), photo.Width, photo.Height);
    StampPreview(preview, one, photo.Width, photo.Height, markAt);
    preview.CurrentBitmap().HandOver(out);
}

} // namespace vellinor
