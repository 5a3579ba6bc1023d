// Zoom, fit, scroll position and the conversions between bitmap and screen.
//
// A bitmap column x starts at screen column OffsetX() + floor(x * zoom / 100);
// a picture smaller than the visible area is centred in it.

#include "view/DOrevaDeVeri.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vellinor {

namespace {

// The steps of a mouse zoom (percent).
constexpr double kZoomSteps[] = {1,   2,   3,   5,    8,    10,   15,   20,   25,
                                 33,  50,  67,  75,   100,  125,  150,  200,  300,
                                 400, 600, 800, 1200, 1600, 2400, 3200, 4800, 6400};

// The largest zoomed size kept in int arithmetic with room to spare.
constexpr double kMaxExtent = 1 << 28;

// Extent is floor(size * zoom / 100), at least 1 for a positive size and 0 otherwise. The 1e-9
// keeps a product such as 2.9999999999 from flooring to 2. A 3-pixel side at 10 percent gives 0.3,
// raised to 1.
int Extent(int size, double zoom) {
    if (size <= 0) return 0;
    return std::max(1, static_cast<int>(std::floor(size * zoom / 100 + 1e-9)));
}

int FloorInt(double v) {
    // The value is clamped to plus or minus 2e9 before the cast, so the result always fits in an
    // int.
    return static_cast<int>(std::clamp(std::floor(v + 1e-9), -2e9, 2e9));
}

} // namespace

// The zoom is capped so that the longer side, scaled, stays within kMaxExtent (2^28). A 1000-pixel
// side caps at about 26843545 percent. The floor of 0.001 percent keeps the divisions by zoom
// defined.
double DOrevaDeVeri::ClampZoom(double percent) const {
    const int largest = std::max(fCurrent->Width(), fCurrent->Height());
    if (largest > 0) percent = std::min(percent, kMaxExtent * 100 / largest);
    return std::max(percent, 1e-3);
}

double DOrevaDeVeri::GetFitZoom() const {
    const int w = fCurrent->Width(), h = fCurrent->Height();
    // The fit uses the client size, not the visible size, because no scroll bar is needed once the
    // picture fits. An 800 x 600 client and a 1600 x 900 picture give min(0.5, 0.667), which is
    // 50.
    if (w <= 0 || h <= 0 || fClientWidth <= 0 || fClientHeight <= 0) return 100;
    return 100 *
           std::min(static_cast<double>(fClientWidth) / w, static_cast<double>(fClientHeight) / h);
}

void DOrevaDeVeri::FitAfterLoad() {
    if (fCurrent->Width() <= 0 || fCurrent->Height() <= 0) return;
    if (fClientWidth <= 0 || fClientHeight <= 0) return;
    // This fits whether or not AutoFit is set, and resets the scroll to the top-left.
    fZoomX = fZoomY = ClampZoom(GetFitZoom());
    fViewX = fViewY = 0;
    ChangeView();
    Update();
}

void DOrevaDeVeri::SetAutoFit(bool value) {
    // No refit happens here; the next Update applies the new setting.
    fAutoFit = value;
}

void DOrevaDeVeri::SetZoom(double percent) {
    if (!(percent > 0)) return;
    const int x = fVisibleWidth / 2, y = fVisibleHeight / 2;
    ZoomAt(percent, x, y);
}

void DOrevaDeVeri::ZoomAt(double percent, int x, int y) {
    if (!(percent > 0)) return;
    // This is the bitmap point under (x, y) at the current zoom, in fractional bitmap pixels.
    const double bx = (x - OffsetX()) * 100 / fZoomX;
    const double by = (y - OffsetY()) * 100 / fZoomY;
    ApplyZoom(percent, bx, by, x, y);
}

void DOrevaDeVeri::ApplyZoom(double percent, double anchorBmpX, double anchorBmpY, int anchorX,
                             int anchorY) {
    percent = ClampZoom(percent);
    fZoomX = fZoomY = percent;
    // Layout must run first so that fOffsetX and fOffsetY reflect the new extent before the scroll
    // position is derived from them.
    Layout();
    // The scroll is chosen so that the anchor point lands at anchorX. For bitmap point 100 at 200
    // percent, offset 0 and anchorX 50, fViewX is 150. The Layout run by Update then clamps it to
    // the scroll range.
    fViewX = FloorInt(anchorBmpX * percent / 100) + fOffsetX - anchorX;
    fViewY = FloorInt(anchorBmpY * percent / 100) + fOffsetY - anchorY;
    ChangeView();
    Update();
}

void DOrevaDeVeri::ZoomIn(int x, int y) {
    // Stepping is disabled under AutoFit, which would override the new zoom.
    if (fAutoFit) return;
    // upper_bound finds the first step above the current zoom. The 1 + 1e-9 factor keeps a zoom
    // sitting on a step from selecting that same step again: 100 goes to 125. At 6400 or more,
    // nothing happens.
    const double* next =
        std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), fZoomX * (1 + 1e-9));
    if (next == std::end(kZoomSteps)) return;
    if (OnZoomIn) OnZoomIn(*this, *next);
    ZoomAt(*next, x, y);
}

void DOrevaDeVeri::ZoomOut(int x, int y) {
    if (fAutoFit) return;
    // lower_bound finds the first step at or above the zoom, and the step before it is the largest
    // one below. 100 goes to 75, and 110 goes to 100. At 1 or less there is no lower step, and
    // nothing happens.
    const double* below =
        std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), fZoomX * (1 - 1e-9));
    if (below == std::begin(kZoomSteps)) return;
    const double next = *(below - 1);
    if (OnZoomOut) OnZoomOut(*this, next);
    ZoomAt(next, x, y);
}

// --- Layout ---------------------------------------------------------------------

void DOrevaDeVeri::SetClientSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size returns without repainting.
    if (width == fClientWidth && height == fClientHeight) return;
    fClientWidth = width;
    fClientHeight = height;
    Update();
}

void DOrevaDeVeri::SetScrollBarSize(int size) {
    size = std::max(size, 0);
    if (size == fScrollBarSize) return;
    fScrollBarSize = size;
    Update();
}

void DOrevaDeVeri::Layout() {
    fExtentX = Extent(fCurrent->Width(), fZoomX);
    fExtentY = Extent(fCurrent->Height(), fZoomY);
    // One scroll bar can force the other by taking its thickness from the client area. With a 500
    // x 400 client, a 16-pixel bar and a 510 x 390 extent, the horizontal bar leaves 384 rows, so
    // the vertical bar appears too and the visible area is 484 x 384.
    bool horizontal = fExtentX > fClientWidth;
    bool vertical = fExtentY > fClientHeight;
    if (horizontal && !vertical) vertical = fExtentY > fClientHeight - fScrollBarSize;
    if (vertical && !horizontal) horizontal = fExtentX > fClientWidth - fScrollBarSize;
    fHorizontalBar = horizontal;
    fVerticalBar = vertical;
    fVisibleWidth = std::max(0, fClientWidth - (vertical ? fScrollBarSize : 0));
    fVisibleHeight = std::max(0, fClientHeight - (horizontal ? fScrollBarSize : 0));
    // Only a picture smaller than the visible area is offset, by half the spare space rounded
    // down.
    fOffsetX = fExtentX < fVisibleWidth ? (fVisibleWidth - fExtentX) / 2 : 0;
    fOffsetY = fExtentY < fVisibleHeight ? (fVisibleHeight - fExtentY) / 2 : 0;
    // The scroll is clamped to 0 through extent minus visible size, and to 0 when the picture
    // fits.
    fViewX = std::clamp(fViewX, 0, std::max(0, fExtentX - fVisibleWidth));
    fViewY = std::clamp(fViewY, 0, std::max(0, fExtentY - fVisibleHeight));
}

// --- Scrolling ---------------------------------------------------------------------

void DOrevaDeVeri::SetViewXY(int x, int y) {
    // Scrolling paints and presents directly, without Update's refit or Layout. It also ignores
    // any living TPaintHold.
    x = std::clamp(x, 0, std::max(0, fExtentX - fVisibleWidth));
    y = std::clamp(y, 0, std::max(0, fExtentY - fVisibleHeight));
    if (x == fViewX && y == fViewY) return;
    fViewX = x;
    fViewY = y;
    ChangeView();
    PaintBackBuffer();
    PresentBackBuffer();
}

namespace {

TIEScrollInfo ScrollInfo(bool visible, int extent, int shown, const TIEScrollBarParams& params,
                         int position) {
    TIEScrollInfo info;
    info.Visible = visible;
    // Max is the largest position, the part of the extent that does not fit. Page defaults to the
    // visible size and Line to 1 when the parameters give no positive step.
    info.Max = std::max(0, extent - shown);
    info.Page = params.PageStep > 0 ? params.PageStep : std::max(shown, 1);
    info.Line = params.LineStep > 0 ? params.LineStep : 1;
    info.Position = position;
    return info;
}

} // namespace

TIEScrollInfo DOrevaDeVeri::HorizontalScroll() const {
    return ScrollInfo(fHorizontalBar, fExtentX, fVisibleWidth, HorizontalScrollBarParams, fViewX);
}

TIEScrollInfo DOrevaDeVeri::VerticalScroll() const {
    return ScrollInfo(fVerticalBar, fExtentY, fVisibleHeight, VerticalScrollBarParams, fViewY);
}

void DOrevaDeVeri::ScrollLines(bool horizontal, int lines) {
    // Each line moves by the bar's Line step. SetViewXY clamps the result, so scrolling past
    // either end stops at it.
    if (horizontal)
        SetViewXY(fViewX + lines * HorizontalScroll().Line, fViewY);
    else
        SetViewXY(fViewX, fViewY + lines * VerticalScroll().Line);
}

void DOrevaDeVeri::ScrollPages(bool horizontal, int pages) {
    if (horizontal)
        SetViewXY(fViewX + pages * HorizontalScroll().Page, fViewY);
    else
        SetViewXY(fViewX, fViewY + pages * VerticalScroll().Page);
}

// --- Conversions ---------------------------------------------------------------------

// In double: points from the input devices may lie anywhere in int's range.
int DOrevaDeVeri::XBmp2Scr(int x) const {
    // A bitmap column maps to the start of its zoomed span: at 150 percent, column 3 starts at
    // floor(4.5), which is 4, plus OffsetX.
    return FloorInt(OffsetX() + std::floor(x * fZoomX / 100 + 1e-9));
}

int DOrevaDeVeri::YBmp2Scr(int y) const {
    return FloorInt(OffsetY() + std::floor(y * fZoomY / 100 + 1e-9));
}

int DOrevaDeVeri::XScr2Bmp(int x) const {
    // This is the inverse mapping, floored: at 200 percent with OffsetX 0, screen column 5 gives
    // 2.5, which becomes bitmap column 2. Points left of the picture give negative columns.
    return FloorInt((static_cast<double>(x) - OffsetX()) * 100 / fZoomX);
}

int DOrevaDeVeri::YScr2Bmp(int y) const {
    return FloorInt((static_cast<double>(y) - OffsetY()) * 100 / fZoomY);
}

} // namespace vellinor
