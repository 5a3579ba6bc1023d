// Rectangles, rounded rectangles, ellipses, arcs, chords and pies, and the
// brush-only operations.
//
// A figure of the box (x1, y1, x2, y2) covers, with a one-pixel pen, the pixels
// whose centres lie inside the figure inscribed in the box's pixel edges: the
// outline is the ring of those pixels that touch the outside, the brush fills
// the rest. Without a pen the brush fills the figure of the box one pixel
// smaller on the right and bottom, as the platform does. Wide and styled pens
// stroke the figure's path through the outer pixels' centres (inside the box
// with psInsideFrame).

#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "platform/Stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vellinor {

namespace {

// Shared tolerance, so a centre on an edge within rounding error counts the same in every test.
constexpr double kEpsilon = 1e-7;
constexpr double kPi = std::numbers::pi;

// First pixel index whose centre is at or past v; subtracting kEpsilon first makes 3.00000005 give
// 3, not 4, and the clamp keeps the cast in range.
int64_t CeilIndex(double v) {
    return static_cast<int64_t>(std::ceil(std::clamp(v - kEpsilon, -4e18, 4e18)));
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A box with elliptic corners in pixel-index coordinates; rows and columns
// whose centres fall inside [X0, X1) x [Y0, Y1) (trimmed by the corners).
struct TRoundBox {
    // Pixel n's centre sits at n; Rx and Ry are the corner radii, 0 for square corners.
    double X0, Y0, X1, Y1, Rx, Ry;

    // Gives columns [a, b) of row y, or false when the row is outside or empty; rows within a
    // corner's height shrink to the ellipse half-width dx at the row's distance dy. Example, edges
    // -0.5 to 3.5 with radii 2: row 0 has dy 1.5 and dx about 1.32, so [ceil(0.18), ceil(2.82)) =
    // [1, 3); row 1 gives [0, 4).
    bool Row(int64_t y, int64_t& a, int64_t& b) const {
        if (y < CeilIndex(Y0) || y >= CeilIndex(Y1)) return false;
        const double yc = static_cast<double>(y);
        const double top = Y0 + Ry, bottom = Y1 - Ry;
        const double dy = yc < top ? top - yc : (yc > bottom ? yc - bottom : 0.0);
        double dx = Rx;
        if (dy > 0 && Ry > 0) dx = Rx * std::sqrt(std::max(0.0, 1 - (dy / Ry) * (dy / Ry)));
        a = CeilIndex(X0 + Rx - dx);
        b = CeilIndex(X1 - Rx + dx);
        return a < b;
    }
};

// Which side of two rays (or of a chord) a pixel lies on; math orientation
// (y up) so that counter-clockwise on the screen is positive.
// Where a predicate holds in [a, b), given that along a row it holds on a
// prefix or a suffix (a half-plane): [from, to), found by bisection with the
// predicate itself, so that it agrees with testing every pixel.
template <typename TPredicate>
std::pair<int64_t, int64_t> HalfPlaneRun(int64_t a, int64_t b, const TPredicate& holds) {
    if (a >= b) return {a, a};
    const bool first = holds(a), last = holds(b - 1);
    if (first == last) return first ? std::pair{a, b} : std::pair{a, a};
    // The first x where it changes lies in (lo, hi].
    int64_t lo = a, hi = b - 1;
    // Invariant: holds(lo) equals first and holds(hi) does not. Example, [0, 10) holding from 6
    // on: lo/hi go 0/9, 4/9, 4/6, 5/6, giving [6, 10).
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (holds(mid) == first ? lo : hi) = mid;
    }
    return first ? std::pair{a, hi} : std::pair{hi, b};
}

// A wedge or chord segment that trims spans, in y-up coordinates relative to (Cx, Cy); Full turns
// the trimming off.
struct TSector {
    bool Full = true;
    bool Chord = false;
    double Cx = 0, Cy = 0;
    double Sx = 1, Sy = 0, Ex = 1, Ey = 0; // ray directions, or chord ends
    double Sweep = 2 * kPi;

    static double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
    double Px(int64_t x) const { return static_cast<double>(x) - Cx; }
    double Py(int64_t y) const { return Cy - static_cast<double>(y); }

    // The runs of row y in [a, b) inside the sector, left to right. Each of
    // its sides is a half-plane, so a row holds at most two runs.
    template <typename TEmit>
    void Runs(int64_t y, int64_t a, int64_t b, const TEmit& emit) const {
        if (Full) {
            emit(a, b);
            return;
        }
        const double py = Py(y);
        // The segment is on or to the right of the directed chord S to E, where the
        // counter-clockwise arc lies: for S (1, 0) and E (0, 1) the arc midpoint tests -0.41 and
        // the centre 1, so the centre is left out.
        if (Chord) {
            const double dx = Ex - Sx, dy = Ey - Sy;
            const auto [from, to] = HalfPlaneRun(
                a, b, [&](int64_t x) { return dx * (py - Sy) - dy * (Px(x) - Sx) <= kEpsilon; });
            if (from < to) emit(from, to);
            return;
        }
        // Up to a half turn the wedge is convex, left of the start ray and right of the end ray
        // with edges included, so the two runs intersect to one.
        if (Sweep <= kPi) {
            const auto [f1, t1] = HalfPlaneRun(
                a, b, [&](int64_t x) { return Cross(Sx, Sy, Px(x), py) >= -kEpsilon; });
            const auto [f2, t2] = HalfPlaneRun(
                a, b, [&](int64_t x) { return Cross(Px(x), py, Ex, Ey) >= -kEpsilon; });
            const int64_t from = std::max(f1, f2), to = std::min(t1, t2);
            if (from < to) emit(from, to);
            return;
        }
        // More than a half turn: all but the wedge between the two rays.
        const auto [f1, t1] =
            HalfPlaneRun(a, b, [&](int64_t x) { return Cross(Ex, Ey, Px(x), py) > kEpsilon; });
        const auto [f2, t2] =
            HalfPlaneRun(a, b, [&](int64_t x) { return Cross(Px(x), py, Sx, Sy) > kEpsilon; });
        // This is the row's run in the wedge from E counter-clockwise to S, which is under a half
        // turn and so convex; the strict tests keep pixels on the rays inside the figure.
        const int64_t outFrom = std::max(f1, f2), outTo = std::min(t1, t2);
        if (outFrom >= outTo) {
            emit(a, b);
            return;
        }
        if (a < outFrom) emit(a, outFrom);
        if (outTo < b) emit(outTo, b);
    }
};

double RayAngle(double dx, double dy) {
    return (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
}

// Sweep from a to b counter-clockwise, in (0, 2 pi]; equal angles give 2 pi.
double SweepBetween(double a, double b) {
    // fmod keeps the sign of b - a, so a = pi/2, b = 0 gives -pi/2, lifted to 3 pi/2.
    double s = std::fmod(b - a, 2 * kPi);
    if (s <= 1e-12) s += 2 * kPi;
    return s;
}

// Parametric angle of the ellipse point in direction phi.
double ParamAngle(double phi, double rx, double ry) {
    // From x = rx cos t and y = ry sin t, tan t = rx tan phi / ry. Example rx 2, ry 1, phi 45
    // degrees: t is about 63.4 degrees and the point (0.89, 0.89) lies on the ray.
    return std::atan2(rx * std::sin(phi), ry * std::cos(phi));
}

// The point where the ray in direction phi meets the ellipse (screen coords).
TPointF RayPoint(double cx, double cy, double rx, double ry, double phi) {
    const double t = ParamAngle(phi, rx, ry);
    return {cx + rx * std::cos(t), cy - ry * std::sin(t)};
}

TPoint Rounded(TPointF p) {
    // Halves round up, 2.5 to 3 and -2.5 to -2.
    return {Clamp32(static_cast<int64_t>(std::floor(std::clamp(p.X, -4e18, 4e18) + 0.5))),
            Clamp32(static_cast<int64_t>(std::floor(std::clamp(p.Y, -4e18, 4e18) + 0.5)))};
}

TContour RoundRectPath(double l, double t, double r, double b, double rx, double ry) {
    // Radii are capped at half a side; a zero radius on either axis gives a plain rectangle.
    rx = std::clamp(rx, 0.0, (r - l) / 2);
    ry = std::clamp(ry, 0.0, (b - t) / 2);
    if (rx <= 0 || ry <= 0) return {{l, t}, {r, t}, {r, b}, {l, b}};
    TContour path;
    // Quarter arcs with start angles a quarter turn apart; the step from one arc's end to the next
    // one's start forms a straight side.
    auto corner = [&](double cx, double cy, double start) {
        const TContour arc = ArcPath(cx, cy, rx, ry, start, kPi / 2);
        path.insert(path.end(), arc.begin(), arc.end());
    };
    corner(r - rx, t + ry, 0);           // top-right
    corner(l + rx, t + ry, kPi / 2);     // top-left
    corner(l + rx, b - ry, kPi);         // bottom-left
    corner(r - rx, b - ry, 3 * kPi / 2); // bottom-right
    return path;
}

} // namespace

void TCanvas::DrawFigure(TFigure figure, int x1, int y1, int x2, int y2, int cornerWidth,
                         int cornerHeight, TPoint start, TPoint end) {
    const double l = std::min(x1, x2), r = std::max(x1, x2);
    const double t = std::min(y1, y2), b = std::max(y1, y2);
    if (r - l < 1 || b - t < 1) return;
    TRasterTarget target(fTarget);
    RealizeObjects();
    const TRect clip = EffectiveClip();
    if (clip.IsEmpty()) return;
    const bool penShown = fPen.Style != psClear;
    const bool wide = fPen.IsWide();
    // Only a one-pixel solid or inside-frame pen uses the pixel ring below; other pens, and no
    // pen, use the path and the inner box.
    const bool thinSolid =
        penShown && !wide && (fPen.Style == psSolid || fPen.Style == psInsideFrame);

    // Radii for a w by h box: none for rectangles, half the corner size capped at the box for
    // round rectangles, half the box otherwise.
    auto radiiOf = [&](double w, double h) -> std::pair<double, double> {
        switch (figure) {
        case TFigure::Rectangle:
            return {0, 0};
        case TFigure::RoundRect:
            return {std::min<double>(std::abs(static_cast<double>(cornerWidth)), w) / 2,
                    std::min<double>(std::abs(static_cast<double>(cornerHeight)), h) / 2};
        default:
            return {w / 2, h / 2};
        }
    };
    const auto [erx, ery] = radiiOf(r - l, b - t);
    // Pixel edges of the box; a (0, 0, 4, 4) ellipse has rows [1, 3), [0, 4), [0, 4), [1, 3).
    const TRoundBox edge{l - 0.5, t - 0.5, r - 0.5, b - 0.5, erx, ery};
    const auto [irx, iry] = radiiOf(r - l - 1, b - t - 1);
    // The brush-only figure, one pixel smaller on the right and bottom, with radii recomputed for
    // that size.
    const TRoundBox inner{l - 0.5, t - 0.5, r - 1.5, b - 1.5, irx, iry};

    // Centre path of the figure (through the outer pixels' centres).
    double pl = l, pr = r - 1, pt = t, pb = b - 1;
    // The path moves in by half the width so the stroke's outer edge meets the pixel edges: l 0, r
    // 10 and width 4 give pl 1.5 and pr 7.5, a stroke from -0.5 to 9.5. A pen wider than the box
    // collapses the path to the centre line.
    if (wide && fPen.Style == psInsideFrame) {
        const double half = std::max(fPen.Width, 1) / 2.0;
        pl = l - 0.5 + half;
        pr = r - 0.5 - half;
        pt = t - 0.5 + half;
        pb = b - 0.5 - half;
        if (pr < pl) pl = pr = (l + r - 1) / 2;
        if (pb < pt) pt = pb = (t + b - 1) / 2;
    }
    const double cx = (pl + pr) / 2, cy = (pt + pb) / 2;
    const double prx = (pr - pl) / 2, pry = (pb - pt) / 2;

    TSector sector;
    double startAngle = 0, sweep = 2 * kPi;
    if (figure == TFigure::Arc || figure == TFigure::Chord || figure == TFigure::Pie) {
        const double sx = start.X - cx, sy = cy - start.Y;
        const double ex = end.X - cx, ey = cy - end.Y;
        startAngle = RayAngle(sx, sy);
        sweep = SweepBetween(startAngle, RayAngle(ex, ey));
        sector.Cx = cx;
        sector.Cy = cy;
        sector.Sweep = sweep;
        sector.Full = sweep >= 2 * kPi - 1e-12;
        if (figure == TFigure::Chord) {
            // Chord ends are the ray points on the path ellipse, turned y-up to match Px and Py.
            const TPointF s = RayPoint(0, 0, prx, pry, startAngle);
            const TPointF e = RayPoint(0, 0, prx, pry, startAngle + sweep);
            sector.Chord = true;
            sector.Sx = s.X;
            sector.Sy = -s.Y;
            sector.Ex = e.X;
            sector.Ey = -e.Y;
        } else {
            sector.Sx = std::cos(startAngle);
            sector.Sy = std::sin(startAngle);
            sector.Ex = std::cos(startAngle + sweep);
            sector.Ey = std::sin(startAngle + sweep);
        }
    }

    const int64_t rowFirst = std::max<int64_t>(clip.Top, static_cast<int64_t>(t));
    const int64_t rowLast =
        std::min<int64_t>(int64_t{clip.Bottom} - 1, static_cast<int64_t>(b) - 1);
    // Clips the span to the clip's columns, then keeps only its parts inside the sector.
    auto emit = [&](TSpanList& out, int64_t y, int64_t a, int64_t bEnd) {
        a = std::max<int64_t>(a, clip.Left);
        bEnd = std::min<int64_t>(bEnd, clip.Right);
        if (a >= bEnd) return;
        sector.Runs(y, a, bEnd, [&](int64_t from, int64_t to) {
            out.push_back({Clamp32(y), Clamp32(from), Clamp32(to)});
        });
    };

    TSpanList fill;
    TOutline outline;
    const bool filled = figure != TFigure::Arc && fBrush.Style != bsClear;
    if (thinSolid) {
        for (int64_t y = rowFirst; y <= rowLast; ++y) {
            int64_t a, e;
            // Ring pixels have a horizontal or vertical neighbour outside: the interior is cut to
            // columns strictly inside the row's ends and inside the rows above and below. For the
            // 4 by 4 ellipse, row 1 [0, 4) between [1, 3) and [0, 4) keeps [1, 3) as fill and [0,
            // 1), [3, 4) as outline.
            if (!edge.Row(y, a, e)) continue;
            int64_t ua, ub, da, db;
            const bool up = edge.Row(y - 1, ua, ub);
            const bool down = edge.Row(y + 1, da, db);
            int64_t ia = a + 1, ib = e - 1;
            // A row with no figure row above or below is outline throughout.
            if (up && down) {
                ia = std::max({ia, ua, da});
                ib = std::min({ib, ub, db});
            } else {
                ib = ia;
            }
            if (ia < ib) {
                emit(outline.On, y, a, ia);
                emit(outline.On, y, ib, e);
                if (filled) emit(fill, y, ia, ib);
            } else {
                emit(outline.On, y, a, e);
            }
        }
        if (!sector.Full && figure != TFigure::Arc) {
            // The straight sides, inclusive of both ends.
            const TPoint s = Rounded(RayPoint(cx, cy, prx, pry, startAngle));
            const TPoint e = Rounded(RayPoint(cx, cy, prx, pry, startAngle + sweep));
            const TPoint c = Rounded({cx, cy});
            auto side = [&](TPoint p, TPoint q) {
                RasterLine(p, q, clip, [&](int x, int y, int64_t) {
                    outline.On.push_back({y, x, x + 1});
                });
                if (clip.Contains(q)) outline.On.push_back({q.Y, q.X, q.X + 1});
            };
            if (figure == TFigure::Pie) {
                side(c, s);
                side(c, e);
            } else {
                side(s, e);
            }
        }
        NormalizeSpans(outline.On);
    } else {
        if (filled) {
            for (int64_t y = rowFirst; y <= rowLast; ++y) {
                int64_t a, e;
                if (inner.Row(y, a, e)) emit(fill, y, a, e);
            }
        }
        if (penShown) {
            TContour path;
            bool closed = true;
            switch (figure) {
            case TFigure::Rectangle:
                path = {{pl, pt}, {pr, pt}, {pr, pb}, {pl, pb}};
                break;
            case TFigure::RoundRect: {
                // inset is 0 unless an inside-frame pen moved the path; the radii drop by it plus
                // half a pixel, so the path runs through the outer pixels' centres.
                const double inset = pl - l;
                path = RoundRectPath(pl, pt, pr, pb, std::max(0.0, erx - inset - 0.5),
                                     std::max(0.0, ery - inset - 0.5));
                break;
            }
            case TFigure::Ellipse:
                path = EllipsePath(cx, cy, prx, pry);
                break;
            default: {
                // Ray angles become parametric ones so the path ends on the rays; the sweep is
                // recomputed because the parametric sweep can differ from the ray sweep.
                const double ts = ParamAngle(startAngle, prx, pry);
                double te = ParamAngle(startAngle + sweep, prx, pry);
                double paramSweep = sector.Full ? 2 * kPi : SweepBetween(ts, te);
                path = ArcPath(cx, cy, prx, pry, ts, paramSweep);
                if (figure == TFigure::Arc) closed = false;
                // A pie's path returns through the centre; a chord's closes straight across its
                // two ends.
                if (figure == TFigure::Pie && !sector.Full) path.push_back({cx, cy});
                break;
            }
            }
            PathOutline(std::span<const TContour>(&path, 1), closed, outline);
        }
    }
    PaintShape(target, fill, outline);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    DrawFigure(TFigure::Rectangle, x1, y1, x2, y2, 0, 0, {}, {});
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    DrawFigure(TFigure::RoundRect, x1, y1, x2, y2, cornerWidth, cornerHeight, {}, {});
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    DrawFigure(TFigure::Ellipse, x1, y1, x2, y2, 0, 0, {}, {});
}

// (x3, y3) and (x4, y4) only give directions from the centre; the curve runs counter-clockwise on
// screen from the first direction to the second.
void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    DrawFigure(TFigure::Arc, x1, y1, x2, y2, 0, 0, {x3, y3}, {x4, y4});
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    DrawFigure(TFigure::Chord, x1, y1, x2, y2, 0, 0, {x3, y3}, {x4, y4});
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    DrawFigure(TFigure::Pie, x1, y1, x2, y2, 0, 0, {x3, y3}, {x4, y4});
}

// --- Brush operations -----------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
    RealizeObjects();
    // Rows of the rectangle inside the clip are painted one at a time.
    if (fBrush.Style == bsClear) return;
    const TRect r = IntersectRect(rect, EffectiveClip());
    if (r.IsEmpty()) return;
    TRasterTarget target(fTarget);
    TPaint paint = BrushPaint(target, fBrush);
    paint.Rop2 = 13;
    for (int y = r.Top; y < r.Bottom; ++y)
        target.PaintSpan(y, r.Left, r.Right, paint);
}

void TCanvas::FrameRect(const TRect& rect) {
    RealizeObjects();
    if (fBrush.Style == bsClear || rect.IsEmpty()) return;
    TRasterTarget target(fTarget);
    TPaint paint = BrushPaint(target, fBrush);
    paint.Rop2 = 13;
    // Top row, bottom row when different, and the two side pixels of each row between, those rows
    // limited to the clip: (0, 0, 5, 3) gives [0, 5) on rows 0 and 2, and [0, 1) and [4, 5) on row
    // 1.
    TSpanList ring{{rect.Top, rect.Left, rect.Right}};
    if (rect.Bottom - 1 > rect.Top) ring.push_back({rect.Bottom - 1, rect.Left, rect.Right});
    const TRect clip = EffectiveClip();
    const int64_t first = std::max<int64_t>(int64_t{rect.Top} + 1, clip.Top);
    const int64_t last = std::min<int64_t>(int64_t{rect.Bottom} - 1, clip.Bottom);
    for (int64_t y = first; y < last; ++y) {
        const auto row = static_cast<int32_t>(y);
        ring.push_back({row, rect.Left, rect.Left + 1});
        if (rect.Right - 1 > rect.Left) ring.push_back({row, rect.Right - 1, rect.Right});
    }
    Paint(target, ring, paint);
}

void TCanvas::PatBlt(const TRect& rect, uint32_t rop) {
    const TRect r = IntersectRect(NormalizedRect(rect), EffectiveClip());
    if (r.IsEmpty()) return;
    RealizeObjects();
    // The third byte of rop is an 8-entry truth table: bit k is the result for pattern k & 4,
    // source k & 2 and destination k & 1.
    const unsigned code = (rop >> 16) & 0xFF;
    // Equal nibbles mean the pattern bit does not change the result, so a clear brush need not
    // stop the operation.
    const bool usesPattern = ((code >> 4) & 0x0F) != (code & 0x0F);
    if (usesPattern && fBrush.Style == bsClear) return;
    TRasterTarget target(fTarget);
    const uint32_t fore = target.DeviceValue(fBrush.Color);
    const uint32_t back = target.DeviceValue(fBkColor);
    const bool hatched = IsHatchStyle(fBrush.Style);
    const bool opaque = fBkMode == OPAQUE;
    // The complements below set high bits; this keeps results within the pixel width, 0xFFFF at 16
    // bits.
    const uint32_t mask =
        target.BitCount() >= 32 ? 0xFFFFFFFFu : (1u << std::min(target.BitCount(), 31)) - 1;
    for (int y = r.Top; y < r.Bottom; ++y) {
        // Each hatch row is an 8-bit mask, read from its top bit at x & 7.
        const uint8_t bits = HatchPatternRow(fBrush.Style, y);
        for (int x = r.Left; x < r.Right; ++x) {
            uint32_t p = fore;
            if (hatched) {
                const bool on = (bits >> (7 - (x & 7))) & 1;
                // In transparent mode off pixels are left alone only when the pattern matters;
                // otherwise they take the background.
                if (!on && !opaque && usesPattern) continue;
                p = on ? fore : back;
            }
            const uint32_t d = target.Get(x, y);
            uint32_t result = 0;
            // One product term per set bit with source 0: bits 4 and 5 alone give (p & ~d) | (p &
            // d), which is p.
            for (unsigned k = 0; k < 8; ++k) {
                // No source: only the terms with S = 0 count.
                if (((code >> k) & 1) == 0 || (k & 2) != 0) continue;
                result |= ((k & 4) ? p : ~p) & ((k & 1) ? d : ~d);
            }
            target.Put(x, y, result & mask);
        }
    }
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    const TRect r = NormalizedRect(rect);
    if (r.IsEmpty()) return;
    const TRect clip = EffectiveClip();
    TRasterTarget target(fTarget);
    // Flips the low 24 bits, or every bit of narrower pixels.
    const uint32_t mask =
        target.BitCount() >= 32 ? 0x00FFFFFFu : (1u << std::min(target.BitCount(), 24)) - 1;
    auto flip = [&](int64_t x, int64_t y) {
        // Only pixels with x + y even flip, and XOR twice restores them, so drawing the same
        // rectangle again erases it.
        if (((x + y) & 1) != 0) return;
        if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom) return;
        const int xi = static_cast<int>(x), yi = static_cast<int>(y);
        target.Put(xi, yi, target.Get(xi, yi) ^ mask);
    };
    // Bounds stop one pixel past the clip so huge rectangles stay cheap; flip makes the exact
    // test.
    const int64_t x0 = std::max<int64_t>(r.Left, clip.Left - 1);
    const int64_t x1 = std::min<int64_t>(r.Right, clip.Right + 1);
    for (int64_t x = x0; x < x1; ++x) {
        flip(x, r.Top);
        // Skipped when the bottom row is the top row, which would flip it back.
        if (r.Bottom - 1 > r.Top) flip(x, int64_t{r.Bottom} - 1);
    }
    const int64_t y0 = std::max<int64_t>(int64_t{r.Top} + 1, clip.Top - 1);
    const int64_t y1 = std::min<int64_t>(int64_t{r.Bottom} - 1, clip.Bottom + 1);
    for (int64_t y = y0; y < y1; ++y) {
        flip(r.Left, y);
        if (r.Right - 1 > r.Left) flip(int64_t{r.Right} - 1, y);
    }
}

} // namespace vellinor
