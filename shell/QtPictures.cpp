// Bitmaps into QImages; see QtPictures.h.

#include "shell/QtPictures.h"

#include "image/TIEBitmap.h"

namespace vellinor {

// Copies each pixel through GetRGB, so every format comes out as opaque RGB32. Any alpha is not
// carried over.
QImage QImageOf(TIEBitmap& bitmap) {
    if (bitmap.IsVoid()) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TRGB c = bitmap.GetRGB(x, y);
            line[x] = qRgb(c.r, c.g, c.b);
        }
    }
    return image;
}

} // namespace vellinor
