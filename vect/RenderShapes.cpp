// The object pass: every object in z-order, drawn straight onto the target or
// composed through the object buffer (colour pass, coverage pass, shadow,
// painting back), per object at the target's scale or supersampled.

#include "platform/PlatformBitmap.h"
#include "platform/RasterTarget.h"
#include "vect/ShapeDrawing.h"
#include "proc/SoftShadow.h"
#include "vect/TIECanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellinor {

namespace {

// A rectangle of the buffer by its corner and size (what gets painted back).
struct TRegion {
    // X1 and Y1 are the buffer corner, W and H the size. A size can be 0 or less, and PaintBack
    // then paints nothing.
    int X1 = 0, Y1 = 0, W = 0, H = 0;
};

// The input is 64-bit, so adding a pen width or margin to an int cannot overflow before clamping.
int ClampIndex(int64_t v, int size) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, size - 1));
}

// The drawn bounds grown by the pen width, clamped to the buffer and put in
// order; supersampled, one pixel pair in from every side.
TRegion DrawnRegion(const TRect& drawn, int penWidth, int scale, int width, int height) {
    // Example: with Left 10, Right 20, pen 3 and width 100, x1 is 7 and x2 is 23, giving W 17. At
    // scale 2 they become 9 and 21, giving W 13.
    int x1 = ClampIndex(int64_t{drawn.Left} - penWidth, width);
    int y1 = ClampIndex(int64_t{drawn.Top} - penWidth, height);
    int x2 = ClampIndex(int64_t{drawn.Right} + penWidth, width);
    int y2 = ClampIndex(int64_t{drawn.Bottom} + penWidth, height);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // At scale 2, two buffer pixels are one target pixel, so one target pixel is trimmed from
    // every side.
    if (scale > 1) {
        x1 += 2;
        y1 += 2;
        x2 -= 2;
        y2 -= 2;
    }
    return {x1, y1, std::min(x2 - x1 + 1, width), std::min(y2 - y1 + 1, height)};
}

// The region after the shadow: grown by the margin on every side.
TRegion WithMargin(TRegion r, int margin, int width, int height) {
    // Example: X1 5, W 10, margin 8 and width 100 give X1 0 and W 26. The corner stops at 0 and
    // the size stops at the buffer's.
    r.W = static_cast<int>(std::min<int64_t>(int64_t{r.W} + 2 * int64_t{margin}, width));
    r.H = static_cast<int>(std::min<int64_t>(int64_t{r.H} + 2 * int64_t{margin}, height));
    r.X1 = std::max(r.X1 - margin, 0);
    r.Y1 = std::max(r.Y1 - margin, 0);
    return r;
}

TRect Union(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// The part of the buffer that composing this region reads or writes: the
// painted rectangle and, with a shadow, the compose region around it.
TRect NeededWindow(const TRegion& region, bool shadow, int margin, int width, int height) {
    const TRegion painted = shadow ? WithMargin(region, margin, width, height) : region;
    TRect need = IntersectRect(Rect(painted.X1, painted.Y1, painted.X1 + std::max(painted.W, 0),
                                    painted.Y1 + std::max(painted.H, 0)),
                               Rect(0, 0, width, height));
    if (shadow) {
        const int64_t m = margin;
        // This is the region grown by the margin, each side clamped to the buffer, with Right and
        // Bottom one past the last index. For example, X1 5, W 10 and margin 8 give Left 0 and
        // Right 23.
        const TRect compose{ClampIndex(region.X1 - m, width), ClampIndex(region.Y1 - m, height),
                            ClampIndex(int64_t{region.X1} + region.W - 1 + m, width) + 1,
                            ClampIndex(int64_t{region.Y1} + region.H - 1 + m, height) + 1};
        need = Union(need, compose);
    }
    return need;
}

// Bounds with Left beyond Right or Top beyond Bottom mean the object drew nothing.
bool HasBounds(const TRect& drawn) {
    return drawn.Left <= drawn.Right && drawn.Top <= drawn.Bottom;
}

// The rectangle (Right and Bottom outside) outside which the buffer's alpha
// is 0 within the region.
TRect NonZeroAlpha(TIEObjectBuffer& buffer, const TRegion& r) {
    const TRect& win = buffer.Window();
    const TRect area =
        IntersectRect(Rect(r.X1, r.Y1, r.X1 + std::max(r.W, 0), r.Y1 + std::max(r.H, 0)), win);
    TIEBitmap& alpha = buffer.Alpha();
    int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = -1, y1 = -1;
    // Each row inside both the region and the window is scanned from the left for its first
    // non-zero alpha. A row that is all zero is skipped. Otherwise the scan from the right stops
    // at or before that first pixel, so it stays in the row.
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* row = alpha.Row(y - win.Top);
        int first = area.Left;
        while (first < area.Right && row[first - win.Left] == 0)
            ++first;
        if (first == area.Right) continue;
        int last = area.Right - 1;
        while (row[last - win.Left] == 0)
            --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    // With no non-zero alpha the result is an empty rectangle, and PaintBack then paints nothing.
    return x1 < 0 ? TRect{} : TRect{x0, y0, x1 + 1, y1 + 1};
}

// Paints buffer rectangle r onto the target rectangle (x1 div K, y1 div K,
// w div K, h div K), blended by the alpha plane, reduced with the triangle
// filter when K > 1. Only target pixels near non-zero alpha can change, so
// only those are written.
void PaintBack(TIEObjectBuffer& buffer, const TVectSurface& target, const TRegion& r, int scale,
               const TRect& alphaBounds) {
    if (r.W <= 0 || r.H <= 0 || alphaBounds.IsEmpty()) return;
    const TRect& win = buffer.Window();
    const TIEPaintRect source{r.X1 - win.Left, r.Y1 - win.Top, r.W, r.H};
    // Example: at scale 2 with X1 40, W 30 and origin 0, dest has x 20 and width 15.
    const TIEPaintRect dest{r.X1 / scale - target.OriginX, r.Y1 / scale - target.OriginY,
                            r.W / scale, r.H / scale};
    if (dest.width <= 0 || dest.height <= 0) return;
    TIEPaintOptions o = PaintRectToRect(dest, source, scale > 1 ? rfTriangle : rfNone);
    auto toTarget = [](double origin, double scaleOf, int v) { return origin + v * scaleOf; };
    // The alpha bounds are mapped through the paint options into target pixels and widened by
    // three pixels on every side. This is the nearness the comment above means.
    const int tx0 =
        static_cast<int>(std::floor(toTarget(o.OriginX, o.ScaleX, alphaBounds.Left - win.Left))) -
        3;
    const int ty0 =
        static_cast<int>(std::floor(toTarget(o.OriginY, o.ScaleY, alphaBounds.Top - win.Top))) - 3;
    const int tx1 =
        static_cast<int>(std::ceil(toTarget(o.OriginX, o.ScaleX, alphaBounds.Right - win.Left))) +
        3;
    const int ty1 =
        static_cast<int>(std::ceil(toTarget(o.OriginY, o.ScaleY, alphaBounds.Bottom - win.Top))) +
        3;
    // Only this rectangle of dest is written. An empty one leaves the target as it was.
    const TRect written = IntersectRect(
        Rect(tx0, ty0, tx1, ty1), Rect(dest.x, dest.y, dest.x + dest.width, dest.y + dest.height));
    if (written.IsEmpty()) return;
    o.Target = TIEPaintRect{written.Left, written.Top, static_cast<int>(written.Width()),
                            static_cast<int>(written.Height())};
    // Without this flag the alpha plane would not be used for the blend.
    buffer.Alpha().Opaque = false;
    buffer.Pixels().PaintTo(*target.Bitmap, o);
}

} // namespace

// --- The screen pass ---------------------------------------------------------------

void REzoreZuDidu::DrawOverImage(TIEBitmap& backBuffer) {
    // The fast drawing timer is started before the re-entry check, so a held button keeps it
    // running even while a pass is under way. A back buffer without a platform bitmap draws
    // nothing.
    StartFastDrawingIfPressed();
    if (fRendering) return;
    TPlatformBitmap* target = backBuffer.AsVclBitmap();
    if (target == nullptr) return;
    fShapesDrawn = 0;
    if (ShapeCount() > 0) RenderShapes(false, -1, fObjAntialias, *target);
    DrawSelectionGrips(*target);
}

void REzoreZuDidu::RenderShapes(bool toBitmap, int hobj, bool antialias, TPlatformBitmap& target) {
    TVectSurface surface;
    surface.Bitmap = &target;
    surface.Width = target.Width();
    surface.Height = target.Height();
    RenderShapesOn(surface, toBitmap, hobj, antialias);
}

// While fast drawing with FastWhileDragging, every object is drawn directly. Otherwise a shadow or
// a highlight always needs the buffer. For example, a box at opacity 128 is drawn directly, but a
// text at opacity 128 goes through the buffer.
bool REzoreZuDidu::DrawsDirectly(const TVectShape& s) const {
    if (fFastDrawing && FastWhileDragging) return true;
    const bool shadow = s.Shadow && s.Shadow->Enabled != 0;
    return !shadow && s.Highlight == 0 &&
           (s.Opacity >= 255 || (s.Kind != vkText && s.Kind != vkRichText));
}

void REzoreZuDidu::RenderShapesOn(const TVectSurface& target, bool toBitmap, int hobj,
                                  bool antialias) {
    if (fRendering) return;
    // The TDone guard clears fRendering on every way out of the function, so an early return or an
    // exception cannot block later passes.
    fRendering = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{fRendering};
    fPassReach = TRect{};
    const int scale = antialias ? 2 : 1;
    // There is no antialiasing library, so a set SupersampleShapes always
    // takes the supersampled path.
    const bool supersampled = fSupersampleShapes != 0 && ShapeCount() >= 1;
    // The z-order is copied because event handlers called while drawing may change it. Holding the
    // shared_ptr keeps the record alive even if its slot is replaced during the draw.
    const std::vector<int> order = fZOrder;
    for (int h : order) {
        // A handle above -1 draws only that object, still at its place in the order.
        if (hobj > -1 && h != hobj) continue;
        if (!IsLiveShape(h)) continue; // removed meanwhile by an event handler
        const std::shared_ptr<TVectShape> keep = fRecords[static_cast<size_t>(h)];
        TVectShape& record = *keep;
        const bool composesItself = record.Custom && record.Custom->ComposesItself();
        if ((!supersampled && DrawsDirectly(record)) || composesItself) {
            if (RenderShapeOn(record, h, target, !toBitmap, false, 1, false) &&
                HasBounds(record.DrawnBounds)) {
                // The reach is the drawn bounds grown by the pen width, with Right and Bottom made
                // exclusive by the +1. The sums are done in 64 bits.
                const int64_t pw = std::max(record.DrawnPenWidth, 0);
                const TRect& b = record.DrawnBounds;
                fPassReach = Union(fPassReach, TRect{static_cast<int>(b.Left - pw),
                                                     static_cast<int>(b.Top - pw),
                                                     static_cast<int>(b.Right + pw + 1),
                                                     static_cast<int>(b.Bottom + pw + 1)});
            }
        } else {
            // The buffer works at the supersampling scale only on the supersampled path, and at 1
            // otherwise.
            PaintThroughBuffer(record, h, target, toBitmap, supersampled ? scale : 1);
        }
    }
}

// --- Composing through the buffer -------------------------------------------------------

TRect REzoreZuDidu::EstimatedReach(const TVectShape& s, bool mapToScreen, int scale) {
    const TMapping m = MappingFor(mapToScreen, scale);
    // The mapped start of Right+1 and Bottom+1 covers the far edge of the last pixel under zoom.
    // Taking min and max of the three values puts them in order even for a reversed box.
    const int xs[] = {m.X(s.Left), m.X(s.Right), m.X(int64_t{s.Right} + 1)};
    const int ys[] = {m.Y(s.Top), m.Y(s.Bottom), m.Y(int64_t{s.Bottom} + 1)};
    TRect r{*std::min_element(std::begin(xs), std::end(xs)),
            *std::min_element(std::begin(ys), std::end(ys)),
            *std::max_element(std::begin(xs), std::end(xs)),
            *std::max_element(std::begin(ys), std::end(ys))};
    int64_t extra = 2;
    switch (s.Kind) {
    case vkLine:
    case vkLabelledLine:
    case vkRuler:
        // Lines take the larger of arrow width and arrow length times zoom, capped at 1e6.
        // Labelled lines, rulers and angles add 64 per scale step, and angles also take in their
        // points.
        extra += static_cast<int64_t>(
            std::min(std::max(s.ArrowWidth * m.ZoomX, s.ArrowLength * m.ZoomY), 1e6));
        if (s.Kind != vkLine) extra += 64 * int64_t{m.Scale};
        break;
    case vkAngle:
        for (const TPoint& p : s.AnglePoints) {
            r.Left = std::min(r.Left, m.X(p.X));
            r.Right = std::max(r.Right, m.X(p.X));
            r.Top = std::min(r.Top, m.Y(p.Y));
            r.Bottom = std::max(r.Bottom, m.Y(p.Y));
        }
        extra += 64 * int64_t{m.Scale};
        break;
    default:
        break;
    }
    // Each side is clamped to ±1e9, so later mapping and growing stay within int.
    const auto grow = [&](int v, int64_t by) {
        return static_cast<int>(std::clamp<int64_t>(v + by, -1000000000, 1000000000));
    };
    return {grow(r.Left, -extra), grow(r.Top, -extra), grow(r.Right, extra), grow(r.Bottom, extra)};
}

void REzoreZuDidu::PaintThroughBuffer(TVectShape& s, int hobj, const TVectSurface& target,
                                      bool toBitmap, int scale) {
    const bool mapToScreen = !toBitmap;
    const int64_t bw64 = int64_t{target.Width} * scale, bh64 = int64_t{target.Height} * scale;
    // An empty buffer, or one whose size does not fit an int, draws nothing.
    if (bw64 <= 0 || bh64 <= 0 || bw64 > INT32_MAX || bh64 > INT32_MAX) return;
    const int bw = static_cast<int>(bw64), bh = static_cast<int>(bh64);
    const bool shadow = s.Shadow && s.Shadow->Enabled != 0;
    const TIEVSoftShadow settings = shadow ? *s.Shadow : TIEVSoftShadow{};
    // Values are held to half the int range, so the later sums of offsets and coordinates stay in
    // int.
    const auto scaled = [&](int v) {
        return static_cast<int>(
            std::clamp<int64_t>(int64_t{v} * scale, INT32_MIN / 2, INT32_MAX / 2));
    };
    const int offsetX = scaled(settings.OffsetX), offsetY = scaled(settings.OffsetY);
    const double radius = settings.Radius * scale;
    const int margin = shadow ? SoftShadowMargin(offsetX, offsetY, radius) : 0;
    const TMapping map = MappingFor(mapToScreen, scale);
    const int estimatedPen =
        MappedPenWidth(s.Highlight != 0 ? 1 : s.PenWidth, map.ZoomX, map.ZoomY, ZoomObjectsWidth);

    // The first window comes from the estimated reach. Without LimitObjectBuffer it is the whole
    // buffer.
    TRect window = NeededWindow(
        DrawnRegion(EstimatedReach(s, mapToScreen, scale), estimatedPen, scale, bw, bh), shadow,
        margin, bw, bh);
    if (!LimitObjectBuffer) window = Rect(0, 0, bw, bh);
    // Once the object is drawn, its real bounds are checked against the window. If they fall
    // outside, it is drawn once more over the union. fShapesDrawn is set back so the redraw is not
    // counted twice. There is at most one retry.
    for (int attempt = 0;; ++attempt) {
        // If the buffer cannot be held, the object is not painted at all.
        if (!fBuffer.Hold(bw, bh, window)) return;
        // Antialiased edges blend towards the text colour (the outline's, for
        // an outlined text, whose outer edge is the outline). This is done at
        // every scale: otherwise edges drawn at scale 1 would blend towards
        // whatever the buffer held before (black when new), a dark fringe.
        fBuffer.FillColor(s.TextOutline != 0 ? s.OutlineColor : s.PenColor);
        // For a highlight the colour buffer starts with the target's pixels under the box, which
        // the object is then drawn over.
        if (s.Highlight != 0) CopyTargetUnderBox(s, target, mapToScreen, scale);
        fBuffer.ClearAlpha();
        const int drawnBefore = fShapesDrawn;
        if (!RenderShapeOn(s, hobj, fBuffer.ColorSurface(), mapToScreen, true, scale, false))
            return;
        // Nothing touched: the alpha stays 0 everywhere and painting would change nothing.
        if (!HasBounds(s.DrawnBounds)) return;
        const TRect needed = NeededWindow(
            DrawnRegion(s.DrawnBounds, s.DrawnPenWidth, scale, bw, bh), shadow, margin, bw, bh);
        if (fBuffer.Holds(needed) || attempt > 0) break;
        // The object reached further than its box promised: once more with room for it.
        window = Union(window, needed);
        fShapesDrawn = drawnBefore;
    }

    // Coverage goes into the alpha plane only after the colour pass has settled the window.
    AlphaPass(s, hobj, mapToScreen, scale);
    TRegion region = DrawnRegion(s.DrawnBounds, s.DrawnPenWidth, scale, bw, bh);
    TRect alphaBounds;
    // With a shadow, the region grows by the margin the shadow routine applied, and that routine
    // reports the alpha bounds. Without one, the bounds are found by scanning the alpha plane.
    if (shadow) {
        const TRect& win = fBuffer.Window();
        const int applied =
            ApplySoftShadowInPart(fBuffer.Pixels(), win.Left, win.Top, bw, bh, offsetX, offsetY,
                                  radius, settings.Intensity, settings.Color, region.X1, region.Y1,
                                  region.X1 + region.W - 1, region.Y1 + region.H - 1, &alphaBounds);
        region = WithMargin(region, applied, bw, bh);
    } else {
        alphaBounds = NonZeroAlpha(fBuffer, region);
    }
    PaintBack(fBuffer, target, region, scale, alphaBounds);
    // The reach is in target pixels. The +1 makes Right and Bottom exclusive and covers what the
    // division by scale cuts off.
    fPassReach = Union(fPassReach, Rect(region.X1 / scale, region.Y1 / scale,
                                        region.X1 / scale + region.W / scale + 1,
                                        region.Y1 / scale + region.H / scale + 1));
}

void REzoreZuDidu::CopyTargetUnderBox(const TVectShape& s, const TVectSurface& target,
                                      bool mapToScreen, int scale) {
    // The box is mapped at scale 1, in target pixels. Each target pixel fills a scale × scale
    // block of the buffer; at scale 2, pixel (10,5) fills buffer columns 20–21 and rows 10–11.
    const TMapping m = MappingFor(mapToScreen, 1);
    const TRect box = NormalizedRect(Rect(m.X(s.Left), m.Y(s.Top), m.X(s.Right), m.Y(s.Bottom)));
    // Target pixels of the box that the target holds and the window can show.
    const TRect& win = fBuffer.Window();
    TRect area =
        IntersectRect(Rect(box.Left, box.Top, box.Right + 1, box.Bottom + 1),
                      Rect(target.OriginX, target.OriginY, target.OriginX + target.Bitmap->Width(),
                           target.OriginY + target.Bitmap->Height()));
    // The window is divided by scale and widened by one, so target pixels it only partly covers
    // are kept. The checks inside the loops then clip each buffer pixel to the window.
    area = IntersectRect(area, Rect(win.Left / scale, win.Top / scale, win.Right / scale + 1,
                                    win.Bottom / scale + 1));
    TIEBitmap& pixels = fBuffer.Pixels();
    for (int ty = area.Top; ty < area.Bottom; ++ty) {
        for (int tx = area.Left; tx < area.Right; ++tx) {
            const TRGB c = target.Bitmap->GetPixelRGB(tx - target.OriginX, ty - target.OriginY);
            for (int dy = 0; dy < scale; ++dy) {
                const int by = ty * scale + dy;
                if (by < win.Top || by >= win.Bottom) continue;
                auto* row = reinterpret_cast<TRGB*>(pixels.Row(by - win.Top));
                for (int dx = 0; dx < scale; ++dx) {
                    const int bx = tx * scale + dx;
                    if (bx >= win.Left && bx < win.Right) row[bx - win.Left] = c;
                }
            }
        }
    }
}

void REzoreZuDidu::AlphaPass(TVectShape& s, int hobj, bool mapToScreen, int scale) {
    TIEBitmap* picture = s.Kind == vkPicture ? fPictures.Picture(s.PictureIndex) : nullptr;
    if (picture != nullptr) {
        CopyPictureAlpha(s, *picture, mapToScreen, scale);
        return;
    }
    const TColor pen = s.PenColor, fill = s.FillColor, label = s.LabelFillColor,
                 border = s.RichBorderColor;
    // The object is drawn a second time with every colour set to a grey taken from its opacity, so
    // the alpha plane gets its coverage. The colours are then put back, because the live record
    // itself was changed.
    const TColor grey = AlphaGrey(s.Opacity);
    s.PenColor = s.FillColor = s.LabelFillColor = s.RichBorderColor = grey;
    RenderShapeOn(s, hobj, fBuffer.AlphaSurface(), mapToScreen, true, scale, true);
    s.PenColor = pen;
    s.FillColor = fill;
    s.LabelFillColor = label;
    s.RichBorderColor = border;
}

void REzoreZuDidu::CopyPictureAlpha(const TVectShape& s, TIEBitmap& picture, bool mapToScreen,
                                    int scale) {
    const TMapping m = MappingFor(mapToScreen, scale);
    const int x1 = m.X(s.Left), y1 = m.Y(s.Top);
    // Under zoom, the far edge is one before the mapped start of the next source pixel, so the box
    // covers every pixel of the last source row and column.
    const int x2 = m.ZoomX != 1 ? m.X(int64_t{s.Right} + 1) - 1 : m.X(s.Right);
    const int y2 = m.ZoomY != 1 ? m.Y(int64_t{s.Bottom} + 1) - 1 : m.Y(s.Bottom);
    const TRect box = NormalizedRect(Rect(x1, y1, x2 + 1, y2 + 1));
    const TRect& win = fBuffer.Window();
    const TRect area = IntersectRect(box, win);
    if (area.IsEmpty() || picture.Width() <= 0 || picture.Height() <= 0) return;
    TIEBitmap* pictureAlpha = picture.HasAlphaPlane() ? picture.AlphaPlane() : nullptr;
    const int opacity = std::clamp(s.Opacity, 0, 255);
    const int64_t bw = box.Width(), bh = box.Height();
    TIEBitmap& alpha = fBuffer.Alpha();
    for (int y = area.Top; y < area.Bottom; ++y) {
        // Each buffer pixel takes the source pixel under its centre. With picture height 4 and box
        // height 8, the rows at offsets 0, 3 and 7 read source rows 0, 1 and 3.
        const int sy =
            static_cast<int>((2 * (int64_t{y} - box.Top) + 1) * picture.Height() / (2 * bh));
        const uint8_t* source = pictureAlpha != nullptr ? pictureAlpha->Row(sy) : nullptr;
        uint8_t* out = alpha.Row(y - win.Top);
        for (int x = area.Left; x < area.Right; ++x) {
            const int sx =
                static_cast<int>((2 * (int64_t{x} - box.Left) + 1) * picture.Width() / (2 * bw));
            // Without an alpha plane every pixel counts as 255, so the alpha is just the opacity.
            // For example, a source alpha of 200 at opacity 128 gives about 100.
            const int a = source != nullptr ? source[sx] : 255;
            out[x - win.Left] = static_cast<uint8_t>(Div255(static_cast<uint32_t>(a * opacity)));
        }
    }
}

} // namespace vellinor
