// The alpha plane: an ie8g bitmap of the same size, 255 = opaque.

#include "image/TIEBitmap.h"

#include <algorithm>

namespace vellinor {

// Returns nullptr on a plane, so planes do not nest. The plane is created once and then reused. It
// takes this bitmap's size, MinFileSize and location (ieTBitmap becomes ieMemory), with every
// pixel set to 255.
TIEBitmap* TIEBitmap::AlphaPlane() {
    if (IsAlphaPlane) return nullptr;
    if (!fAlpha) {
        auto plane = std::make_unique<TIEBitmap>();
        plane->IsAlphaPlane = true;
        plane->MinFileSize = MinFileSize;
        plane->fLocation = fLocation == ieTBitmap ? ieMemory : fLocation;
        plane->Setup(Width(), Height(), ie8g);
        plane->FillAll(255);
        plane->Opaque = true;
        fAlpha = std::move(plane);
    }
    return fAlpha.get();
}

// Blending happens only for ie24RGB with a plane of the same size; otherwise the plane is simply
// freed. Each byte moves from the background toward the pixel by a/256: pixel 200, background 100
// and alpha 128 give 100 + (100 × 128 >> 8) = 150.
void TIEBitmap::DropAlphaPlane(bool blend, TColor backgroundColour) {
    if (IsAlphaPlane || !fAlpha) return;
    if (blend && PixelFormat() == ie24RGB && fAlpha->Width() == fWidth &&
        fAlpha->Height() == fHeight) {
        const TRGB bg = TColor2TRGB(backgroundColour);
        // The background is in the row's byte order, blue first, matching p as it walks three
        // bytes per pixel.
        const int b[3] = {bg.b, bg.g, bg.r};
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* alpha = fAlpha->Row(y);
            uint8_t* p = Row(y);
            for (int x = 0; x < fWidth; ++x) {
                const int a = alpha[x];
                for (int c = 0; c < 3; ++c, ++p) {
                    // Arithmetic shift: floor division by 256, also for p < b.
                    *p = static_cast<uint8_t>(b[c] + (((*p - b[c]) * a) >> 8));
                }
            }
        }
    }
    fAlpha.reset();
}

// Takes ownership without checking the plane's size, and nullptr just removes the current plane.
// The plane's own plane is freed so that nesting stays one level deep.
void TIEBitmap::AttachAlphaPlane(std::unique_ptr<TIEBitmap> plane) {
    if (IsAlphaPlane) return;
    fAlpha = std::move(plane);
    if (fAlpha) {
        fAlpha->IsAlphaPlane = true;
        fAlpha->fAlpha.reset();
    }
}

std::unique_ptr<TIEBitmap> TIEBitmap::DetachAlphaPlane() {
    std::unique_ptr<TIEBitmap> plane = std::move(fAlpha);
    // Cleared so that the detached bitmap can get a plane of its own.
    if (plane) plane->IsAlphaPlane = false;
    return plane;
}

// Reading alpha from a bitmap without a plane creates one, so the first answer is 255.
uint8_t TIEBitmap::GetAlpha(int x, int y) {
    if (IsAlphaPlane) return GetByte(x, y);
    return AlphaPlane()->GetByte(x, y);
}

void TIEBitmap::SetAlpha(int x, int y, uint8_t value) {
    if (IsAlphaPlane) {
        SetByte(x, y, value);
    } else {
        AlphaPlane()->SetByte(x, y, value);
    }
}

bool TIEBitmap::HasTransparentPixels() {
    if (IsAlphaPlane || !fAlpha) return false;
    for (int y = 0; y < fAlpha->Height(); ++y) {
        const uint8_t* row = fAlpha->Row(y);
        if (!std::all_of(row, row + fAlpha->Width(), [](uint8_t v) { return v == 255; }))
            return true;
    }
    return false;
}

// Tests this bitmap's own bytes, not its plane's. Row padding is skipped, and a bitmap with no
// rows comes out opaque.
void TIEBitmap::RecheckOpaque() {
    const int64_t bytes = PackedRowBytes();
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* p = Row(y);
        if (!std::all_of(p, p + bytes, [](uint8_t v) { return v == 255; })) {
            Opaque = false;
            return;
        }
    }
    Opaque = true;
}

} // namespace vellinor
