/*
 * Turns geometry into polygons for filling. EllipsePath, ArcPath and FlattenBezier flatten curves
 * into points. StrokePolyline outlines a polyline as one rectangle per segment, plus separate join
 * and cap pieces. DashPolyline cuts a polyline into the on-runs of a dash pattern, keeping only
 * what lies inside a visible box. Emit is the single route by which stroke pieces reach the
 * output: it drops contours with fewer than three points and reverses any with negative signed
 * area, so all pieces share one orientation. The pieces overlap and are left to be filled together
 * rather than merged.
 */
#include "platform/Stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellinor {

namespace {

constexpr double kPi = std::numbers::pi;
// The largest ratio of miter length to half width before a miter falls back to a bevel; see
// EmitJoin.
constexpr double kMiterLimit = 10.0;
// Upper bound on the number of segments for any one flattened curve or disc.
constexpr int kMaxCurveSegments = 2048;

// Segment count for a circular sweep of the given radius. The step angle is chosen so that the
// chord's sagitta, radius x (1 - cos(step / 2)), equals a quarter pixel. For radius 10 the step is
// about 0.448, so a full circle gets ceil(14.02) = 15 segments. The result is clamped to 4 ...
// 2048.
int SegmentsFor(double radius, double sweep) {
    // Radii of half a pixel or less, and NaN, fall back to one segment per eighth of a turn, with
    // at least 4 (a full circle gets 8).
    if (!(radius > 0.5))
        return std::max(4, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 4))));
    // Keep the chord within a quarter pixel of the curve.
    const double step = 2 * std::acos(std::max(-1.0, 1 - 0.25 / radius));
    // The step floor of 1e-3 bounds the count for huge radii before the clamp applies.
    const double n = std::ceil(std::abs(sweep) / std::max(step, 1e-3));
    return static_cast<int>(std::clamp(n, 4.0, static_cast<double>(kMaxCurveSegments)));
}

// Shoelace formula, wrapping from the last point back to the first; the sign gives the winding.
double SignedArea(const TContour& c) {
    double a = 0;
    for (size_t i = 0, n = c.size(); i < n; ++i) {
        const TPointF p = c[i], q = c[(i + 1) % n];
        a += p.X * q.Y - q.X * p.Y;
    }
    return a / 2;
}

void Emit(TContour c, std::vector<TContour>& out) {
    if (c.size() < 3) return;
    if (SignedArea(c) < 0) std::reverse(c.begin(), c.end());
    out.push_back(std::move(c));
}

// Edges the round joins and caps of one stroke may add in all: a long
// flattened curve under a wide round pen would otherwise put thousands of
// edges at every vertex (seconds of filling for a few hundred bytes of file).
constexpr size_t kRoundEdgeBudget = size_t{1} << 20;
// Floor for disc segment counts when the budget forces them coarser.
constexpr int kFewestDiscSegments = 8;

// Samples the same way as EllipsePath does for a circle, but with a given segment count; y is
// subtracted, so y decreases as t grows.
TContour DiscPath(TPointF centre, double radius, int segments) {
    TContour c;
    c.reserve(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const double t = 2 * kPi * i / segments;
        c.push_back({centre.X + radius * std::cos(t), centre.Y - radius * std::sin(t)});
    }
    return c;
}

void EmitDisc(TPointF centre, double radius, int segments, std::vector<TContour>& out) {
    Emit(DiscPath(centre, radius, segments), out);
}

// Coincident points give (1, 0), so callers always get a usable direction.
TPointF Unit(TPointF a, TPointF b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len = std::hypot(dx, dy);
    return len > 0 ? TPointF{dx / len, dy / len} : TPointF{1, 0};
}

// Fills the wedge at vertex v between the segment rectangles arriving along d1 and leaving along
// d2. A round join is a whole disc. Otherwise the piece lies on the outer side of the turn and is
// built from the two rectangle corners a and b.
void EmitJoin(TPointF v, TPointF d1, TPointF d2, double half, TPenJoin join, int discSegments,
              std::vector<TContour>& out) {
    if (join == pjRound) {
        EmitDisc(v, half, discSegments, out);
        return;
    }
    const double cross = d1.X * d2.Y - d1.Y * d2.X;
    // Collinear and in the same direction, the rectangles already meet, so no piece is needed. A
    // full reversal (dot -1) goes on to the bevel branch.
    if (std::abs(cross) < 1e-12 && d1.X * d2.X + d1.Y * d2.Y > 0) return; // straight on
    // When cross > 0 the normals are flipped so that n1 and n2 point to the outside of the turn.
    // For example, d1 = (1, 0) and d2 = (0, 1) give cross 1 and n1 = (0, -1).
    const double side = cross > 0 ? -1.0 : 1.0;
    const TPointF n1{-d1.Y * side, d1.X * side};
    const TPointF n2{-d2.Y * side, d2.X * side};
    const TPointF a{v.X + n1.X * half, v.Y + n1.Y * half};
    const TPointF b{v.X + n2.X * half, v.Y + n2.Y * half};
    const double dot = n1.X * n2.X + n1.Y * n2.Y;
    // The miter tip lies half x sqrt(2 / (1 + dot)) from v, so this test compares that length over
    // half with kMiterLimit. The 1e-9 guard keeps near-reversals from dividing by zero. A
    // right-angle turn has dot 0, a ratio of about 1.41 and a tip at v + (n1 + n2) x half.
    if (join == pjMiter && 1 + dot > 1e-9 && std::sqrt(2 / (1 + dot)) <= kMiterLimit) {
        const double k = half / (1 + dot);
        const TPointF m{v.X + (n1.X + n2.X) * k, v.Y + (n1.Y + n2.Y) * k};
        Emit({v, a, m, b}, out);
    } else {
        // Bevel: the triangle from v to the two outer corners, also used when a miter would be too
        // long.
        Emit({v, a, b}, out);
    }
}

// Drops points with a non-finite coordinate and consecutive exact duplicates. For a closed contour
// it also drops a last point equal to the first, since the wrap-around edge already closes it.
TContour WithoutRepeats(const TContour& points, bool closed) {
    TContour p;
    p.reserve(points.size());
    for (const TPointF& q : points) {
        if (!std::isfinite(q.X) || !std::isfinite(q.Y)) continue;
        if (p.empty() || p.back().X != q.X || p.back().Y != q.Y) p.push_back(q);
    }
    if (closed && p.size() > 1 && p.front().X == p.back().X && p.front().Y == p.back().Y)
        p.pop_back();
    return p;
}

} // namespace

// Closed contour of n points, with the first not repeated at the end; the larger radius sets n.
TContour EllipsePath(double cx, double cy, double rx, double ry) {
    const int n = SegmentsFor(std::max(std::abs(rx), std::abs(ry)), 2 * kPi);
    TContour c;
    c.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        c.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
    }
    return c;
}

// Open path of n + 1 points including both ends; a negative sweep runs the other way and still
// gets a positive count.
TContour ArcPath(double cx, double cy, double rx, double ry, double start, double sweep) {
    const int n = SegmentsFor(std::max(std::abs(rx), std::abs(ry)), sweep);
    TContour c;
    c.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = start + sweep * i / n;
        c.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
    }
    return c;
}

// Appends the points for t = 1/n ... 1 but not p0, which the caller's contour must already hold. n
// comes from Wang's bound with a 0.25 pixel tolerance, n = ceil(sqrt(3 x dd)). For example, dd =
// 12 gives 6 segments, and a straight curve (dd 0) gives 1.
void FlattenBezier(TPointF p0, TPointF p1, TPointF p2, TPointF p3, TContour& out) {
    // Segment count from the control polygon's deviation (Wang's bound).
    const double ddx = std::max(std::abs(p0.X - 2 * p1.X + p2.X), std::abs(p1.X - 2 * p2.X + p3.X));
    const double ddy = std::max(std::abs(p0.Y - 2 * p1.Y + p2.Y), std::abs(p1.Y - 2 * p2.Y + p3.Y));
    const double dd = std::hypot(ddx, ddy);
    double n = std::ceil(std::sqrt(dd * 3.0 / (4 * 0.25)));
    // NaN or infinite control points give the maximum count instead of casting NaN.
    if (!std::isfinite(n)) n = kMaxCurveSegments;
    const int segments =
        static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxCurveSegments)));
    for (int i = 1; i <= segments; ++i) {
        const double t = static_cast<double>(i) / segments, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(
            {a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
    }
}

// Each segment becomes one rectangle of the stroke width. Joins fill the gaps at vertices, and
// caps are added for open polylines only.
void StrokePolyline(const TContour& points, bool closed, double width, TPenEndCap cap,
                    TPenJoin join, std::vector<TContour>& out) {
    const TContour p = WithoutRepeats(points, closed);
    // Widths under 1, including 0 and negative ones, draw as width 1.
    const double half = std::max(width, 1.0) / 2;
    if (p.size() < 2) return;
    // A closed polyline also strokes the edge from the last point back to the first.
    const size_t segments = closed ? p.size() : p.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        TPointF a = p[i];
        TPointF b = p[(i + 1) % p.size()];
        const TPointF d = Unit(a, b);
        // Square caps lengthen only the first and last segments, by half the width each; butt caps
        // add nothing.
        if (!closed && cap == pecSquare) {
            if (i == 0) a = {a.X - d.X * half, a.Y - d.Y * half};
            if (i + 1 == segments) b = {b.X + d.X * half, b.Y + d.Y * half};
        }
        const TPointF n{-d.Y * half, d.X * half};
        Emit({{a.X + n.X, a.Y + n.Y},
              {b.X + n.X, b.Y + n.Y},
              {b.X - n.X, b.Y - n.Y},
              {a.X - n.X, a.Y - n.Y}},
             out);
    }
    // Discs as fine as the radius asks, unless the stroke has so many of them
    // that the budget says coarser (never below kFewestDiscSegments).
    const size_t discs = p.size() + 2;
    // The budget is spread over one disc per vertex plus two for caps. A half width of 50 asks for
    // 32 segments, but with 100000 points the budget allows 1048576 / 100002 = 10, so 10 are used.
    const int discSegments = std::max(
        kFewestDiscSegments,
        std::min(SegmentsFor(half, 2 * kPi),
                 static_cast<int>(std::min<size_t>(kRoundEdgeBudget / discs, kMaxCurveSegments))));
    // Open polylines join only the inner vertices; closed ones join every vertex, wrapping prev
    // and next.
    const size_t first = closed ? 0 : 1;
    const size_t last = closed ? p.size() : p.size() - 1;
    for (size_t i = first; i < last; ++i) {
        const TPointF prev = p[(i + p.size() - 1) % p.size()];
        const TPointF v = p[i];
        const TPointF next = p[(i + 1) % p.size()];
        EmitJoin(v, Unit(prev, v), Unit(v, next), half, join, discSegments, out);
    }
    if (!closed && cap == pecRound) {
        EmitDisc(p.front(), half, discSegments, out);
        EmitDisc(p.back(), half, discSegments, out);
    }
}

// Walks the pattern along the path, where even-indexed runs draw and odd ones skip, and returns
// each visible on-run as an open polyline. A dash continues across vertices while it stays inside
// the visible box, and leaving the box ends it. Hidden stretches still advance the pattern, so the
// phase matches an unclipped walk.
std::vector<TContour> DashPolyline(const TContour& points, bool closed,
                                   std::span<const double> pattern, const TRect& visible) {
    std::vector<TContour> dashes;
    TContour p = WithoutRepeats(points, closed);
    if (p.size() < 2 || pattern.empty()) return dashes;
    // Repeating the first point lets the loop treat the wrap-around edge as an ordinary segment.
    if (closed) p.push_back(p.front());
    double period = 0;
    for (double d : pattern)
        period += d;
    // A zero, negative or NaN total length has no period to walk.
    if (!(period > 0)) return dashes;
    // Dashes are produced from `index`/`left` (the run being walked and what is
    // left of it) along the path.
    size_t index = 0;
    double left = pattern[0];
    TContour current;
    auto advance = [&](double distance) {
        // Skips `distance` of pattern without producing anything.
        double d = std::fmod(distance, period);
        while (d > 0) {
            if (d < left) {
                left -= d;
                return;
            }
            d -= left;
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
    };
    const double vx0 = visible.Left, vy0 = visible.Top, vx1 = visible.Right, vy1 = visible.Bottom;
    for (size_t s = 0; s + 1 < p.size(); ++s) {
        const TPointF a = p[s], b = p[s + 1];
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        if (!(len > 0)) continue;
        // The part of the segment inside the visible box (Liang-Barsky).
        double t0 = 0, t1 = 1;
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        // Pairs (p, q) for the left, right, top and bottom edges: entering edges (p < 0) raise t0,
        // and leaving ones lower t1.
        const double pq[4][2] = {
            {-dx, a.X - vx0}, {dx, vx1 - a.X}, {-dy, a.Y - vy0}, {dy, vy1 - a.Y}};
        bool outside = false;
        for (const auto& [pp, qq] : pq) {
            // A segment parallel to this edge is wholly outside if it lies beyond it; otherwise
            // this edge sets no limit.
            if (pp == 0) {
                if (qq < 0) outside = true;
                continue;
            }
            const double r = qq / pp;
            if (pp < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        // With no visible part, any open dash ends and the pattern skips the segment's whole
        // length.
        if (outside || t0 > t1) {
            if (!current.empty()) dashes.push_back(std::move(current)), current.clear();
            advance(len);
            continue;
        }
        double pos = 0;
        // When the segment enters the box partway along, any dash from before the gap ends and the
        // pattern moves over the hidden start.
        if (t0 > 0) {
            if (!current.empty()) dashes.push_back(std::move(current)), current.clear();
            advance(t0 * len);
            pos = t0 * len;
        }
        const double end = t1 * len;
        while (pos < end) {
            // Each step stops at the end of the current run or of the visible part, whichever
            // comes first.
            const double step = std::min(left, end - pos);
            const bool on = index % 2 == 0;
            const TPointF from{a.X + dx * pos / len, a.Y + dy * pos / len};
            const TPointF to{a.X + dx * (pos + step) / len, a.Y + dy * (pos + step) / len};
            if (on) {
                if (current.empty()) current.push_back(from);
                current.push_back(to);
            }
            pos += step;
            left -= step;
            // The small tolerance keeps rounding leftovers of a run from causing a near-zero extra
            // step.
            if (left <= 1e-9) {
                if (on && !current.empty()) dashes.push_back(std::move(current)), current.clear();
                index = (index + 1) % pattern.size();
                left = pattern[index];
            }
        }
        // Leaving the box before the segment's end closes the dash and skips the hidden tail.
        if (end < len) {
            if (!current.empty()) dashes.push_back(std::move(current)), current.clear();
            advance(len - end);
        }
    }
    // A dash still open at the end of the path is kept.
    if (!current.empty()) dashes.push_back(std::move(current));
    return dashes;
}

} // namespace vellinor
