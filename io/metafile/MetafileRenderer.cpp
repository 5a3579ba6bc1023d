/*
 * Draws metafile operations onto a TCanvas, using the drawing state held in a TMetafileDC. Each
 * drawing call maps logical coordinates to device pixels through the DC's transform and clamps
 * them. It then charges the drawing budget through Afford, and only if that succeeds selects the
 * pen, brush and clip onto the canvas and draws. While a path is open (fInPath), shapes are not
 * drawn. They are stored as device-space figures in the state's Path, which FillPath, StrokePath
 * or SelectClipPath later use up. The clip is an optional device rectangle in the state; when
 * absent, fBounds stands in for it.
 */
#include "io/metafile/MetafileRenderer.h"

#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "platform/Stroke.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellinor {

namespace {

// Device coordinates are kept well inside 32 bits; the rasterisers clip.
constexpr double kCoordinateLimit = double(1 << 28);
// No pen or font grows past this many pixels.
constexpr double kLargestPen = 1 << 16;
constexpr double kLargestFont = 1 << 14;

// NaN is the only value unequal to itself, so it maps to 0. Infinities and huge values are clamped
// to ±2^28 before rounding, so the int32 cast cannot overflow: 3.5 gives 4, and 1e12 gives
// 268435456.
int32_t ToPixel(double v) {
    if (!(v == v)) return 0; // NaN
    return static_cast<int32_t>(std::lround(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

std::vector<TPoint> ToPixels(std::span<const TPointF> points) {
    std::vector<TPoint> pixels;
    pixels.reserve(points.size());
    for (const TPointF& p : points)
        pixels.push_back({ToPixel(p.X), ToPixel(p.Y)});
    return pixels;
}

TColor Rgb(TColor color) {
    // Palette-index and palette-relative colours keep their RGB part.
    return color & 0xFFFFFF;
}

// Searches the 16 pen modes for the one whose ROP2 code equals rop2. A code that no mode produces
// falls back to copy mode.
TPenMode PenModeOfRop2(int rop2) {
    for (int mode = 0; mode < 16; ++mode)
        if (Rop2OfPenMode(static_cast<TPenMode>(mode)) == rop2) return static_cast<TPenMode>(mode);
    return pmCopy;
}

// Only the style bits are examined. Style 0 and any unlisted value draw solid.
TPenStyle PenStyleOf(uint32_t style) {
    switch (style & PS_STYLE_MASK) {
    case 1:
        return psDash;
    case 2:
    case 8:
        return psDot; // PS_ALTERNATE: every other pixel
    case 3:
        return psDashDot;
    case 4:
        return psDashDotDot;
    case PS_NULL:
        return psClear;
    case PS_INSIDEFRAME:
        return psInsideFrame;
    default:
        return psSolid;
    }
}

// A font size in logical units at `scale` device pixels per unit, sign kept.
int32_t ScaledFontSize(int32_t logical, double scale) {
    // Zero stays zero. Otherwise the magnitude is scaled, capped at kLargestFont and never rounded
    // below 1, and then the sign is restored. For example, -12 at scale 0.02 gives -1, and 20 at
    // scale 1.5 gives 30.
    if (logical == 0) return 0;
    const double pixels = std::min(std::abs(logical) * scale, kLargestFont);
    const auto rounded = static_cast<int32_t>(std::max(1.0, std::round(pixels)));
    return logical < 0 ? -rounded : rounded;
}

} // namespace

// The canvas and DC are held by reference and must outlive the renderer. drawingBudget is the
// starting allowance that Afford counts down.
TMetafileRenderer::TMetafileRenderer(TCanvas& canvas, TMetafileDC& dc, const TRect& bounds,
                                     int64_t drawingBudget)
    : fCanvas(canvas), fDC(dc), fBounds(bounds), fBudgetLeft(drawingBudget) {}

// Charges one unit for the call, one for each item, and one for each device pixel the box covers
// after clipping. Returns whether any budget remains. The box is first grown on every side by the
// truncated scaled pen width plus one, so thick outlines are paid for; a pen 2.4 pixels wide grows
// it by 3.
bool TMetafileRenderer::Afford(TRect box, int64_t items) {
    // Once the budget is exhausted, every later call is refused without charging again.
    if (fExhausted) return false;
    const double pen = std::min(fDC.State.Pen.Width * fDC.DeviceTransform().Scale(), kLargestPen);
    // pen == pen is false only for NaN, which grows the box by just 1.
    const int32_t grow = 1 + (pen == pen ? static_cast<int32_t>(pen) : 0);
    box = NormalizedRect(box);
    box = TRect{ToPixel(double(box.Left) - grow), ToPixel(double(box.Top) - grow),
                ToPixel(double(box.Right) + grow), ToPixel(double(box.Bottom) + grow)};
    // Only the part inside the current clip, or inside fBounds when there is no clip, is counted.
    const TRect covered = IntersectRect(box, fDC.State.Clip.value_or(fBounds));
    const int64_t pixels = covered.IsEmpty() ? 0 : covered.Width() * covered.Height();
    fBudgetLeft -= 1 + items + pixels;
    fExhausted = fBudgetLeft < 0;
    return !fExhausted;
}

// Charges for the bounding box of the points plus one item per point. An empty list still costs
// the base unit.
bool TMetafileRenderer::Afford(std::span<const TPoint> points) {
    if (points.empty()) return Afford(TRect{}, 0);
    TRect box{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points) {
        box.Left = std::min(box.Left, p.X);
        box.Top = std::min(box.Top, p.Y);
        box.Right = std::max(box.Right, p.X);
        box.Bottom = std::max(box.Bottom, p.Y);
    }
    return Afford(box, static_cast<int64_t>(points.size()));
}

bool TMetafileRenderer::Afford(std::span<const TPointF> points) {
    return Afford(ToPixels(points));
}

// Maps a logical point through the DC to a rounded, clamped device pixel.
TPoint TMetafileRenderer::Device(TPointF p) {
    const TPointF d = fDC.ToDevice(p.X, p.Y);
    return {ToPixel(d.X), ToPixel(d.Y)};
}

// Maps two opposite corners and normalises their order, so a mirroring map still yields a usable
// rectangle.
TRect TMetafileRenderer::DeviceRect(double left, double top, double right, double bottom) {
    const TPoint a = Device(left, top);
    const TPoint b = Device(right, bottom);
    return NormalizedRect(TRect{a.X, a.Y, b.X, b.Y});
}

// Keeps fractional device coordinates, so path and polygon points are rounded only once, when they
// are drawn.
std::vector<TPointF> TMetafileRenderer::Transform(std::span<const TPointF> logical) {
    std::vector<TPointF> out;
    out.reserve(logical.size());
    for (const TPointF& p : logical)
        out.push_back(fDC.ToDevice(p.X, p.Y));
    return out;
}

std::vector<TPoint> TMetafileRenderer::DevicePoints(std::span<const TPointF> points) {
    std::vector<TPoint> out;
    out.reserve(points.size());
    for (const TPointF& p : points)
        out.push_back(Device(p));
    return out;
}

// --- Attributes -------------------------------------------------------------------

void TMetafileRenderer::ApplyPen() {
    const TMetafilePen& source = fDC.State.Pen;
    TPen pen;
    pen.Color = Rgb(source.Color);
    pen.Style = PenStyleOf(source.Style);
    pen.Mode = PenModeOfRop2(fDC.State.Rop2);
    const bool geometric = (source.Style & PS_GEOMETRIC) != 0;
    // The width is the logical width times the transform scale, capped at kLargestPen and never
    // below one pixel. Width 0 gives 1, and width 3 at scale 0.5 gives 2.
    const double width = std::min(source.Width * fDC.DeviceTransform().Scale(), kLargestPen);
    pen.Width = std::max(1, static_cast<int>(std::lround(width)));
    // Caps and joins are set only for geometric pens wider than one pixel; other pens keep TPen's
    // defaults. Unrecognised cap or join bits mean round.
    if (geometric && pen.Width > 1) {
        pen.Geometric = true;
        const uint32_t cap = source.Style & PS_ENDCAP_MASK;
        pen.EndCap = cap == PS_ENDCAP_SQUARE ? pecSquare
                     : cap == PS_ENDCAP_FLAT ? pecFlat
                                             : pecRound;
        const uint32_t join = source.Style & PS_JOIN_MASK;
        pen.Join = join == PS_JOIN_BEVEL ? pjBevel : join == PS_JOIN_MITER ? pjMiter : pjRound;
    }
    fCanvas.SelectPen(pen);
}

// Selects the context's current pen, brush and clip onto the canvas. Shapes call it after Afford
// succeeds, so each one draws with the state in force at its own record.
void TMetafileRenderer::PrepareShape() {
    ApplyPen();
    ApplyBrush();
    ApplyClip();
}

// A clear pen lets a fill draw without an outline.
void TMetafileRenderer::ClearPen() {
    TPen pen;
    pen.Style = psClear;
    fCanvas.SelectPen(pen);
}

void TMetafileRenderer::ApplyBrush() {
    const TMetafileBrush& source = fDC.State.Brush;
    TBrush brush;
    brush.Color = Rgb(source.Color);
    if (source.Style == BS_NULL) {
        brush.Style = bsClear;
    } else if (source.Style == BS_HATCHED && source.Hatch <= 5) {
        brush.Style = static_cast<TBrushStyle>(bsHorizontal + source.Hatch);
    } else {
        brush.Style = bsSolid; // pattern brushes paint their mean colour
    }
    fCanvas.SelectBrush(brush);
    // Hatch gaps and styled pens use the context's background.
    fCanvas.SetBkColor(Rgb(fDC.State.BkColor));
    // BkMode 1 means transparent and any other value opaque; PolyFillMode 2 selects winding and
    // any other value alternate.
    fCanvas.SetBkMode(fDC.State.BkMode == 1 ? TRANSPARENT : OPAQUE);
    fCanvas.SetPolyFillMode(fDC.State.PolyFillMode == 2 ? WINDING : ALTERNATE);
}

void TMetafileRenderer::ClearBrush() {
    TBrush brush;
    brush.Style = bsClear;
    fCanvas.SelectBrush(brush);
}

// With no clip in the state, the canvas clip is reset rather than set to fBounds.
void TMetafileRenderer::ApplyClip() {
    if (fDC.State.Clip) {
        fCanvas.SetClipRect(*fDC.State.Clip);
    } else {
        fCanvas.ResetClip();
    }
}

void TMetafileRenderer::ApplyText() {
    const TMetafileState& s = fDC.State;
    const TXForm& m = fDC.DeviceTransform();
    TLogFontA font = s.Font.LogFont;
    // Height scales by hypot(M21, M22) and width by hypot(M11, M12), so a non-uniform map
    // stretches the font. The width's sign is dropped.
    font.lfHeight = ScaledFontSize(font.lfHeight, std::hypot(m.M21, m.M22));
    font.lfWidth = std::abs(ScaledFontSize(font.lfWidth, std::hypot(m.M11, m.M12)));
    if (!m.AxisAligned()) {
        // A rotated world turns the baseline with it.
        const double turn = std::atan2(-m.M12, m.M11) * 1800 / std::numbers::pi;
        font.lfEscapement += static_cast<int32_t>(std::lround(turn));
        font.lfOrientation = font.lfEscapement;
    }
    // Both angles are reduced below 3600 in magnitude. C++ % keeps the sign, so -4500 becomes
    // -900.
    font.lfEscapement %= 3600;
    font.lfOrientation %= 3600;
    fCanvas.SelectFont(CreateFontIndirectA(font));
    fCanvas.SetTextColor(Rgb(s.TextColor));
    fCanvas.SetBkColor(Rgb(s.BkColor));
    fCanvas.SetBkMode(s.BkMode == 1 ? TRANSPARENT : OPAQUE);
    fCanvas.SetTextAlign(s.TextAlign & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
}

// --- Lines --------------------------------------------------------------------------

void TMetafileRenderer::MoveTo(double x, double y) {
    // Inside a path, a move starts a new open figure that holds only the device point.
    fDC.State.Position = {x, y};
    if (fInPath) fDC.State.Path.push_back({{fDC.ToDevice(x, y)}, false});
}

void TMetafileRenderer::LineTo(double x, double y) {
    const TPointF from = fDC.State.Position;
    // The current position advances even when budget refuses the line.
    fDC.State.Position = {x, y};
    if (fInPath) {
        AddToPath({fDC.ToDevice(from.X, from.Y), fDC.ToDevice(x, y)}, false);
        return;
    }
    const TPoint a = Device(from), b = Device(x, y);
    if (!Afford(TRect{a.X, a.Y, b.X, b.Y})) return;
    PrepareShape();
    fCanvas.MoveTo(a.X, a.Y);
    fCanvas.LineTo(b.X, b.Y);
}

// Continues the last open figure when it ends where this one starts.
void TMetafileRenderer::AddToPath(std::vector<TPointF> points, bool closed) {
    // For example, an open figure ending at (5,5) plus the points (5,5),(9,9) becomes one figure
    // ending at (9,9), with the repeated point dropped. A closed addition always starts a new
    // figure.
    if (points.empty()) return;
    auto& path = fDC.State.Path;
    if (!closed && !path.empty() && !path.back().Closed && !path.back().Points.empty()) {
        const TPointF last = path.back().Points.back();
        if (last.X == points.front().X && last.Y == points.front().Y) {
            path.back().Points.insert(path.back().Points.end(), points.begin() + 1, points.end());
            return;
        }
    }
    path.push_back({std::move(points), closed});
}

void TMetafileRenderer::Polyline(std::span<const TPointF> points) {
    // Fewer than two points draws nothing. Inside a path the list becomes its own open figure and
    // is not joined to the last one.
    if (points.size() < 2) return;
    if (fInPath) {
        fDC.State.Path.push_back({Transform(points), false});
        return;
    }
    const std::vector<TPoint> device = DevicePoints(points);
    if (!Afford(device)) return;
    PrepareShape();
    fCanvas.Polyline(device);
}

void TMetafileRenderer::PolylineTo(std::span<const TPointF> points) {
    if (points.empty()) return;
    // The current position is put first so the line starts there. The position moves to the last
    // point even if budget then refuses the drawing.
    std::vector<TPointF> all{fDC.State.Position};
    all.insert(all.end(), points.begin(), points.end());
    fDC.State.Position = points.back();
    if (fInPath) {
        AddToPath(Transform(all), false);
        return;
    }
    Polyline(all);
}

void TMetafileRenderer::FlattenBeziers(TPointF start, std::span<const TPointF> points,
                                       std::vector<TPointF>& out) {
    // Each run of three points is control, control, end, and each end becomes the next start.
    // Points left over that do not fill a run are ignored. The output begins with the start point
    // in device space.
    TPointF p0 = fDC.ToDevice(start.X, start.Y);
    out.push_back(p0);
    for (size_t i = 0; i + 3 <= points.size(); i += 3) {
        const TPointF p1 = fDC.ToDevice(points[i].X, points[i].Y);
        const TPointF p2 = fDC.ToDevice(points[i + 1].X, points[i + 1].Y);
        const TPointF p3 = fDC.ToDevice(points[i + 2].X, points[i + 2].Y);
        FlattenBezier(p0, p1, p2, p3, out);
        p0 = p3;
    }
}

void TMetafileRenderer::PolyBezier(std::span<const TPointF> points) {
    // Needs a start point plus at least one full three-point segment.
    if (points.size() < 4) return;
    std::vector<TPointF> flat;
    FlattenBeziers(points[0], points.subspan(1), flat);
    if (fInPath) {
        fDC.State.Path.push_back({std::move(flat), false});
        return;
    }
    if (!Afford(flat)) return;
    PrepareShape();
    fCanvas.Polyline(ToPixels(flat));
}

void TMetafileRenderer::PolyBezierTo(std::span<const TPointF> points) {
    if (points.size() < 3) return;
    std::vector<TPointF> flat;
    FlattenBeziers(fDC.State.Position, points, flat);
    // The position becomes the end of the last complete segment. With 7 points, 7/3*3-1 = 5, the
    // sixth point, and the seventh is ignored.
    fDC.State.Position = points[points.size() / 3 * 3 - 1];
    if (fInPath) {
        AddToPath(std::move(flat), false);
        return;
    }
    if (!Afford(flat)) return;
    PrepareShape();
    fCanvas.Polyline(ToPixels(flat));
}

void TMetafileRenderer::PolyPolyline(std::span<const TPointF> points, std::span<const int> counts) {
    size_t at = 0;
    for (int count : counts) {
        // A negative count, or one running past the points, ends the call, and figures already
        // drawn remain. points.size() - at cannot underflow because at never passes the size.
        if (count < 0 || static_cast<size_t>(count) > points.size() - at) return;
        Polyline(points.subspan(at, static_cast<size_t>(count)));
        at += static_cast<size_t>(count);
    }
}

// --- Closed shapes ------------------------------------------------------------------

void TMetafileRenderer::FillDevicePolygon(const std::vector<TPointF>& points) {
    // Takes points already in device space. Inside a path they become a closed figure.
    if (fInPath) {
        fDC.State.Path.push_back({points, true});
        return;
    }
    if (!Afford(points)) return;
    PrepareShape();
    fCanvas.Polygon(ToPixels(points));
}

void TMetafileRenderer::Polygon(std::span<const TPointF> points) {
    if (points.size() < 2) return;
    FillDevicePolygon(Transform(points));
}

void TMetafileRenderer::PolyPolygon(std::span<const TPointF> points, std::span<const int> counts) {
    std::vector<TPoint> device;
    std::vector<int> kept;
    size_t at = 0;
    for (int count : counts) {
        // A bad count stops reading here, but the figures gathered so far are still filled.
        if (count < 0 || static_cast<size_t>(count) > points.size() - at) break;
        const auto figure = points.subspan(at, static_cast<size_t>(count));
        at += static_cast<size_t>(count);
        if (fInPath) {
            fDC.State.Path.push_back({Transform(figure), true});
            continue;
        }
        for (const TPointF& p : figure)
            device.push_back(Device(p));
        kept.push_back(count);
    }
    // All figures go to the canvas in one PolyPolygon call, so the fill mode decides their
    // overlaps. The budget is charged once, for their joint box.
    if (fInPath || kept.empty() || !Afford(device)) return;
    PrepareShape();
    fCanvas.PolyPolygon(device, kept);
}

void TMetafileRenderer::Rectangle(double left, double top, double right, double bottom) {
    // Paths, and rotated or sheared maps, need the true corners, so the rectangle becomes a
    // polygon of its four transformed corners.
    if (fInPath || !fDC.DeviceTransform().AxisAligned()) {
        const TPointF corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        FillDevicePolygon(Transform(corners));
        return;
    }
    const TRect r = DeviceRect(left, top, right, bottom);
    if (!Afford(r)) return;
    PrepareShape();
    fCanvas.Rectangle(r);
}

void TMetafileRenderer::RoundRect(double left, double top, double right, double bottom,
                                  double width, double height) {
    const TXForm& m = fDC.DeviceTransform();
    // Inside a path or under rotation, the corners are not rounded and a plain rectangle is drawn
    // instead.
    if (fInPath || !m.AxisAligned()) {
        Rectangle(left, top, right, bottom);
        return;
    }
    const TRect r = DeviceRect(left, top, right, bottom);
    if (!Afford(r)) return;
    PrepareShape();
    // Corner sizes scale by M11 and M22 alone, which suffices here because the map is axis
    // aligned.
    fCanvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, ToPixel(std::abs(width * m.M11)),
                      ToPixel(std::abs(height * m.M22)));
}

void TMetafileRenderer::Ellipse(double left, double top, double right, double bottom) {
    if (fInPath || !fDC.DeviceTransform().AxisAligned()) {
        // The ellipse is approximated by EllipsePath around the box centre, with half the width
        // and half the height as radii, and is then filled as a polygon.
        const TContour logical =
            EllipsePath((left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2,
                        std::abs(bottom - top) / 2);
        FillDevicePolygon(Transform(logical));
        return;
    }
    const TRect r = DeviceRect(left, top, right, bottom);
    if (!Afford(r)) return;
    PrepareShape();
    fCanvas.Ellipse(r);
}

void TMetafileRenderer::ArcShape(TArcKind kind, double left, double top, double right,
                                 double bottom, TPointF start, TPointF end) {
    const TXForm& m = fDC.DeviceTransform();
    // Arcs run counter-clockwise on the device; a mirroring map or the
    // clockwise direction turns them round.
    const bool reverse = (m.Determinant() < 0) != fDC.State.Clockwise;
    if (fInPath || !m.AxisAligned()) {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
        // A box with no width or height has no arc, so nothing is drawn or added.
        if (rx <= 0 || ry <= 0) return;
        // Angles are measured after dividing by the radii, with y negated so that
        // counter-clockwise is positive in y-down coordinates.
        const double a0 = std::atan2(-(start.Y - cy) / ry, (start.X - cx) / rx);
        const double a1 = std::atan2(-(end.Y - cy) / ry, (end.X - cx) / rx);
        double sweep = fDC.State.Clockwise ? a1 - a0 : a1 - a0;
        const double full = 2 * std::numbers::pi;
        if (fDC.State.Clockwise) {
            // The sweep is forced into the direction in use: negative for clockwise and positive
            // otherwise. Equal start and end angles therefore give a full turn.
            while (sweep >= 0)
                sweep -= full;
        } else {
            while (sweep <= 0)
                sweep += full;
        }
        TContour logical = ArcPath(cx, cy, rx, ry, a0, sweep);
        // A pie adds the centre, so its polygon closes through it; a chord closes straight between
        // the arc's ends.
        if (kind == TArcKind::Pie) logical.push_back({cx, cy});
        std::vector<TPointF> device = Transform(logical);
        if (kind == TArcKind::Arc) {
            if (fInPath) {
                AddToPath(std::move(device), false);
                return;
            }
            if (!Afford(device)) return;
            // An open arc is only stroked, so the brush is not applied.
            ApplyPen();
            ApplyClip();
            fCanvas.Polyline(ToPixels(device));
            return;
        }
        FillDevicePolygon(device);
        return;
    }
    const TRect r = DeviceRect(left, top, right, bottom);
    if (!Afford(r)) return;
    PrepareShape();
    TPoint s = Device(start), e = Device(end);
    // When reverse holds, start and end swap so that the canvas's arc covers the intended part of
    // the ellipse.
    if (reverse) std::swap(s, e);
    switch (kind) {
    case TArcKind::Arc:
        fCanvas.Arc(r.Left, r.Top, r.Right, r.Bottom, s.X, s.Y, e.X, e.Y);
        break;
    case TArcKind::Chord:
        fCanvas.Chord(r.Left, r.Top, r.Right, r.Bottom, s.X, s.Y, e.X, e.Y);
        break;
    case TArcKind::Pie:
        fCanvas.Pie(r.Left, r.Top, r.Right, r.Bottom, s.X, s.Y, e.X, e.Y);
        break;
    }
}

// --- Paths --------------------------------------------------------------------------

void TMetafileRenderer::BeginPath() {
    // Starting a path discards any figures not yet used.
    fDC.State.Path.clear();
    fInPath = true;
}

void TMetafileRenderer::AbortPath() {
    fDC.State.Path.clear();
    fInPath = false;
}

void TMetafileRenderer::CloseFigure() {
    auto& path = fDC.State.Path;
    // Marks the last figure closed. With no figures it does nothing.
    if (!path.empty()) path.back().Closed = true;
}

void TMetafileRenderer::DrawContours(const std::vector<TPathFigure>& figures, bool fill,
                                     bool stroke) {
    std::vector<TPointF> all;
    for (const TPathFigure& f : figures)
        all.insert(all.end(), f.Points.begin(), f.Points.end());
    // The budget covers all figures once, whether they are filled, stroked or both.
    if (!Afford(all)) return;
    ApplyClip();
    if (fill) {
        std::vector<TPoint> points;
        std::vector<int> counts;
        for (const TPathFigure& f : figures) {
            // Figures under three points have no area, so they are left out of the fill but are
            // still stroked.
            if (f.Points.size() < 3) continue;
            for (const TPointF& p : f.Points)
                points.push_back({ToPixel(p.X), ToPixel(p.Y)});
            counts.push_back(static_cast<int>(f.Points.size()));
        }
        if (!counts.empty()) {
            ApplyBrush();
            // The fill is drawn without an outline. Any stroking comes afterwards, so outlines lie
            // on top.
            ClearPen();
            fCanvas.PolyPolygon(points, counts);
        }
    }
    if (!stroke) return;
    // ApplyBrush is called for the background colour, background mode and fill mode it sets.
    // ClearBrush then removes its fill, so closed figures are only outlined.
    ApplyBrush();
    ApplyPen();
    ClearBrush();
    for (const TPathFigure& f : figures) {
        const std::vector<TPoint> points = ToPixels(f.Points);
        if (f.Closed && points.size() >= 2) {
            fCanvas.Polygon(points);
        } else if (points.size() >= 2) {
            fCanvas.Polyline(points);
        }
    }
}

void TMetafileRenderer::FillPath() {
    DrawContours(fDC.State.Path, true, false);
    // Filling uses up the path, as stroking and clipping also do.
    fDC.State.Path.clear();
}

void TMetafileRenderer::StrokePath() {
    DrawContours(fDC.State.Path, false, true);
    fDC.State.Path.clear();
}

void TMetafileRenderer::StrokeAndFillPath() {
    DrawContours(fDC.State.Path, true, true);
    fDC.State.Path.clear();
}

void TMetafileRenderer::SelectClipPath() {
    // Clips to the bounding box of all path points, not to the path's outline, intersected with
    // the current clip. The path is cleared in every case.
    double x0 = kCoordinateLimit, y0 = kCoordinateLimit, x1 = -kCoordinateLimit,
           y1 = -kCoordinateLimit;
    for (const TPathFigure& f : fDC.State.Path) {
        for (const TPointF& p : f.Points) {
            x0 = std::min(x0, p.X);
            y0 = std::min(y0, p.Y);
            x1 = std::max(x1, p.X);
            y1 = std::max(y1, p.Y);
        }
    }
    fDC.State.Path.clear();
    // This holds only when the path had no points, and the clip is then left unchanged.
    if (x0 > x1) return;
    const TRect box{ToPixel(x0), ToPixel(y0), ToPixel(x1), ToPixel(y1)};
    fDC.State.Clip = IntersectRect(fDC.State.Clip.value_or(fBounds), box);
}

// --- Text, pixels, bitmaps ----------------------------------------------------------

void TMetafileRenderer::Text(double x, double y, uint32_t options, const TRect* logicalRect,
                             const std::string& text, std::span<const double> dx) {
    // Text inside a path is dropped.
    if (fInPath) return;
    ApplyClip();
    ApplyText();
    const TXForm& m = fDC.DeviceTransform();
    const double advanceScale = std::hypot(m.M11, m.M12);
    const size_t characters = DecodeUtf8(text).size();
    std::vector<int> deviceDx;
    if (!dx.empty()) {
        // Rounded positions, so that rounding does not add up along the line.
        double position = 0;
        int previous = 0;
        // Missing dx entries add nothing. With dx 1,1,1 at scale 0.5, the positions 0.5, 1.0 and
        // 1.5 round to 1, 1 and 2, giving steps 1, 0, 1.
        for (size_t i = 0; i < characters; ++i) {
            position += (i < dx.size() ? dx[i] : 0) * advanceScale;
            const int rounded = ToPixel(position);
            deviceDx.push_back(rounded - previous);
            previous = rounded;
        }
    }
    TRect rect;
    if (logicalRect != nullptr) {
        rect = DeviceRect(logicalRect->Left, logicalRect->Top, logicalRect->Right,
                          logicalRect->Bottom);
    }
    const bool updateCp = (fDC.State.TextAlign & TA_UPDATECP) != 0;
    // With update-position alignment the text starts at the current position, and the given x, y
    // are ignored.
    TPoint at = Device(updateCp ? fDC.State.Position : TPointF{x, y});
    // The glyphs, roughly: a square of the font's size each, to either side.
    const int64_t size = std::max<int64_t>(
        16, std::abs(ScaledFontSize(fDC.State.Font.LogFont.lfHeight, std::hypot(m.M21, m.M22))));
    // The reach is capped at 2^28 pixels so long strings cannot overflow. Ten characters at size
    // 20 reach 220 pixels on each side.
    const int64_t reach = std::min<int64_t>(int64_t(characters + 1) * size, 1 << 28);
    const TRect glyphs{ToPixel(double(at.X - reach)), ToPixel(double(at.Y - size)),
                       ToPixel(double(at.X + reach)), ToPixel(double(at.Y + size))};
    // Both the glyph estimate and, when one is given, the rectangle are charged.
    if (!Afford(glyphs, static_cast<int64_t>(characters)) ||
        (logicalRect != nullptr && !Afford(rect))) {
        return;
    }
    if (updateCp) fCanvas.MoveTo(at.X, at.Y);
    // Only the opaque and clipped options are passed on.
    fCanvas.ExtTextOut(at.X, at.Y, options & (ETO_OPAQUE | ETO_CLIPPED),
                       logicalRect != nullptr ? &rect : nullptr, text, deviceDx);
    if (updateCp) {
        // The canvas pen position after drawing is mapped back to logical units and becomes the
        // new current position.
        const TPoint moved = fCanvas.PenPos();
        fDC.State.Position = fDC.ToLogical({double(moved.X), double(moved.Y)});
    }
}

void TMetafileRenderer::SetPixel(double x, double y, TColor color) {
    if (fInPath) return;
    const TPoint p = Device(x, y);
    // A pixel costs its one-pixel box, grown for the pen width like any shape.
    if (!Afford(TRect{p.X, p.Y, p.X, p.Y})) return;
    ApplyClip();
    fCanvas.SetPixel(p.X, p.Y, Rgb(color));
}

void TMetafileRenderer::PatBlt(double x, double y, double width, double height, uint32_t rop) {
    if (fInPath) return;
    // Width and height are logical, and the rectangle is normalised, so negative sizes paint the
    // same area.
    const TRect r = DeviceRect(x, y, x + width, y + height);
    if (!Afford(r)) return;
    ApplyBrush();
    ApplyClip();
    fCanvas.PatBlt(r, rop);
}

void TMetafileRenderer::Blit(double x, double y, double width, double height,
                             const TPlatformBitmap& source, const TRect& sourceRect, uint32_t rop) {
    if (fInPath) return;
    const TPoint a = Device(x, y), b = Device(x + width, y + height);
    if (!Afford(TRect{a.X, a.Y, b.X, b.Y})) return;
    ApplyBrush();
    ApplyClip();
    // Unnormalised: a mirrored destination mirrors the picture.
    fCanvas.CopyRect(TRect{a.X, a.Y, b.X, b.Y}, source, sourceRect, rop);
}

// --- Clipping -----------------------------------------------------------------------

void TMetafileRenderer::IntersectClip(double left, double top, double right, double bottom) {
    // Narrows the current clip, or fBounds when there is none. An empty result stays stored as an
    // empty clip rather than removing clipping.
    fDC.State.Clip =
        IntersectRect(fDC.State.Clip.value_or(fBounds), DeviceRect(left, top, right, bottom));
}

void TMetafileRenderer::ExcludeClip(double left, double top, double right, double bottom) {
    // A rectangle clip can lose a band along one side; a hole in its middle
    // cannot be kept and is ignored.
    TRect clip = fDC.State.Clip.value_or(fBounds);
    const TRect cut = IntersectRect(clip, DeviceRect(left, top, right, bottom));
    if (cut.IsEmpty()) return;
    // Example: a clip from x 0 to 100 and a cut spanning its full height from 0 to 30 leave a clip
    // from 30 to 100. A cut from 40 to 60 leaves the clip unchanged.
    if (cut.Top <= clip.Top && cut.Bottom >= clip.Bottom) {
        if (cut.Left <= clip.Left)
            clip.Left = cut.Right;
        else if (cut.Right >= clip.Right)
            clip.Right = cut.Left;
    } else if (cut.Left <= clip.Left && cut.Right >= clip.Right) {
        if (cut.Top <= clip.Top)
            clip.Top = cut.Bottom;
        else if (cut.Bottom >= clip.Bottom)
            clip.Bottom = cut.Top;
    }
    // An emptied clip is stored as an empty rectangle, not as the absence of a clip.
    fDC.State.Clip = clip.IsEmpty() ? TRect{} : clip;
}

void TMetafileRenderer::SetClip(const TRect* logicalRect) {
    // A null rectangle removes clipping. Otherwise the clip is replaced rather than intersected,
    // and is kept within fBounds.
    if (logicalRect == nullptr) {
        fDC.State.Clip.reset();
        return;
    }
    fDC.State.Clip = IntersectRect(fBounds, DeviceRect(logicalRect->Left, logicalRect->Top,
                                                       logicalRect->Right, logicalRect->Bottom));
}

void TMetafileRenderer::ClipToReferenceRect(const TRect& rect, bool replace) {
    // The rectangle is mapped with the DC's placement transform, not its logical-to-device
    // mapping.
    const TXForm& placement = fDC.Placement();
    const TPointF a = placement.Apply(rect.Left, rect.Top);
    const TPointF b = placement.Apply(rect.Right, rect.Bottom);
    const TRect device =
        NormalizedRect(TRect{ToPixel(a.X), ToPixel(a.Y), ToPixel(b.X), ToPixel(b.Y)});
    // Replace starts from fBounds; otherwise the current clip is narrowed.
    const TRect base = replace ? fBounds : fDC.State.Clip.value_or(fBounds);
    fDC.State.Clip = IntersectRect(base, device);
}

} // namespace vellinor
