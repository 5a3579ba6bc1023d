#pragma once
// Our bitmaps shown in Qt widgets: a small picture (a preview, a thumbnail)
// copied into a QImage.

#include <QImage>

namespace vellinor {

class TIEBitmap;

// Any pixel format, as RGB; a null image for an empty bitmap.
QImage QImageOf(TIEBitmap& bitmap);

} // namespace vellinor
