/*
 * Turns a bitmap upright by an orientation value from 2 to 8. Reorient builds a new bitmap,
 * keeping the size or swapping width and height, and fills each destination pixel by copying the
 * source pixel that SourceOf maps it to. ApplyOrientation runs this on the picture and separately
 * on its detached alpha plane, then hands the turned pixels back into the same bitmap object.
 */
#include "image/ApplyOrientation.h"

#include "image/TIEBitmap.h"

#include <cstring>

namespace vellinor {

namespace {

struct TSourcePoint {
    int X, Y;
};

// The source pixel of destination pixel (x, y); w, h: the source's size.
TSourcePoint SourceOf(int orientation, int x, int y, int w, int h) {
    // Worked case: orientation 6 with a 4×3 source (w=4, h=3) gives a 3×4 destination. Destination
    // (0,0) reads source (0,2), so the bottom-left pixel ends up top-left, which is a clockwise
    // quarter turn.
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, h - 1 - x};
    case 7:
        return {w - 1 - y, h - 1 - x};
    case 8:
        return {w - 1 - y, x};
    default:
        return {x, y};
    }
}

bool Reorient(TIEBitmap& source, TIEBitmap& dest, int orientation) {
    const int w = source.Width(), h = source.Height();
    // Only 5 to 8 transpose, so only they swap width and height.
    const bool swaps = orientation >= 5;
    const int dw = swaps ? h : w, dh = swaps ? w : h;
    const TIEPixelFormat format = source.PixelFormat();
    dest.IsAlphaPlane = source.IsAlphaPlane;
    // When Setup fails, nothing has been copied, and the caller keeps the original.
    if (!dest.Setup(dw, dh, format)) return false;
    // The palette is copied so that the copied indices keep their colours.
    if (format == ie8p) dest.SetPalette(source.Palette());
    // Eight 1-bit pixels share a byte, so these go through per-bit access rather than the byte
    // copy below.
    if (format == ie1g) {
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const TSourcePoint p = SourceOf(orientation, x, y, w, h);
                dest.SetBit(x, y, source.GetBit(p.X, p.Y));
            }
        return true;
    }
    // Whole bytes per pixel, used for every format other than ie1g.
    const size_t bytes = static_cast<size_t>(source.BitsPerPixel() / 8);
    for (int y = 0; y < dh; ++y) {
        uint8_t* out = dest.Row(y);
        for (int x = 0; x < dw; ++x, out += bytes) {
            const TSourcePoint p = SourceOf(orientation, x, y, w, h);
            std::memcpy(out, source.Row(p.Y) + bytes * static_cast<size_t>(p.X), bytes);
        }
    }
    return true;
}

} // namespace

void ApplyOrientation(TIEBitmap& bitmap, int orientation) {
    if (orientation < 2 || orientation > 8 || bitmap.IsVoid()) return;
    // The alpha plane is taken off first so that the main turn handles colour alone. If that turn
    // fails, the plane is put back unchanged.
    std::unique_ptr<TIEBitmap> alpha = bitmap.DetachAlphaPlane();
    TIEBitmap turned;
    if (!Reorient(bitmap, turned, orientation)) {
        bitmap.AttachAlphaPlane(std::move(alpha));
        return;
    }
    turned.Opaque = bitmap.Opaque;
    // HandOver moves the turned pixels into the caller's bitmap, which keeps its identity.
    turned.HandOver(bitmap);
    if (alpha) {
        TIEBitmap turnedAlpha;
        if (Reorient(*alpha, turnedAlpha, orientation)) {
            auto plane = std::make_unique<TIEBitmap>();
            turnedAlpha.HandOver(*plane);
            // The Opaque flag is read from the detached plane, because the turned plane is a new
            // object.
            plane->Opaque = alpha->Opaque;
            bitmap.AttachAlphaPlane(std::move(plane));
        }
    }
}

} // namespace vellinor
