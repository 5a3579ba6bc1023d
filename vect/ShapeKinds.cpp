// How each kind of object is drawn with the canvas (text objects go on to
// LayoutText). Labels of rulers, angles and labelled lines are kept simple:
// one line of text in a box near the shape.

#include "platform/PlatformBitmap.h"
#include "vect/MeasureUnits.h"
#include "vect/ShapeDrawing.h"
#include "vect/TIECanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vellinor {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each coordinate is clamped to ±1e9 before rounding, so far-off points from arrow geometry or
// polyline scaling still round to a value an int32 can hold.
TPoint Rounded(double x, double y) {
    return {static_cast<int32_t>(std::lround(std::clamp(x, -1e9, 1e9))),
            static_cast<int32_t>(std::lround(std::clamp(y, -1e9, 1e9)))};
}

// An arrow head with its tip at `tip`, pointing away from `from`.
void DrawArrow(TIECanvas& canvas, TPoint tip, TPoint from, double width, double length,
               uint8_t shape) {
    // Worked example: tip (100,0), from (0,0), width 10, length 20 gives d 100 and unit (1,0), a
    // base point at (80,0) and corners (80,5) and (80,-5).
    const double dx = tip.X - from.X, dy = tip.Y - from.Y;
    const double d = std::hypot(dx, dy);
    // A zero-length line has no direction, and shape 0 means no head; both cases draw nothing.
    if (d == 0 || shape == 0) return;
    const double ux = dx / d, uy = dy / d;
    const double bx = tip.X - ux * length, by = tip.Y - uy * length;
    const TPoint left = Rounded(bx - uy * width / 2, by + ux * width / 2);
    const TPoint right = Rounded(bx + uy * width / 2, by - ux * width / 2);
    // Shape 2 is two strokes in the current pen; every other non-zero shape is a triangle filled
    // with the current brush.
    if (shape == 2) { // open
        canvas.Line(left.X, left.Y, tip.X, tip.Y);
        canvas.Line(right.X, right.Y, tip.X, tip.Y);
        return;
    }
    const TPoint head[] = {tip, left, right};
    canvas.Polygon(head);
}

// The font a label or text is drawn with at this zoom.
TLogFontA ZoomedFont(const TVectShape& s, double zoomY) {
    // A record without a font is drawn with a default-constructed one.
    TLogFontA lf = s.Font ? *s.Font : TLogFontA{};
    // Truncation is toward zero and keeps the sign: a height of -12 at zoomY 1.5 gives -18, and
    // -13 gives -19.
    lf.lfHeight = static_cast<int32_t>(std::trunc(lf.lfHeight * zoomY));
    lf.lfQuality = LogFontQualityOf(s.FontQuality);
    return lf;
}

// One line of text in a box centred at (cx, cy); returns the box.
TRect DrawLabel(TIECanvas& canvas, const TVectShape& s, double zoomY, int cx, int cy,
                const std::string& text, TColor fill, uint8_t fillStyle, uint8_t border) {
    const HFONT old = canvas.SelectFont(CreateFontIndirectA(ZoomedFont(s, zoomY)));
    const TSize size = canvas.TextExtent(text);
    // Two pixels of padding on each side across and one above and below, matching the text origin
    // at Left+2, Top+1. Example: a 31x14 extent gives a 35x16 box running from cx-17 to cx+18.
    const int w = size.cx + 4, h = size.cy + 2;
    const TRect box{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    canvas.SetBrush(fill, s.Opacity, fillStyle);
    // Border 0 only fills, and only when the fill style is not clear. Border 2 is rounded with
    // 10-pixel corners, 3 is an ellipse, and 1 or any other value is a rectangle in the current
    // pen.
    switch (border) {
    case 0:
        if (fillStyle != bsClear) canvas.FillRect(box.Left, box.Top, box.Right, box.Bottom);
        break;
    case 2:
        canvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, 10, 10);
        break;
    case 3:
        canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
        break;
    default:
        canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
        break;
    }
    // The text goes over the box with a clear brush, so it gets no background of its own.
    canvas.SetBrushStyle(bsClear);
    canvas.SetTextColor(s.PenColor);
    canvas.TextOut(box.Left + 2, box.Top + 1, text);
    canvas.SelectFont(old);
    return box;
}

} // namespace

// Kinds that set no pen or brush here draw with what the canvas already holds. Labels store their
// drawn box in LabelRect, and polylines rebuild DrawPoints, so the record is written to on every
// call.
void REzoreZuDidu::DrawKind(TIECanvas& canvas, TVectShape& s, int hobj, const TDrawContext& c) {
    const int x1 = c.X1, y1 = c.Y1, x2 = c.X2, y2 = c.Y2;
    const double zx = c.Map.ZoomX, zy = c.Map.ZoomY;
    switch (s.Kind) {
    case vkLine:
    case vkLabelledLine: {
        // Only widths above one pixel switch to a round pen; at width 1 the current pen is kept.
        if (c.PenWidth > 1) canvas.SetRoundPen(s.PenColor, c.PenWidth);
        canvas.Line(x1, y1, x2, y2);
        // Heads: outlined with a one-pixel pen so that their fill shows.
        canvas.SetPen(s.PenColor, s.Opacity, 1, psSolid);
        canvas.SetBrush(s.FillColor, s.Opacity, s.FillStyle);
        // The start head has its tip at (x1, y1) and points away from the end. Width is scaled by
        // zoomX and length by zoomY.
        DrawArrow(canvas, {x1, y1}, {x2, y2}, s.ArrowWidth * zx, s.ArrowLength * zy, s.StartArrow);
        DrawArrow(canvas, {x2, y2}, {x1, y1}, s.ArrowWidth * zx, s.ArrowLength * zy, s.EndArrow);
        if (s.Kind == vkLabelledLine && s.Text && !s.Text->empty()) {
            canvas.SetPen(s.PenColor, s.Opacity, 1, psSolid);
            // LabelEnd 1 centres the label on the start point; any other value centres it on the
            // end point.
            const bool swapped = s.LabelEnd == 1;
            const int lx = swapped ? x1 : x2, ly = swapped ? y1 : y2;
            s.LabelRect = DrawLabel(canvas, s, zy, lx, ly, *s.Text, s.LabelFillColor,
                                    s.LabelFillStyle, s.LabelBorder);
        }
        break;
    }
    case vkBox:
        canvas.SetPenJoin(pjMiter);
        if (s.Highlight != 0) {
            // The +1 turns the box's inclusive corners into the one-past ends these canvas calls
            // take; the same holds for the other shapes below.
            canvas.AndRect(x1, y1, x2 + 1, y2 + 1, s.FillColor);
        } else {
            canvas.Rectangle(x1, y1, x2 + 1, y2 + 1);
        }
        break;
    case vkEllipse:
        canvas.Ellipse(x1, y1, x2 + 1, y2 + 1);
        break;
    case vkArc: {
        // The start and end points lie on the ellipse at the two angles, in radians. Example: for
        // a box from 0 to 100, angle 0 gives (100,50) and angle π/2 gives (50,100), since y grows
        // downward.
        const double rx = (x2 - x1) / 2.0, ry = (y2 - y1) / 2.0;
        auto at = [&](double angle) {
            return TPoint{x1 + static_cast<int32_t>(std::trunc(rx + std::cos(angle) * rx)),
                          y1 + static_cast<int32_t>(std::trunc(ry + std::sin(angle) * ry))};
        };
        const TPoint a = at(s.ArcStart), b = at(s.ArcEnd);
        canvas.Arc(x1, y1, x2 + 1, y2 + 1, a.X, a.Y, b.X, b.Y);
        break;
    }
    case vkPicture: {
        TIEBitmap* picture = fPictures.Picture(s.PictureIndex);
        if (picture == nullptr) {
            // No picture: a crossed rectangle.
            canvas.SetBrushStyle(bsClear);
            canvas.Rectangle(x1, y1, x2 + 1, y2 + 1);
            canvas.Line(x1, y1, x2, y2);
            canvas.Line(x2, y1, x1, y2);
            break;
        }
        // Into the buffer the colours are copied (the alpha pass takes the coverage).
        if (c.IntoBuffer) {
            // The box, shifted into the surface bitmap's coordinates, receives the whole picture.
            // With alpha off, the colours are copied as they are. Both corners are touched on
            // either pass, but pixels are painted only on the colour pass.
            TIEPaintOptions o = PaintRectToRect(
                TIEPaintRect{x1 - canvas.Surface().OriginX, y1 - canvas.Surface().OriginY,
                             x2 - x1 + 1, y2 - y1 + 1},
                TIEPaintRect{0, 0, picture->Width(), picture->Height()}, BitmapResampleFilter);
            o.UseAlpha = false;
            canvas.Touch(x1, y1);
            canvas.Touch(x2 + 1, y2 + 1);
            if (!c.AlphaPass) picture->PaintTo(*canvas.Surface().Bitmap, o);
        } else {
            canvas.StretchPicture(*picture, x1, y1, x2 + 1, y2 + 1, s.Opacity,
                                  BitmapResampleFilter);
        }
        if (s.PictureBorder != 0) {
            // An inside-frame pen keeps a thick border within the box.
            canvas.SetPen(s.PenColor, s.Opacity, c.PenWidth, psInsideFrame);
            canvas.SetBrushStyle(bsClear);
            canvas.Rectangle(x1, y1, x2 + 1, y2 + 1);
        }
        break;
    }
    case vkText:
    case vkRichText:
        canvas.SetPenJoin(pjMiter);
        // The background picture goes under the text on the colour pass only.
        if (s.RichBackPicture != 0 && !c.AlphaPass) {
            if (TIEBitmap* picture = fPictures.Picture(s.PictureIndex))
                canvas.StretchPicture(*picture, x1, y1, x2 + 1, y2 + 1, s.Opacity,
                                      BitmapResampleFilter);
        }
        LayoutText(canvas, s, hobj, x1, y1, x2, y2, zx, zy, c.AlphaPass);
        break;
    case vkRuler: {
        if (c.PenWidth > 1) canvas.SetRoundPen(s.PenColor, c.PenWidth);
        canvas.Line(x1, y1, x2, y2);
        // The length comes from the record's bitmap corners, not the mapped ones, so the label
        // does not change with zoom. Example: (0,0) to (30,40) measures 50, which is converted
        // with DpiX, formatted with RulerDigits digits and followed by the unit name.
        const double length = std::hypot(static_cast<double>(s.Right) - s.Left,
                                         static_cast<double>(s.Bottom) - s.Top);
        const std::string label = FixedText(InUnit(length, s.RulerUnit, DpiX), s.RulerDigits) +
                                  " " + UnitName(s.RulerUnit);
        canvas.SetPen(s.PenColor, s.Opacity, 1, psSolid);
        s.LabelRect = DrawLabel(canvas, s, zy, MidpointOf(x1, x2), MidpointOf(y1, y2), label,
                                s.LabelFillColor, s.LabelFillStyle, s.LabelBorder);
        break;
    }
    case vkPolyline: {
        // Points are stored in the PolyBase frame and scaled into the current box. Example: a base
        // from 0 to 10 and a box from 100 to 120 put x=5 at 100 + 5·20/10 = 110. A base of zero
        // width puts every point on Left or Top.
        const TRect& base = s.PolyBase;
        const double bw = static_cast<double>(base.Right) - base.Left,
                     bh = static_cast<double>(base.Bottom) - base.Top;
        const double w = static_cast<double>(s.Right) - s.Left,
                     h = static_cast<double>(s.Bottom) - s.Top;
        s.DrawPoints.clear();
        for (const TPoint& p : s.PolyPoints) {
            const double bx = s.Left + (bw != 0 ? (p.X - base.Left) * w / bw : 0);
            const double by = s.Top + (bh != 0 ? (p.Y - base.Top) * h / bh : 0);
            const TPoint r = Rounded(bx, by);
            s.DrawPoints.push_back({c.Map.X(r.X), c.Map.Y(r.Y)});
        }
        // The pen join is set even when there is nothing to draw.
        canvas.SetPenJoin(pjRound);
        if (s.DrawPoints.empty()) break;
        // A closed polyline is filled with the current brush.
        if (s.PolyClosed != 0) {
            canvas.Polygon(s.DrawPoints);
        } else {
            canvas.Polyline(s.DrawPoints);
        }
        break;
    }
    case vkAngle: {
        TPoint p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = {c.Map.X(s.AnglePoints[i].X), c.Map.Y(s.AnglePoints[i].Y)};
        canvas.Line(p[0].X, p[0].Y, p[1].X, p[1].Y);
        canvas.Line(p[0].X, p[0].Y, p[2].X, p[2].Y);
        const TPoint& v = s.AnglePoints[0];
        // The angle is taken in bitmap coordinates as the difference of the two arm directions,
        // folded to 180° or less. Example: arms at 170° and -170° give 340°, reported as 20°.
        const double a1 = std::atan2(static_cast<double>(s.AnglePoints[1].Y) - v.Y,
                                     static_cast<double>(s.AnglePoints[1].X) - v.X);
        const double a2 = std::atan2(static_cast<double>(s.AnglePoints[2].Y) - v.Y,
                                     static_cast<double>(s.AnglePoints[2].X) - v.X);
        double degrees = std::abs(a1 - a2) * 180 / kPi;
        if (degrees > 180) degrees = 360 - degrees;
        canvas.SetPen(s.PenColor, s.Opacity, 1, psSolid);
        s.LabelRect =
            DrawLabel(canvas, s, zy, p[0].X, p[0].Y, FixedText(degrees, FloatDigits) + "°",
                      s.LabelFillColor, s.LabelFillStyle, s.LabelBorder);
        break;
    }
    case vkCustom:
        // The custom object receives the inclusive corners, without the +1. A record with no
        // custom object draws nothing.
        if (s.Custom) s.Custom->Draw(canvas, Rect(x1, y1, x2, y2), c.AlphaPass);
        break;
    default:
        break;
    }
}

} // namespace vellinor
