#pragma once
// The mark shown before it is stamped: on a reduced, upright copy of a photo,
// as the window's mark dialog and the batch dialog preview it. A JPEG is read
// at the smallest DCT scale that still fills the preview, so a folder of
// large photos previews quickly.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "view/Stamping.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vellinor {

class REzoreZuDidu;

// A photo file read for previewing.
struct TPreviewPhoto {
    std::string Path;
    TIEBitmap Picture;              // upright, at most the box asked for
    int Width = 0, Height = 0;      // the photo's own upright size
    std::unique_ptr<TIEImageIO> Io; // its parameters (the mark's variables)
};

// Reads path, turns it upright and reduces it to fit maxWidth x maxHeight;
// the reason when it cannot be read, else "".
std::string LoadPreviewPhoto(const std::string& path, int maxWidth, int maxHeight,
                             TPreviewPhoto& photo);

// A copy of picture reduced to fit maxWidth x maxHeight (never enlarged).
bool ReducedCopy(TIEBitmap& picture, int maxWidth, int maxHeight, TIEBitmap& reduced);

// Stamps the mark of settings on preview's picture, a reduced copy of a
// picture of fullWidth x fullHeight; settings.CopyrightText holds the text
// with its variables filled. markAt: where the user placed the mark by hand.
void StampPreview(REzoreZuDidu& preview, TStampSettings settings, int fullWidth, int fullHeight,
                  const std::optional<std::pair<double, double>>& markAt = std::nullopt);

// The mark of settings on a preview photo (its variables filled from it).
void StampPreviewPhoto(TPreviewPhoto& photo, const TStampSettings& settings,
                       const std::optional<std::pair<double, double>>& markAt, TIEBitmap& out);

} // namespace vellinor
