// The drawing modes, which create objects with the mouse, and the measuring
// modes with their read-out. The application itself uses neither; they work
// the same way on any view.

#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "vect/MeasureUnits.h"
#include "vect/REzoreZuDidu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vellinor {

namespace {

// Brush colour of the box filled behind the measurement text in DrawMeasureReadOut.
constexpr TColor kReadOutColor = 0x60FFFF;
constexpr int kReadOutGap = 16; // screen pixels between the pointer and the read-out

// Pairs one interaction flag bit with the record kind that a drag in that mode creates; KindOfMode
// scans a table of these.
struct TCreateMode {
    int Mode;
    uint8_t Kind;
};

// The modes whose object is drawn with one drag (polylines and angles are
// made point by point and are not drawn this way).
constexpr TCreateMode kCreateModes[] = {
    {oiDrawLine, vkLine},         {oiDrawBox, vkBox},
    {oiDrawEllipse, vkEllipse},   {oiDrawPicture, vkPicture},
    {oiDrawText, vkText},         {oiDrawRuler, vkRuler},
    {oiDrawRichText, vkRichText}, {oiDrawLabelledLine, vkLabelledLine},
    {oiDrawCustom, vkCustom}};

// Returns the kind of the first table entry whose bit is set in interact, so if several create
// bits are set the earlier entry wins. It returns vkNone when no create bit is set, and
// InCreateMode relies on that.
uint8_t KindOfMode(int interact) {
    for (const TCreateMode& m : kCreateModes)
        if ((interact & m.Mode) != 0) return m.Kind;
    return vkNone;
}

// The area of a polygon (shoelace formula), in bitmap pixels squared.
double PolygonArea(const std::vector<TPoint>& points) {
    // Holds twice the signed area. j starts at the last index, so the first term pairs the last
    // and first points and closes the polygon. For (0,0),(4,0),(4,3) the terms are 0, 0 and 12,
    // giving an area of 6. The abs makes clockwise and counter-clockwise corners give the same
    // result, and an empty list gives 0.
    double twice = 0;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        twice += double(points[j].X) * points[i].Y - double(points[i].X) * points[j].Y;
    return std::abs(twice) / 2;
}

double PathLength(const std::vector<TPoint>& points, bool closed) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(double(points[i].X) - points[i - 1].X,
                             double(points[i].Y) - points[i - 1].Y);
    // The closing side is added only for three or more points. For example, (0,0),(3,4) measures 5
    // rather than 10, because the single side is not counted twice.
    if (closed && points.size() > 2)
        length += std::hypot(double(points.front().X) - points.back().X,
                             double(points.front().Y) - points.back().Y);
    return length;
}

} // namespace

bool REzoreZuDidu::InCreateMode() const {
    return KindOfMode(fShapeInteract) != vkNone;
}

bool REzoreZuDidu::InMeasureMode() const {
    return (fShapeInteract & (oiMeasureLength | oiMeasurePerimeter | oiMeasureArea)) != 0;
}

// Starts a drag in a create or measure mode. It resets the drag flags and keeps the press in
// screen pixels in both fPress and fPointer, which DrawCreationOutline later spans. Length
// measuring needs no corners because MeasureMouseMove measures from fPress.
void REzoreZuDidu::CreateMouseDown(const TIEMouseEvent& event) {
    fPressedHere = true;
    fMoved = false;
    fCreating = false;
    fPress = fPointer = {event.X, event.Y};
    if ((fShapeInteract & (oiMeasurePerimeter | oiMeasureArea)) != 0) {
        // A double click ends the polygon; every other click adds a corner.
        if ((event.Shift & ssDouble) != 0)
            fMeasurePoints.clear();
        else
            fMeasurePoints.push_back({XScr2Bmp(event.X), YScr2Bmp(event.Y)});
    }
}

// fMoved has already been set by MouseMove before this is called. Setting fCreating makes
// DrawSelectionGrips draw the rubber outline.
void REzoreZuDidu::CreateMouseMove(const TIEMouseEvent& event) {
    fCreating = true;
    UpdateOverImage();
}

void REzoreZuDidu::CreateMouseUp(const TIEMouseEvent& event) {
    // The release counts as a drag only if a move arrived after the press and the pointer actually
    // left the press point.
    const bool moved = fCreating && fMoved;
    fCreating = false;
    const uint8_t kind = KindOfMode(fShapeInteract);
    // With oiNoClickCreate a plain click creates nothing; the repaint clears any outline left
    // behind.
    if (!moved && (fShapeInteract & oiNoClickCreate) != 0) {
        UpdateOverImage();
        return;
    }
    const int x1 = XScr2Bmp(fPress.X), y1 = YScr2Bmp(fPress.Y);
    int x2 = XScr2Bmp(event.X), y2 = YScr2Bmp(event.Y);
    // For example, with a template box 50 pixels wide and a press at bitmap x 100, the click sets
    // x2 to 150.
    if (!moved) {
        // A click places an object of the template's size.
        const TVectShape& t = Shape(kTemplateHandle);
        x2 = x1 + (t.Right - t.Left);
        y2 = y1 + (t.Bottom - t.Top);
    }
    // The template's kind is swapped to the mode's kind only around AddShape and then put back, so
    // the new record gets the mode's kind while the template keeps its own.
    const uint8_t templateKind = Shape(kTemplateHandle).Kind;
    Shape(kTemplateHandle).Kind = kind;
    const int hobj = AddShape();
    Shape(kTemplateHandle).Kind = templateKind;
    TVectShape& s = Shape(hobj);
    s.Left = x1;
    s.Top = y1;
    s.Right = x2;
    s.Bottom = y2;
    // Line kinds keep their press-to-release direction because their two ends differ. Other kinds
    // are normalised so that a drag from (50,40) to (10,20) stores the box 10,20,50,40.
    if (!IsLineKind(kind)) {
        const TRect box = NormalizedRect(Rect(x1, y1, x2, y2));
        s.Left = box.Left;
        s.Top = box.Top;
        s.Right = box.Right;
        s.Bottom = box.Bottom;
    }
    // The handler sees the new record before the selection is replaced by that record alone.
    if (OnNewObject) OnNewObject(*this, hobj);
    fSelection.clear();
    SelectShape(hobj);
    // With CreateTextInPlace a new text object goes straight into in-place editing, and
    // FireVectorialChanged is not called here.
    if (kind == vkText && CreateTextInPlace)
        EditShapeText(hobj);
    else
        FireVectorialChanged();
    UpdateOverImage();
}

// --- Polylines and angles, point by point ----------------------------------------------

namespace {

// The box of a record's points: a polyline's points are kept in that same
// frame, so that they map onto the box one to one.
TRect BoundsOf(const std::vector<TPoint>& points) {
    // Seeded with the first point, so points must not be empty; PointMouseDown always stores at
    // least one point before calling this.
    TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points)
        r = Rect(std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X),
                 std::max(r.Bottom, p.Y));
    return r;
}

// Sets the record's box to the bounds of its points. For a polyline PolyBase is set to the same
// box, so PolylineInBox maps every point onto itself until the box is resized.
void FitBoxToPoints(TVectShape& s) {
    const bool polyline = s.Kind == vkPolyline;
    const TRect box =
        polyline ? BoundsOf(s.PolyPoints) : BoundsOf({s.AnglePoints.begin(), s.AnglePoints.end()});
    s.Left = box.Left;
    s.Top = box.Top;
    s.Right = box.Right;
    s.Bottom = box.Bottom;
    if (polyline) s.PolyBase = box;
}

} // namespace

bool REzoreZuDidu::InPointMode() const {
    return (fShapeInteract & (oiDrawPolyline | oiDrawAngle)) != 0;
}

// Each click adds a point; a polyline ends with a double click, an angle
// with its third point.
void REzoreZuDidu::PointMouseDown(const TIEMouseEvent& event) {
    const TPoint p{XScr2Bmp(event.X), YScr2Bmp(event.Y)};
    const bool polyline = (fShapeInteract & oiDrawPolyline) != 0;
    // A new record starts when none is in progress or when the stored handle no longer names a
    // live record.
    if (fPointShape < 0 || !IsLiveShape(fPointShape)) {
        // A double click with no shape in progress starts nothing.
        if ((event.Shift & ssDouble) != 0) return;
        TVectShape& t = Shape(kTemplateHandle);
        const uint8_t templateKind = t.Kind;
        t.Kind = polyline ? vkPolyline : vkAngle;
        fPointShape = AddShape();
        Shape(kTemplateHandle).Kind = templateKind;
        TVectShape& s = Shape(fPointShape);
        if (polyline)
            s.PolyPoints = {p};
        else
            s.AnglePoints = {p, p, p};
        // An angle starts with all three slots at the first point, so it draws as a single point;
        // fPointCount counts the points actually placed.
        fPointCount = 1;
        FitBoxToPoints(s);
        UpdateOverImage();
        return;
    }
    TVectShape& s = Shape(fPointShape);
    if (polyline) {
        if ((event.Shift & ssDouble) != 0) {
            FinishPointShape();
            return;
        }
        // A single click appends its point. The double click's own press adds no point of its own.
        s.PolyPoints.push_back(p);
    } else {
        // The new point also fills every later slot, so the unplaced ends follow the last click.
        // For example, a second click at p with fPointCount 1 sets slots 1 and 2 to p, and the
        // count becomes 2.
        for (int i = fPointCount; i < 3; ++i)
            s.AnglePoints[static_cast<size_t>(i)] = p;
        ++fPointCount;
    }
    FitBoxToPoints(s);
    if (!polyline && fPointCount == 3)
        FinishPointShape();
    else
        UpdateOverImage();
}

// The in-progress handle is cleared first, so the next click begins a new record. It then does the
// same steps as a finished drag: notify, select only this record, fire the change and repaint.
void REzoreZuDidu::FinishPointShape() {
    const int hobj = fPointShape;
    fPointShape = -1;
    fPointCount = 0;
    if (OnNewObject) OnNewObject(*this, hobj);
    fSelection.clear();
    SelectShape(hobj);
    FireVectorialChanged();
    UpdateOverImage();
}

// --- Measuring ---------------------------------------------------------------------

void REzoreZuDidu::MeasureMouseMove(const TIEMouseEvent& event) {
    const TPoint pointer{XScr2Bmp(event.X), YScr2Bmp(event.Y)};
    // The value of one bitmap pixel in MUnit at DpiX; lengths are multiplied by it once and areas
    // twice.
    const double unit = InUnit(1, MUnit, DpiX);
    std::string suffix;
    if ((fShapeInteract & oiMeasureLength) != 0) {
        // Hovering in length mode shows nothing, because there is no press to measure from.
        if (!fPressedHere) return;
        const TPoint start{XScr2Bmp(fPress.X), YScr2Bmp(fPress.Y)};
        fMeasureValue = std::hypot(double(pointer.X) - start.X, double(pointer.Y) - start.Y) * unit;
    } else {
        // Works on a copy of the corners with the pointer added as a trailing corner, so the
        // read-out follows the pointer without changing the stored list. For example, corners
        // (0,0),(10,0) with the pointer at (10,10) give an area of 50 and a perimeter of about
        // 34.14.
        std::vector<TPoint> points = fMeasurePoints;
        points.push_back(pointer);
        if ((fShapeInteract & oiMeasureArea) != 0) {
            fMeasureValue = PolygonArea(points) * unit * unit;
            suffix = "\u00B2";
        } else {
            fMeasureValue = PathLength(points, true) * unit;
        }
    }
    // The text is kept for DrawMeasureReadOut and drawn kReadOutGap screen pixels below and to the
    // right of the pointer.
    fMeasureText = FixedText(fMeasureValue, FloatDigits) + " " + UnitName(MUnit) + suffix;
    fMeasureHintShown = true;
    fMeasureHintPosition = {event.X + kReadOutGap, event.Y + kReadOutGap};
    if (OnMeasureHint) OnMeasureHint(*this, fMeasureText, fMeasureValue);
    UpdateOverImage();
}

void REzoreZuDidu::MeasureMouseUp(const TIEMouseEvent& event) {
    // Only length mode reports on release, and it reports the value as last set by
    // MeasureMouseMove.
    if ((fShapeInteract & oiMeasureLength) == 0) return;
    if (OnDragLenEnd) OnDragLenEnd(*this, fMeasureValue);
}

// --- Outlines ----------------------------------------------------------------------

void REzoreZuDidu::DrawCreationOutline(TPlatformBitmap& target) {
    TCanvas& canvas = target.Canvas();
    // pmNot inverts whatever lies beneath, so the outline shows on any picture. The pen mode is
    // set back to pmCopy at the end so that later drawing is not inverted.
    canvas.Pen().Mode = pmNot;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = bsClear;
    const uint8_t kind = KindOfMode(fShapeInteract);
    const TRect box = NormalizedRect(Rect(fPress.X, fPress.Y, fPointer.X, fPointer.Y));
    // Works in screen pixels. Lines keep their direction, while ellipses and every other kind use
    // the normalised box. The +1 makes the pointer's own row and column part of the shape.
    if (IsLineKind(kind))
        canvas.Line(fPress.X, fPress.Y, fPointer.X, fPointer.Y);
    else if (kind == vkEllipse)
        canvas.Ellipse(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
    else
        canvas.Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
    canvas.Pen().Mode = pmCopy;
}

void REzoreZuDidu::DrawMeasureReadOut(TPlatformBitmap& target) {
    // Nothing is drawn outside measure modes, before the first move, or when the text is empty.
    if (!InMeasureMode() || !fMeasureHintShown || fMeasureText.empty()) return;
    TCanvas& canvas = target.Canvas();
    canvas.Font().Style = fsBold;
    canvas.Font().Color = clBlack;
    const TSize size = canvas.TextExtent(fMeasureText);
    // The box is the text extent plus 2 pixels on each side horizontally and 1 pixel vertically.
    // The text is drawn with a transparent background so it does not paint over the fill.
    const TRect box =
        Bounds(fMeasureHintPosition.X, fMeasureHintPosition.Y, size.cx + 4, size.cy + 2);
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = kReadOutColor;
    canvas.FillRect(box);
    canvas.SetBkMode(TRANSPARENT);
    canvas.TextOut(box.Left + 2, box.Top + 1, fMeasureText);
}

} // namespace vellinor
