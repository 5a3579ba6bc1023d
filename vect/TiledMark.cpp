// Tiles of the mark: the grid, and the blend of a patch into a bitmap.

#include "vect/TiledMark.h"

#include "platform/PlatformBitmap.h"
#include "vect/TIECanvas.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

// Each step is the mark's size plus the spacing, and at least 1 so the tiling loops always
// advance. With markWidth 100, spacing 20 and patchPad 5, StepX is 120 and OriginX is 10 - 5 - 60
// = -55.
TTileGrid CoverWithTiles(int markWidth, int markHeight, int patchPad, int spacing) {
    TTileGrid g;
    g.StepX = std::max(1, markWidth + spacing);
    g.StepY = std::max(1, markHeight + spacing);
    // Row 0 starts half a step in, so that the staggered rows meet the edges.
    g.OriginX = spacing / 2 - patchPad - g.StepX / 2;
    // Subtracting patchPad moves the patch up so that the point patchPad in from its top-left
    // corner lands spacing / 2 below the canvas top.
    g.OriginY = spacing / 2 - patchPad;
    return g;
}

namespace {

// Adding 127 rounds ground * through / 255 to the nearest integer. The sum can pass 255, so it is
// capped. For example, premultiplied 100, through 128 and ground 200 give 100 + 25727 / 255 = 200.
inline uint8_t Blend(uint8_t premultiplied, uint8_t through, uint8_t ground) {
    const unsigned v = premultiplied + (unsigned{ground} * through + 127) / 255;
    return static_cast<uint8_t>(std::min(v, 255u));
}

// One tile at (tx, ty) in bitmap pixels, the patch scaled by zoom, inside clip.
void BlendOne(const TMarkPatch& patch, double zoom, int tx, int ty, const TRect& clip,
              TPlatformBitmap& target) {
    // This is 3 or 4 bytes per pixel; BlendTiles admits only 24- and 32-bit targets. Only the
    // first three bytes of a pixel are written, so a 32-bit target's fourth byte keeps its value.
    const int bytes = target.BitCount() / 8;
    // Rounding up covers the partial pixel at a tile's edge when the scaled size is fractional.
    const int w = static_cast<int>(std::ceil(patch.Width * zoom));
    const int h = static_cast<int>(std::ceil(patch.Height * zoom));
    // The tile is intersected with the clip. When they do not overlap, x0 >= x1 or y0 >= y1 and
    // the loops below do nothing.
    const int x0 = std::max(tx, clip.Left), x1 = std::min(tx + w, clip.Right);
    const int y0 = std::max(ty, clip.Top), y1 = std::min(ty + h, clip.Bottom);
    const bool oneToOne = zoom == 1.0;
    for (int y = y0; y < y1; ++y) {
        // Truncation picks the nearest patch row at or above the point. The min is needed because
        // ceil can make h larger than Height * zoom: with Height 10 and zoom 1.5, h is 15 and row
        // 14 maps to 9.33, which becomes 9.
        const int py = oneToOne ? y - ty : std::min(patch.Height - 1, int((y - ty) / zoom));
        const size_t rowStart = size_t(py) * size_t(patch.Width) * 3;
        uint8_t* out = target.ScanLine(y);
        for (int x = x0; x < x1; ++x) {
            const int px = oneToOne ? x - tx : std::min(patch.Width - 1, int((x - tx) / zoom));
            const size_t at = rowStart + size_t(px) * 3;
            uint8_t* o = out + size_t(x) * bytes;
            for (int c = 0; c < 3; ++c)
                o[c] = Blend(patch.Premultiplied[at + c], patch.Through[at + c], o[c]);
        }
    }
}

} // namespace

// Grid positions are in canvas pixels. Each position is scaled by zoom and shifted by the box
// corner and the bitmap origin, so one grid serves every zoom.
void BlendTiles(const TMarkPatch& patch, const TTileGrid& grid, double zoom, int boxLeft,
                int boxTop, int canvasWidth, int canvasHeight, TPlatformBitmap& target, int originX,
                int originY) {
    // With an empty patch or a zoom of zero or less, nothing is drawn.
    if (patch.Width <= 0 || patch.Height <= 0 || zoom <= 0) return;
    if (target.BitCount() != 24 && target.BitCount() != 32) return;
    const int boxRight = boxLeft + static_cast<int>(std::lround(canvasWidth * zoom));
    const int boxBottom = boxTop + static_cast<int>(std::lround(canvasHeight * zoom));
    // The clip is the scaled canvas box in bitmap pixels (target pixel minus origin), cut to the
    // bitmap's bounds. BlendOne never writes outside it.
    const TRect clip{std::max(0, boxLeft - originX), std::max(0, boxTop - originY),
                     std::min(target.Width(), boxRight - originX),
                     std::min(target.Height(), boxBottom - originY)};
    if (clip.IsEmpty()) return;
    // There is no fixed row count: rows continue until a row's top reaches the canvas height.
    // OriginY may be negative, so the first rows can start above the canvas.
    for (int row = 0;; ++row) {
        const int y = grid.OriginY + row * grid.StepY;
        if (y >= canvasHeight) break;
        const int shift = (row % 2 != 0) ? grid.StepX / 2 : 0;
        for (int x = grid.OriginX + shift; x < canvasWidth; x += grid.StepX) {
            // A tile whose patch lies wholly left of or above the canvas (in canvas pixels) is
            // skipped. Tiles past the right or bottom edge are never generated, because the loops
            // stop at the canvas size.
            if (x + patch.Width <= 0 || y + patch.Height <= 0) continue;
            // floor keeps tile corners on whole pixels. Adjacent tiles may therefore differ by one
            // pixel in spacing at fractional zooms.
            const int tx = boxLeft + static_cast<int>(std::floor(x * zoom)) - originX;
            const int ty = boxTop + static_cast<int>(std::floor(y * zoom)) - originY;
            BlendOne(patch, zoom, tx, ty, clip, target);
        }
    }
}

// Both canvas sizes are kept at 1 or more, so Draw's division by fCanvasWidth never divides by
// zero.
TTiledMarkShape::TTiledMarkShape(std::shared_ptr<const TMarkPatch> patch, TTileGrid grid,
                                 int canvasWidth, int canvasHeight)
    : fPatch(std::move(patch)), fGrid(grid), fCanvasWidth(std::max(1, canvasWidth)),
      fCanvasHeight(std::max(1, canvasHeight)) {}

// The copy holds the same shared_ptr, so clones share one immutable patch and no pixels are
// copied.
std::unique_ptr<TIEVCustomShape> TTiledMarkShape::Clone() const {
    return std::make_unique<TTiledMarkShape>(*this);
}

void TTiledMarkShape::Draw(TIECanvas& canvas, const TRect& box, bool alphaPass) {
    // Tiles are blended only in the colour pass; the alpha pass and a null patch draw nothing.
    if (alphaPass || !fPatch) return;
    const TVectSurface& surface = canvas.Surface();
    if (surface.Bitmap == nullptr) return;
    const TRect b = NormalizedRect(box);
    // The zoom comes from the inclusive width of the box. A box from 0 to 199 over a canvas of 100
    // gives zoom 2.
    const double zoom = double(b.Right - b.Left + 1) / fCanvasWidth;
    BlendTiles(*fPatch, fGrid, zoom, b.Left, b.Top, fCanvasWidth, fCanvasHeight, *surface.Bitmap,
               surface.OriginX, surface.OriginY);
    canvas.Touch(b.Left, b.Top);
    canvas.Touch(b.Right, b.Bottom);
}

} // namespace vellinor
