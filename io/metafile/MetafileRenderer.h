#pragma once
// The drawing half of metafile playback: each operation takes logical
// coordinates, maps them through the device context and draws on the canvas
// with the context's pen, brush, font and attributes, or, inside a path
// bracket, adds the figure to the path instead.

#include "io/metafile/MetafileDC.h"
#include "platform/Geometry.h"
#include "platform/Raster.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellinor {

class TCanvas;
class TPlatformBitmap;

enum class TArcKind { Arc, Chord, Pie };

class TMetafileRenderer {
public:
    // drawingBudget: pixels the drawing operations may cover in all (each
    // charged with its bounding box inside the clip); once spent, nothing
    // more is drawn, so that a small file cannot keep the player busy for
    // minutes with shapes the size of the picture.
    TMetafileRenderer(TCanvas& canvas, TMetafileDC& dc, const TRect& bounds,
                      int64_t drawingBudget = INT64_MAX);

    TMetafileDC& DC() { return fDC; }
    // The drawing budget ran out: the picture is incomplete.
    bool Exhausted() const { return fExhausted; }

    // --- Lines and curves (current position as the platform keeps it) ---
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Polyline(std::span<const TPointF> points);
    // From the current position through the points; it moves to the last.
    void PolylineTo(std::span<const TPointF> points);
    // Start point and three points per curve / three points per curve from
    // the current position.
    void PolyBezier(std::span<const TPointF> points);
    void PolyBezierTo(std::span<const TPointF> points);
    void PolyPolyline(std::span<const TPointF> points, std::span<const int> counts);

    // --- Closed shapes ---
    void Polygon(std::span<const TPointF> points);
    void PolyPolygon(std::span<const TPointF> points, std::span<const int> counts);
    void Rectangle(double left, double top, double right, double bottom);
    void RoundRect(double left, double top, double right, double bottom, double width,
                   double height);
    void Ellipse(double left, double top, double right, double bottom);
    void ArcShape(TArcKind kind, double left, double top, double right, double bottom,
                  TPointF start, TPointF end);

    // --- Paths ---
    void BeginPath();
    void EndPath() { fInPath = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    // The clip becomes the path's bounding box.
    void SelectClipPath();

    // --- Text, pixels, bitmaps ---
    // dx: logical advance after each character (UTF-8 text: one per code point).
    void Text(double x, double y, uint32_t options, const TRect* logicalRect,
              const std::string& text, std::span<const double> dx);
    void SetPixel(double x, double y, TColor color);
    // Fills with the brush through a ternary raster operation.
    void PatBlt(double x, double y, double width, double height, uint32_t rop);
    // Source rectangle of `source` (top-down pixels) onto the logical
    // destination rectangle, through a ternary raster operation.
    void Blit(double x, double y, double width, double height, const TPlatformBitmap& source,
              const TRect& sourceRect, uint32_t rop);

    // --- Clipping (logical rectangles) ---
    void IntersectClip(double left, double top, double right, double bottom);
    void ExcludeClip(double left, double top, double right, double bottom);
    void SetClip(const TRect* logicalRect); // null: no clip
    // A rectangle in the reference device's pixels (region records).
    void ClipToReferenceRect(const TRect& rect, bool replace);

private:
    TPoint Device(TPointF p);
    TPoint Device(double x, double y) { return Device(TPointF{x, y}); }
    TRect DeviceRect(double left, double top, double right, double bottom);
    std::vector<TPoint> DevicePoints(std::span<const TPointF> points);
    void AddToPath(std::vector<TPointF> devicePoints, bool closed);
    std::vector<TPointF> Transform(std::span<const TPointF> logical);
    void FlattenBeziers(TPointF start, std::span<const TPointF> points, std::vector<TPointF>& out);
    // Pen, brush and clip of the context onto the canvas.
    void PrepareShape();
    void ApplyPen();
    void ApplyBrush();
    void ApplyClip();
    void ApplyText();
    void ClearPen();
    void ClearBrush();
    void DrawContours(const std::vector<TPathFigure>& figures, bool fill, bool stroke);
    void FillDevicePolygon(const std::vector<TPointF>& devicePoints);
    // Charges the budget with box (device pixels, widened by the pen) inside
    // the clip, and `items` more; false once the budget is spent.
    bool Afford(TRect box, int64_t items = 0);
    bool Afford(std::span<const TPoint> points);
    bool Afford(std::span<const TPointF> points);

    TCanvas& fCanvas;
    TMetafileDC& fDC;
    TRect fBounds;
    bool fInPath = false;
    int64_t fBudgetLeft;
    bool fExhausted = false;
};

} // namespace vellinor
