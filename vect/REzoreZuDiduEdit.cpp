// Editing objects with the mouse in select mode: picking, click selection,
// grips and their cursors, moving and resizing by dragging, the rubber band,
// and the keys of the view.

#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "vect/REzoreZuDidu.h"
#include "vect/ShapeDrawing.h"
#include "vect/TIEVectEditBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellinor {

namespace {

// Key codes handled in KeyDown: Escape ends text editing and F2 starts it.
constexpr int kKeyEscape = 27;
constexpr int kKeyF2 = 113;
// A line dragged with Ctrl turns straight once one side exceeds the other by this.
constexpr int kStraightenSlack = 30;
// Fill colour of each grip square, ellipse or diamond before blending.
constexpr TColor kGripBrush = 0xBAFFFF;
// Grip weight out of 255 in DrawGrip's blend, so 180 gives the grip about 71 percent and the
// picture beneath the rest.
constexpr int kGripOpacity = 180;

double Hypot(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// Distance from a point to a box (0 inside).
double DistanceToBox(const TRect& box, double x, double y) {
    // How far x lies outside the box horizontally, or 0 when it lies between Left and Right. For
    // example, with a box spanning 0..10 and x = 14, dx is 4.
    const double dx = std::max({box.Left - x, 0.0, x - box.Right});
    const double dy = std::max({box.Top - y, 0.0, y - box.Bottom});
    return Hypot(dx, dy);
}

// Distance from a point to the outline of a box.
double DistanceToOutline(const TRect& box, double x, double y) {
    if (x < box.Left || x > box.Right || y < box.Top || y > box.Bottom)
        return DistanceToBox(box, x, y);
    // Inside the box, the result is the nearest of the four edges. For box 0..10 by 0..20 and
    // point (3,15), it is min(3,7,15,5) = 3.
    return std::min({x - box.Left, box.Right - x, y - box.Top, box.Bottom - y});
}

double DistanceToSegment(TPoint a, TPoint b, double x, double y) {
    const double vx = double(b.X) - a.X, vy = double(b.Y) - a.Y;
    const double length2 = vx * vx + vy * vy;
    // t is the nearest point's position along a to b. Clamping keeps it on the segment, and a
    // zero-length segment uses a. For a=(0,0), b=(10,0) and point (15,3), t = 1.5 is clamped to 1,
    // giving a distance of about 5.83.
    double t = length2 > 0 ? ((x - a.X) * vx + (y - a.Y) * vy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return Hypot(x - (a.X + t * vx), y - (a.Y + t * vy));
}

// Distance to an ellipse inscribed in box: 0 inside when filled, else the
// distance to the curve along the ray from the centre.
double DistanceToEllipse(const TRect& box, double x, double y, bool filled) {
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    const double rx = (box.Right - box.Left) / 2.0, ry = (box.Bottom - box.Top) / 2.0;
    const double dx = x - cx, dy = y - cy;
    // A box with zero width or height is treated as its diagonal segment, which also avoids
    // dividing by a zero radius.
    if (rx <= 0 || ry <= 0)
        return DistanceToSegment({box.Left, box.Top}, {box.Right, box.Bottom}, x, y);
    // k is the normalised radius: below 1 inside, exactly 1 on the curve.
    const double k = Hypot(dx / rx, dy / ry);
    if (k <= 1 && filled) return 0;
    // At the centre of an unfilled ellipse the ray has no direction, so the smaller radius is
    // used.
    if (k == 0) return std::min(rx, ry);
    // The curve crosses the ray at hypot/k from the centre. For a radius-10 circle and a point 20
    // away, k = 2 and the distance is 20 × 0.5 = 10. Off circles this follows the ray rather than
    // the true perpendicular.
    return Hypot(dx, dy) * std::abs(1 - 1 / k);
}

// Even-odd test that toggles for each edge crossed by a ray to the right. The first condition
// ensures the edge is not horizontal, so the division never has a zero denominator.
bool InsidePolygon(const std::vector<TPoint>& points, double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const TPoint& a = points[i];
        const TPoint& b = points[j];
        if ((a.Y > y) != (b.Y > y) &&
            x < (double(b.X) - a.X) * (y - a.Y) / (double(b.Y) - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

// The polyline's points in bitmap pixels (they are kept in the PolyBase frame).
std::vector<TPoint> PolylineInBox(const TVectShape& s) {
    std::vector<TPoint> points;
    const TRect& base = s.PolyBase;
    const double bw = double(base.Right) - base.Left, bh = double(base.Bottom) - base.Top;
    const double w = double(s.Right) - s.Left, h = double(s.Bottom) - s.Top;
    for (const TPoint& p : s.PolyPoints)
        points.push_back(
            {CoordinateOf(s.Left + (bw != 0 ? (p.X - static_cast<double>(base.Left)) * w / bw : 0)),
             CoordinateOf(s.Top + (bh != 0 ? (p.Y - static_cast<double>(base.Top)) * h / bh : 0))});
    return points;
}

bool IsClearFill(const TVectShape& s) {
    // A FillStyle of 1 is treated as no fill, so only the outline is hit.
    return s.FillStyle == 1;
}

TRect BoxOf(const TVectShape& s) {
    return NormalizedRect(Rect(s.Left, s.Top, s.Right, s.Bottom));
}

// The cursor shown over a grip.
int GripCursor(int grip) {
    switch (grip) {
    case 1:
    case 2:
        return crIEMove2;
    case 3:
        return crIEMove;
    case 6:
    case 7:
        return crIEMoveX;
    case 8:
    case 9:
        return crIEMoveY;
    default:
        return crIEMove1;
    }
}

// Grip positions of a record in screen pixels, in the order they are tested.
struct TGripPoint {
    int Grip;
    TPoint At;
};

} // namespace

// --- Picking -------------------------------------------------------------------------

double REzoreZuDidu::ShapeDistance(TVectShape& s, double x, double y) const {
    // x and y are in bitmap pixels, and so is the result; 0 means on or inside. Kinds not listed
    // return the largest double, so PickShape never chooses them.
    const TRect box = BoxOf(s);
    auto lineDistance = [&] {
        double d = DistanceToSegment({s.Left, s.Top}, {s.Right, s.Bottom}, x, y);
        // For thick pens the distance is measured from the pen's edge, so a width of 6 subtracts
        // 3.
        if (s.PenWidth > 1) d = std::max(0.0, d - s.PenWidth / 2.0);
        return d;
    };
    switch (s.Kind) {
    case vkText:
    case vkRichText:
    case vkPicture:
    case vkCustom:
        return DistanceToBox(box, x, y);
    case vkBox:
        // A clear box is hit only near its outline, a filled one anywhere inside.
        return IsClearFill(s) ? DistanceToOutline(box, x, y) : DistanceToBox(box, x, y);
    case vkEllipse:
        return DistanceToEllipse(box, x, y, !IsClearFill(s));
    case vkArc:
        return DistanceToEllipse(box, x, y, false);
    case vkLine:
    case vkRuler:
        return lineDistance();
    case vkLabelledLine: {
        // The label box is kept in the pixels it was last drawn in (the screen).
        const TRect label =
            NormalizedRect(Rect(XScr2Bmp(s.LabelRect.Left), YScr2Bmp(s.LabelRect.Top),
                                XScr2Bmp(s.LabelRect.Right), YScr2Bmp(s.LabelRect.Bottom)));
        const double d = lineDistance();
        return s.LabelRect.IsEmpty() ? d : std::min(d, DistanceToBox(label, x, y));
    }
    case vkAngle:
        return std::min(DistanceToSegment(s.AnglePoints[0], s.AnglePoints[1], x, y),
                        DistanceToSegment(s.AnglePoints[1], s.AnglePoints[2], x, y));
    case vkPolyline: {
        const std::vector<TPoint> points = PolylineInBox(s);
        if (points.empty()) return DistanceToBox(box, x, y);
        // A filled, closed polyline with three or more points counts anything inside it as 0.
        if (s.PolyClosed != 0 && !IsClearFill(s) && points.size() > 2 &&
            InsidePolygon(points, x, y))
            return 0;
        double d = std::numeric_limits<double>::max();
        for (size_t i = 0; i + 1 < points.size(); ++i)
            d = std::min(d, DistanceToSegment(points[i], points[i + 1], x, y));
        if (s.PolyClosed != 0 && points.size() > 2)
            d = std::min(d, DistanceToSegment(points.back(), points.front(), x, y));
        // With one point the segment loop does not run and d would stay at the maximum, so the
        // distance to that point is used instead.
        if (points.size() == 1) d = Hypot(x - points[0].X, y - points[0].Y);
        return d;
    }
    default:
        return std::numeric_limits<double>::max();
    }
}

bool REzoreZuDidu::MeetsVisiblePart(const TVectShape& s) const {
    // The part of the bitmap currently shown in the view.
    const TRect visible =
        Rect(XScr2Bmp(0), YScr2Bmp(0), XScr2Bmp(VisibleWidth()) + 1, YScr2Bmp(VisibleHeight()) + 1);
    TRect box = BoxOf(s);
    // An angle's points are merged into its box, so an angle counts as visible when any of its
    // points is.
    if (s.Kind == vkAngle) {
        for (const TPoint& p : s.AnglePoints)
            box = Rect(std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                       std::max(box.Bottom, p.Y));
    }
    // Extending Right and Bottom by one makes the box inclusive, so even a zero-size box can
    // intersect.
    return !IntersectRect(Rect(box.Left, box.Top, box.Right + 1, box.Bottom + 1), visible)
                .IsEmpty();
}

int REzoreZuDidu::PickShape(int x, int y, bool selectableOnly) {
    int best = kNoShape;
    double bestDistance = std::numeric_limits<double>::max();
    // Walks the z-order from the end, which is the top, down. The strict < in the test keeps the
    // topmost record on ties.
    for (auto it = fZOrder.rbegin(); it != fZOrder.rend(); ++it) {
        TVectShape& s = *fRecords[static_cast<size_t>(*it)];
        if (s.Kind == vkNone || !s.HasFlag(vfVisible)) continue;
        if (selectableOnly && !s.HasFlag(vfSelectable)) continue;
        if (!MeetsVisiblePart(s)) continue;
        const double d = ShapeDistance(s, x, y);
        if (d < bestDistance) {
            bestDistance = d;
            best = *it;
        }
    }
    // PickDistance is in screen pixels and is turned into bitmap pixels. At zoom 200 a
    // PickDistance of 5 allows 2.5. A negative PickDistance means no limit.
    if (best != kNoShape && PickDistance >= 0 && bestDistance > PickDistance * 100.0 / ZoomX())
        return kNoShape;
    return best;
}

void REzoreZuDidu::SelectAtPoint(TShiftState shift, int x, int y, bool onMouseDown) {
    const bool withShift = (shift & ssShift) != 0;
    const int hobj = PickShape(x, y, true);
    // A click on empty space clears the selection unless Shift is held.
    if (hobj == kNoShape) {
        if (!withShift) DeselectAll();
        return;
    }
    const bool selected = IsShapeSelected(hobj);
    // Pressing on an already selected object when selection happens at mouse-down is deferred.
    // SelectMouseUp finishes it only if the mouse did not move, so a press to drag the whole
    // selection keeps it intact.
    if (selected && SelectOnMouseDown && onMouseDown) {
        fPendingSelection = true;
        return;
    }
    if (!selected) {
        if (!withShift) DeselectAll();
        SelectShape(hobj);
        if (OnUserSelectObject) OnUserSelectObject(*this, hobj);
    } else if (withShift) {
        if (OnUserDeselectObject) OnUserDeselectObject(*this, hobj);
        DeselectShape(hobj);
    } else {
        // A copy is iterated, so handlers that change fSelection do not disturb the loop.
        const std::vector<int> others = fSelection;
        for (int other : others)
            if (other != hobj && OnUserDeselectObject) OnUserDeselectObject(*this, other);
        DeselectAll();
        SelectShape(hobj);
    }
    UpdateOverImage();
}

// --- Grips ---------------------------------------------------------------------------

namespace {

// Returns screen-pixel grip centres in test order. Angles get grips 10 to 12 only, line kinds just
// their two ends, and other kinds add two corners and four edge midpoints.
std::vector<TGripPoint> GripPoints(const TVectShape& s, int x1, int y1, int x2, int y2,
                                   const TPoint (&angle)[3]) {
    if (s.Kind == vkAngle) return {{10, angle[0]}, {11, angle[1]}, {12, angle[2]}};
    std::vector<TGripPoint> points{{1, {x1, y1}}, {2, {x2, y2}}};
    if (IsLineKind(s.Kind)) return points;
    const int mx = MidpointOf(x1, x2), my = MidpointOf(y1, y2);
    points.insert(
        points.end(),
        {{4, {x2, y1}}, {5, {x1, y2}}, {6, {x1, my}}, {7, {x2, my}}, {8, {mx, y1}}, {9, {mx, y2}}});
    return points;
}

} // namespace

// x and y are in screen pixels. Returns 0 when nothing is hit, otherwise the first grip hit in
// GripPoints order.
int REzoreZuDidu::GripOf(TVectShape& s, int x, int y) const {
    const int x1 = XBmp2Scr(s.Left), y1 = YBmp2Scr(s.Top);
    const int x2 = XBmp2Scr(s.Right), y2 = YBmp2Scr(s.Bottom);
    TPoint angle[3];
    for (int i = 0; i < 3; ++i)
        angle[i] = {XBmp2Scr(s.AnglePoints[i].X), YBmp2Scr(s.AnglePoints[i].Y)};
    auto hits = [&](TPoint c) {
        return std::abs(x - c.X) <= kGripHalfSize && std::abs(y - c.Y) <= kGripHalfSize;
    };
    // The grip squares in their order; the centre grip (when objects are
    // moved by it) comes third. Without it the body is tested after every
    // square, so that the edge and corner grips stay reachable over it.
    int found = 0;
    for (const TGripPoint& g : GripPoints(s, x1, y1, x2, y2, angle)) {
        // For a labelled line, a point inside the label box, which is kept in screen pixels,
        // counts as the end grip 2.
        if (g.Grip == 2 && s.Kind == vkLabelledLine && s.LabelRect.Contains({x, y})) {
            found = 2;
            break;
        }
        if (hits(g.At)) {
            found = g.Grip;
            break;
        }
        // Tested just after grip 2's square, which makes the centre grip the third test.
        if (g.Grip == 2 && MoveByCenterGrip != 0 &&
            hits({MidpointOf(x1, x2), MidpointOf(y1, y2)})) {
            found = 3;
            break;
        }
    }
    if (found == 0 && MoveByCenterGrip == 0) {
        // The pointer is taken into bitmap pixels, and the distance is brought back to screen
        // pixels for the test. At zoom 200, 3 bitmap pixels count as 6.
        const double d =
            ShapeDistance(s, (x - OffsetX()) * 100.0 / ZoomX(), (y - OffsetY()) * 100.0 / ZoomY());
        if (d * ZoomX() / 100 <= kGripHalfSize) found = 3;
    }
    // On a record that cannot be resized, every hit becomes a move.
    if (found != 0 && !s.HasFlag(vfResizable)) found = 3;
    return found;
}

int REzoreZuDidu::GripAt(int x, int y, int* hobj) {
    // The first selected record, in selection order, that has a grip under the point wins. hobj
    // may be null.
    for (int h : fSelection) {
        TVectShape* s = Lookup(h);
        if (s == nullptr) continue;
        if (const int grip = GripOf(*s, x, y); grip != 0) {
            if (hobj != nullptr) *hobj = h;
            return grip;
        }
    }
    if (hobj != nullptr) *hobj = kNoShape;
    return 0;
}

TRect REzoreZuDidu::RubberBand() const {
    // Kept in screen pixels for drawing; DragRubberBand builds its own box in bitmap pixels.
    return NormalizedRect(Rect(fPress.X, fPress.Y, fPointer.X, fPointer.Y));
}

// --- Mouse ---------------------------------------------------------------------------

void REzoreZuDidu::MouseDown(const TIEMouseEvent& event) {
    if (event.Button == mbLeft) fPrimaryDown = true;
    // A press anywhere in the view ends in-place editing, in every mode.
    EndTextEdit();
    // The base handler runs for every button. Only a left press on a non-empty image goes on, with
    // select mode taking precedence over create, measure and point modes.
    DOrevaDeVeri::MouseDown(event);
    if (event.Button != mbLeft || IsEmptyImage()) return;
    if ((fShapeInteract & oiSelect) != 0)
        SelectMouseDown(event);
    else if (InCreateMode() || InMeasureMode())
        CreateMouseDown(event);
    else if (InPointMode())
        PointMouseDown(event);
}

void REzoreZuDidu::MouseMove(const TIEMouseEvent& event) {
    DOrevaDeVeri::MouseMove(event);
    // Without a press in this view, only the hover cursor and the read-out follow the pointer.
    // Perimeter and area read-outs work this way, while length returns early.
    if (!fPressedHere) {
        if ((fShapeInteract & oiSelect) != 0 && !IsEmptyImage()) HoverMove(event);
        if (InMeasureMode()) MeasureMouseMove(event);
        return;
    }
    // Once set, fMoved stays true for the rest of the press even if the pointer returns to the
    // press point.
    if (event.X != fPress.X || event.Y != fPress.Y) fMoved = true;
    fPointer = {event.X, event.Y};
    if ((fShapeInteract & oiSelect) != 0)
        SelectMouseMove(event);
    else if (InMeasureMode())
        MeasureMouseMove(event);
    else
        CreateMouseMove(event);
}

void REzoreZuDidu::MouseUp(const TIEMouseEvent& event) {
    if (event.Button == mbLeft) fPrimaryDown = false;
    if (event.Button == mbLeft && fPressedHere) {
        // Cleared before dispatch so the handlers see the press as over; the base handler runs
        // last.
        fPressedHere = false;
        if ((fShapeInteract & oiSelect) != 0)
            SelectMouseUp(event);
        else if (InMeasureMode())
            MeasureMouseUp(event);
        else
            CreateMouseUp(event);
    }
    DOrevaDeVeri::MouseUp(event);
}

// Resets all per-press drag state before deciding between double-click editing and grip or
// selection handling.
void REzoreZuDidu::SelectMouseDown(const TIEMouseEvent& event) {
    fPressedHere = true;
    fMoved = false;
    fChangeFired = false;
    fPendingSelection = false;
    fRubberBand = false;
    fGrip = 0;
    const int bx = XScr2Bmp(event.X), by = YScr2Bmp(event.Y);
    // On a double click every object gets OnObjectDblClick, but only a text or rich text object
    // hit inside its box (distance 0) becomes the sole selection and opens for editing.
    if ((event.Shift & ssDouble) != 0) {
        const int hobj = PickShape(bx, by, true);
        if (hobj != kNoShape) {
            if (OnObjectDblClick) OnObjectDblClick(*this, hobj);
            TVectShape* s = Lookup(hobj);
            if (s != nullptr && (s->Kind == vkText || s->Kind == vkRichText) &&
                ShapeDistance(*s, bx, by) == 0) {
                const bool wasSelected = IsShapeSelected(hobj);
                const std::vector<int> others = fSelection;
                for (int other : others)
                    if (other != hobj && OnUserDeselectObject) OnUserDeselectObject(*this, other);
                DeselectAll();
                SelectShape(hobj);
                if (!wasSelected && OnUserSelectObject) OnUserSelectObject(*this, hobj);
                EditShapeText(hobj);
            }
        }
    } else {
        fGrip = GripAt(event.X, event.Y);
        // When nothing is grabbed, or only the body without a centre grip, the object is selected
        // first. The grip test is then repeated so a freshly selected object can be dragged in the
        // same press.
        if ((fGrip == 0 || (fGrip == 3 && MoveByCenterGrip == 0)) && SelectOnMouseDown) {
            SelectAtPoint(event.Shift, bx, by, true);
            fGrip = GripAt(event.X, event.Y);
        }
        if (fGrip != 0) {
            // SavedBox keeps each box as it was at the press; ResizeByGrip uses it for the aspect
            // ratio and ConstrainLineEnd for the straightened end.
            for (int h : fSelection)
                if (TVectShape* s = Lookup(h))
                    s->SavedBox = Rect(s->Left, s->Top, s->Right, s->Bottom);
        }
    }
    fPress = fPointer = {event.X, event.Y};
    // fDragOffset is the offset already applied to the records, so it restarts at zero with each
    // press.
    fDragOffset = {0, 0};
}

void REzoreZuDidu::SelectMouseMove(const TIEMouseEvent& event) {
    if (fGrip != 0)
        DragGrip(event);
    else
        DragRubberBand(event);
}

void REzoreZuDidu::HoverMove(const TIEMouseEvent& event) {
    const int grip = GripAt(event.X, event.Y);
    // Cursor() is the view's normal cursor, shown when no grip is under the pointer. Picking is
    // not limited to selectable records here.
    ShowCursor(grip != 0 ? GripCursor(grip) : Cursor());
    const int over = PickShape(XScr2Bmp(event.X), YScr2Bmp(event.Y), false);
    if (over != kNoShape && OnObjectOver) OnObjectOver(*this, over);
}

void REzoreZuDidu::DragGrip(const TIEMouseEvent& event) {
    // fChangeFired makes the before-edit handler and the change notice run once per press, on the
    // first move.
    if (!fChangeFired) {
        fChangeFired = true;
        if (OnBeforeShapesEdit) OnBeforeShapesEdit(*this);
        FireVectorialChanged();
    }
    // The total offset since the press is computed in bitmap pixels, and only its growth since the
    // last move is applied, so truncation does not build up. At zoom 150 with one-pixel moves the
    // totals are 0, 1, 2, giving steps 0, 1, 1.
    const TPoint offset{static_cast<int32_t>(std::trunc((event.X - fPress.X) * 100.0 / ZoomX())),
                        static_cast<int32_t>(std::trunc((event.Y - fPress.Y) * 100.0 / ZoomY()))};
    const int dx = offset.X - fDragOffset.X, dy = offset.Y - fDragOffset.Y;
    fDragOffset = offset;
    const bool keepAspect = (event.Shift & ssAlt) != 0 || ForceAlt;
    // Handlers may change the selection; the drag goes on with the objects it began with.
    const std::vector<int> selection = fSelection;
    for (int h : selection) {
        if (OnObjectMoveResize) OnObjectMoveResize(*this, h, fGrip, dx, dy);
        TVectShape* s = Lookup(h);
        if (s == nullptr) continue;
        // Grip 3 moves the record and every other grip resizes it, each only if the record's flag
        // allows it.
        if (s->HasFlag(vfResizable) && fGrip != 3)
            ResizeByGrip(*s, dx, dy, keepAspect || s->KeepAspect != 0);
        if (s->HasFlag(vfMovable) && fGrip == 3) MoveShapeBy(*s, dx, dy);
    }
    // Ctrl straightening applies only to the first selected record, and only while dragging a line
    // end.
    if (!selection.empty() && (event.Shift & ssCtrl) != 0 && (fGrip == 1 || fGrip == 2)) {
        TVectShape* first = Lookup(selection.front());
        if (first != nullptr && IsLineKind(first->Kind) && first->HasFlag(vfResizable))
            ConstrainLineEnd(*first);
    }
    UpdateOverImage();
}

void REzoreZuDidu::ResizeByGrip(TVectShape& s, int dx, int dy, bool keepAspect) {
    // Angle grips move one angle point and leave the box alone; edge grips change one side.
    switch (fGrip) {
    case 1:
        s.Left += dx;
        s.Top += dy;
        break;
    case 2:
        s.Right += dx;
        s.Bottom += dy;
        break;
    case 4:
        s.Right += dx;
        s.Top += dy;
        break;
    case 5:
        s.Left += dx;
        s.Bottom += dy;
        break;
    case 6:
        s.Left += dx;
        break;
    case 7:
        s.Right += dx;
        break;
    case 8:
        s.Top += dy;
        break;
    case 9:
        s.Bottom += dy;
        break;
    case 10:
    case 11:
    case 12: {
        TPoint& p = s.AnglePoints[static_cast<size_t>(fGrip - 10)];
        p.X += dx;
        p.Y += dy;
        break;
    }
    default:
        break;
    }
    const bool corner = fGrip == 1 || fGrip == 2 || fGrip == 4 || fGrip == 5;
    // The aspect ratio is kept only for corner grips. The height follows from the width and the
    // saved ratio: a saved box of 100×50 resized to width 80 gets height 40, moving Top for grips
    // 1 and 4 and Bottom otherwise.
    if (!keepAspect || !corner) return;
    const double savedWidth = double(s.SavedBox.Right) - s.SavedBox.Left;
    const double savedHeight = double(s.SavedBox.Bottom) - s.SavedBox.Top;
    const double width = double(s.Right) - s.Left;
    if (width * savedHeight == 0 || savedWidth == 0) return;
    const double height = width * savedHeight / savedWidth;
    if (fGrip == 1 || fGrip == 4)
        s.Top = static_cast<int32_t>(std::nearbyint(s.Bottom - height));
    else
        s.Bottom = static_cast<int32_t>(std::nearbyint(s.Top + height));
}

void REzoreZuDidu::MoveShapeBy(TVectShape& s, int dx, int dy) {
    // Unless AllowOutside is set, a move that would leave the bitmap is refused outright rather
    // than clamped. In a 100-pixel-wide image, a box at Right 95 moved by 5 reaches 100 and stays
    // where it is.
    if (!AllowOutside) {
        const TRect moved =
            NormalizedRect(Rect(s.Left + dx, s.Top + dy, s.Right + dx, s.Bottom + dy));
        const TIEBitmap& image = CurrentBitmap();
        if (moved.Left < 0 || moved.Top < 0 || moved.Right >= image.Width() ||
            moved.Bottom >= image.Height())
            return;
    }
    s.Left += dx;
    s.Top += dy;
    s.Right += dx;
    s.Bottom += dy;
    // Angle points move with the box. Polyline points follow through PolylineInBox because
    // PolyBase is left unchanged.
    for (TPoint& p : s.AnglePoints) {
        p.X += dx;
        p.Y += dy;
    }
}

// The dragged end (where the pointer would put it) becomes vertical,
// horizontal or diagonal against the other end.
void REzoreZuDidu::ConstrainLineEnd(TVectShape& s) {
    // The pointer's end is rebuilt from SavedBox plus the total offset rather than from the
    // current end, so earlier snapping does not compound. With the other end at (0,0), (100,20)
    // snaps to (100,0), while (50,40) is within the slack and becomes the diagonal (50,50).
    const bool start = fGrip == 1;
    int ex = (start ? s.SavedBox.Left : s.SavedBox.Right) + fDragOffset.X;
    int ey = (start ? s.SavedBox.Top : s.SavedBox.Bottom) + fDragOffset.Y;
    const int ox = start ? s.Right : s.Left, oy = start ? s.Bottom : s.Top;
    const int w = std::abs(ex - ox), h = std::abs(ey - oy);
    if (h - w > kStraightenSlack) {
        ex = ox;
    } else if (w - h > kStraightenSlack) {
        ey = oy;
    } else {
        const int side = std::max(w, h);
        ex = ox + (ex < ox ? -side : side);
        ey = oy + (ey < oy ? -side : side);
    }
    (start ? s.Left : s.Right) = ex;
    (start ? s.Top : s.Bottom) = ey;
}

void REzoreZuDidu::DragRubberBand(const TIEMouseEvent& event) {
    // The band is rebuilt on every move. Without Shift the selection is cleared first; with Shift,
    // records inside the band are added. Only records wholly inside the band are taken.
    fRubberBand = true;
    if ((event.Shift & ssShift) == 0) fSelection.clear();
    const TRect band = NormalizedRect(
        Rect(XScr2Bmp(fPress.X), YScr2Bmp(fPress.Y), XScr2Bmp(event.X), YScr2Bmp(event.Y)));
    for (int h : fZOrder) {
        TVectShape& s = *fRecords[static_cast<size_t>(h)];
        if (!s.HasFlag(vfSelectable) || IsShapeSelected(h)) continue;
        const TRect box = BoxOf(s);
        if (box.Left >= band.Left && box.Right <= band.Right && box.Top >= band.Top &&
            box.Bottom <= band.Bottom)
            fSelection.push_back(h);
    }
    if (OnSelectObject) OnSelectObject(*this);
    UpdateOverImage();
}

void REzoreZuDidu::SelectMouseUp(const TIEMouseEvent& event) {
    const int bx = XScr2Bmp(event.X), by = YScr2Bmp(event.Y);
    // After a resize, or a body drag that moved, each box other than lines and polylines is
    // normalised, so dragging past the opposite edge leaves no inverted box.
    if (fGrip != 0 && (fMoved || fGrip != 3)) {
        for (int h : fSelection) {
            TVectShape* s = Lookup(h);
            if (s == nullptr || IsLineKind(s->Kind) || s->Kind == vkPolyline) continue;
            const TRect box = BoxOf(*s);
            s->Left = box.Left;
            s->Top = box.Top;
            s->Right = box.Right;
            s->Bottom = box.Bottom;
        }
        FireVectorialChanged();
    }
    // A click without movement on a body or on empty space is handled here when selection waits
    // for mouse-up or was deferred at mouse-down.
    if (!fMoved && (fGrip == 0 || fGrip == 3) && (!SelectOnMouseDown || fPendingSelection))
        SelectAtPoint(event.Shift, bx, by, false);
    fPendingSelection = false;
    fRubberBand = false;
    UpdateOverImage();
    fGrip = 0;
    // OnObjectClick fires for whatever is under the release point, even after a drag.
    const int over = PickShape(bx, by, false);
    if (over != kNoShape && OnObjectClick) OnObjectClick(*this, over);
}

// Clears press, drag and point-mode state. An unfinished polyline or angle keeps its record; only
// the handle to it is dropped.
void REzoreZuDidu::ResetInteraction() {
    fPressedHere = false;
    fMoved = false;
    fGrip = 0;
    fChangeFired = false;
    fPendingSelection = false;
    fRubberBand = false;
    fCreating = false;
    fPointShape = -1;
    fPointCount = 0;
}

// --- Keys ----------------------------------------------------------------------------

void REzoreZuDidu::KeyDown(TIEKeyEvent& event) {
    // Escape always ends editing but is marked handled only if a record was being edited.
    if (event.Key == kKeyEscape) {
        if (fEditingShape >= 0) event.Handled = true;
        EndTextEdit();
        fEditingShape = -1;
        return;
    }
    if (event.Key == kKeyF2) {
        // F2 opens the first selected record for editing when it is text or rich text; other keys
        // go to the base handler.
        if (SelectedCount() > 0) {
            const int first = SelectedShape(0);
            const uint8_t kind = Shape(first).Kind;
            if (kind == vkText || kind == vkRichText) {
                EditShapeText(first);
                event.Handled = true;
            }
        }
        return;
    }
    DOrevaDeVeri::KeyDown(event);
}

// --- Drawing the grips and the rubber band ---------------------------------------------

void REzoreZuDidu::DrawGrip(TPlatformBitmap& target, int x, int y, bool diamond) {
    // An odd side of 2×half+1 centres the grip on (x,y). Pixels outside the target are skipped, so
    // grips at the view's edge are clipped.
    const int side = 2 * kGripHalfSize + 1;
    const int left = x - kGripHalfSize, top = y - kGripHalfSize;
    // Drawn opaque on a copy of what lies below, then blended at the grip opacity.
    TPlatformBitmap grip(side, side, 24);
    auto inside = [&](int tx, int ty) {
        return tx >= 0 && ty >= 0 && tx < target.Width() && ty < target.Height();
    };
    for (int gy = 0; gy < side; ++gy)
        for (int gx = 0; gx < side; ++gx)
            if (inside(left + gx, top + gy))
                grip.SetPixelRGB(gx, gy, target.GetPixelRGB(left + gx, top + gy));
    TCanvas& canvas = grip.Canvas();
    canvas.Pen().Color = clBlack;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Color = kGripBrush;
    canvas.Brush().Style = bsSolid;
    if (diamond) {
        // A diamond touching the middle of each side of the square; DrawSelectionGrips uses it for
        // the centre grip.
        const TPoint points[] = {{kGripHalfSize, 0},
                                 {side - 1, kGripHalfSize},
                                 {kGripHalfSize, side - 1},
                                 {0, kGripHalfSize}};
        canvas.Polygon(points);
    } else if (GripShape == iegsRectangle) {
        canvas.Rectangle(0, 0, side, side);
    } else {
        canvas.Ellipse(0, 0, side, side);
    }
    // Rounded weighted average. A full grip value of 255 over 0 gives (45900 + 127) / 255 = 180.
    auto blend = [](uint8_t over, uint8_t under) {
        return static_cast<uint8_t>((over * kGripOpacity + under * (255 - kGripOpacity) + 127) /
                                    255);
    };
    for (int gy = 0; gy < side; ++gy)
        for (int gx = 0; gx < side; ++gx) {
            if (!inside(left + gx, top + gy)) continue;
            const TRGB over = grip.GetPixelRGB(gx, gy);
            const TRGB under = target.GetPixelRGB(left + gx, top + gy);
            target.SetPixelRGB(
                left + gx, top + gy,
                TRGB{blend(over.b, under.b), blend(over.g, under.g), blend(over.r, under.r)});
        }
}

// Paints every overlay in order, so the read-out lands on top: grips of each selectable selected
// record, then the rubber band, the creation outline and the measure read-out.
void REzoreZuDidu::DrawSelectionGrips(TPlatformBitmap& target) {
    for (int h : fSelection) {
        TVectShape* s = Lookup(h);
        if (s == nullptr || !s->HasFlag(vfSelectable)) continue;
        const int x1 = XBmp2Scr(s->Left), y1 = YBmp2Scr(s->Top);
        const int x2 = XBmp2Scr(s->Right), y2 = YBmp2Scr(s->Bottom);
        TPoint angle[3];
        for (int i = 0; i < 3; ++i)
            angle[i] = {XBmp2Scr(s->AnglePoints[i].X), YBmp2Scr(s->AnglePoints[i].Y)};
        for (const TGripPoint& g : GripPoints(*s, x1, y1, x2, y2, angle))
            DrawGrip(target, g.At.X, g.At.Y, false);
        // When moving by centre grip is on, each selected record also gets a diamond at its box
        // centre.
        if (MoveByCenterGrip != 0) DrawGrip(target, MidpointOf(x1, x2), MidpointOf(y1, y2), true);
    }
    if (fRubberBand) {
        // Inverted, so that it shows on any picture.
        TCanvas& canvas = target.Canvas();
        canvas.Pen().Mode = pmNot;
        canvas.Pen().Style = psSolid;
        canvas.Pen().Width = 1;
        canvas.Brush().Style = bsClear;
        const TRect band = RubberBand();
        // The +1 includes the pointer's own row and column in the rectangle.
        canvas.Rectangle(band.Left, band.Top, band.Right + 1, band.Bottom + 1);
        canvas.Pen().Mode = pmCopy;
    }
    if (fCreating) DrawCreationOutline(target);
    DrawMeasureReadOut(target);
}

} // namespace vellinor
