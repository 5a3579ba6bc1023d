// Canvas geometry: which pixels lines, shapes and brush operations cover, the
// pen styles, modes and hatches, indexed targets, clipping and bitmaps.

#include "CanvasTestSupport.h"
#include "image/TIEBitmap.h"
#include "platform/Raster.h"
#include "platform/Stroke.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellinor {
namespace {

using test::ChangedBounds;
using test::CountColor;
using test::Fill;
using test::PixelColor;
using test::RowPicture;

// Red sits in the low byte of a TColor, so 0x00FFFF has full red and green (yellow) and 0x0000FF
// is pure red.
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGrey = 0x808080;

// Each test gets a 40 x 30 24-bit bitmap filled white, with a black pen and a yellow brush, so any
// changed pixel stands out against white.
class CanvasShapes : public ::testing::Test {
protected:
    CanvasShapes() : fBitmap(40, 30, 24) {
        Fill(fBitmap, clWhite);
        Canvas().Pen().Color = clBlack;
        Canvas().Brush().Color = kYellow;
    }
    TCanvas& Canvas() { return fBitmap.Canvas(); }
    TPlatformBitmap fBitmap;
};

// Right and bottom are exclusive. The 6 x 6 box has 36 pixels: 20 black in the ring and 16 yellow
// inside. With no pen, the fill covers x 2..6 and y 3..7, which is 25 pixels and one pixel short
// on the right and bottom.
TEST_F(CanvasShapes, RectangleOutlineIsInsideTheBoxAndWithoutPenTheFillShrinks) {
    Canvas().Rectangle(2, 3, 8, 9);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 3, 8, 9));
    EXPECT_EQ(CountColor(fBitmap, clBlack), 20); // the 6 x 6 ring
    EXPECT_EQ(CountColor(fBitmap, kYellow), 16);

    Fill(fBitmap, clWhite);
    Canvas().Pen().Style = psClear;
    Canvas().Rectangle(2, 3, 8, 9);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 3, 7, 8));
    EXPECT_EQ(CountColor(fBitmap, kYellow), 25);
}

// The box spans x and y 2..11, so a pixel's mirror is 2 + 11 - x = 13 - x. The top row shows the
// outline only on x 5..8.
TEST_F(CanvasShapes, EllipseFitsItsBoxSymmetrically) {
    Canvas().Ellipse(2, 2, 12, 12);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 2, 12, 12));
    EXPECT_EQ(RowPicture(fBitmap, 2, 2, 12, clBlack), "...####...");
    EXPECT_EQ(PixelColor(fBitmap, 2, 6), clBlack);
    EXPECT_EQ(PixelColor(fBitmap, 11, 6), clBlack);
    EXPECT_EQ(PixelColor(fBitmap, 3, 6), kYellow);
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 12; ++x) {
            ASSERT_EQ(PixelColor(fBitmap, x, y), PixelColor(fBitmap, 13 - x, y)) << x << "," << y;
            ASSERT_EQ(PixelColor(fBitmap, x, y), PixelColor(fBitmap, x, 13 - y)) << x << "," << y;
        }
    // The outline is closed: no interior pixel touches the outside.
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 12; ++x)
            if (PixelColor(fBitmap, x, y) == kYellow) {
                // Four-neighbour test: a yellow pixel next to white would mean a gap in the
                // outline.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    ASSERT_NE(PixelColor(fBitmap, x + dx, y + dy), clWhite) << x << "," << y;
            }

    Fill(fBitmap, clWhite);
    Canvas().Pen().Style = psClear;
    Canvas().Ellipse(2, 2, 12, 12);
    // Without a pen the fill stops one pixel short, ending at 10 instead of 11.
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 2, 11, 11));
}

// With no pen, the square with corners 2..8 fills x and y 2..7. The pen then draws the closing
// edges on column 8 and row 8. The result is a 7 x 7 block: a 24-pixel black ring around a 5 x 5
// yellow interior.
TEST_F(CanvasShapes, PolygonFillsLeftAndTopEdgesOnlyAndTheOutlineClosesIt) {
    const TPoint square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    Canvas().Pen().Style = psClear;
    Canvas().Polygon(square);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 2, 8, 8));

    Fill(fBitmap, clWhite);
    Canvas().Pen().Style = psSolid;
    Canvas().Polygon(square);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(2, 2, 9, 9));
    EXPECT_EQ(CountColor(fBitmap, clBlack), 24);
    EXPECT_EQ(CountColor(fBitmap, kYellow), 25);
}

// Line(3, 5, 10, 5) paints x 3..9. Each LineTo moves PenPos to its end point and leaves that point
// unpainted, so (24, 6) stays white.
TEST_F(CanvasShapes, LinesLeaveOutTheirEndPoint) {
    Canvas().Line(3, 5, 10, 5);
    EXPECT_EQ(RowPicture(fBitmap, 5, 0, 12, clBlack), "...#######..");
    Canvas().MoveTo(20, 2);
    Canvas().LineTo(20, 6);
    Canvas().LineTo(24, 6);
    EXPECT_EQ(Canvas().PenPos(), Point(24, 6));
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(3, 2, 24, 7));
    EXPECT_EQ(PixelColor(fBitmap, 24, 6), clWhite);
}

// FrameRect paints a one-pixel ring whatever the pen width: column k on the left, 259 - k on the
// right, and row 209 - k at the bottom. Rings are drawn innermost first. Rings k = 80, 79, 78 and
// 69 are white and 77..70 black, giving black at columns 182..189 and rows 132..139.
TEST_F(CanvasShapes, FrameRingsOfTheStampFrame) {
    // The frame of a 100 x 50 picture on its enlarged 260 x 210 canvas.
    TPlatformBitmap b(260, 210, 24);
    Fill(b, kGrey);
    TCanvas& c = b.Canvas();
    for (int k = 80; k >= 69; --k) {
        const TColor ring = (k >= 78 || k == 69) ? clWhite : clBlack;
        c.Pen().Width = 10;
        c.Pen().Color = ring;
        c.Brush().Color = ring;
        c.FrameRect(Rect(k, k, 260 - k, 210 - k));
    }
    EXPECT_EQ(PixelColor(b, 80, 80), clWhite);
    EXPECT_EQ(PixelColor(b, 77, 100), clBlack);
    EXPECT_EQ(PixelColor(b, 70, 100), clBlack);
    EXPECT_EQ(PixelColor(b, 69, 100), clWhite);
    EXPECT_EQ(PixelColor(b, 68, 100), kGrey);
    EXPECT_EQ(PixelColor(b, 81, 81), kGrey); // inside the frame: the picture
    EXPECT_EQ(PixelColor(b, 179, 100), clWhite);
    for (int x = 182; x <= 189; ++x)
        EXPECT_EQ(PixelColor(b, x, 100), clBlack) << x;
    EXPECT_EQ(PixelColor(b, 190, 100), clWhite);
    EXPECT_EQ(PixelColor(b, 191, 100), kGrey);
    EXPECT_EQ(PixelColor(b, 100, 132), clBlack); // bottom band: rows 132 ... 139
    EXPECT_EQ(PixelColor(b, 100, 139), clBlack);
    EXPECT_EQ(PixelColor(b, 100, 140), clWhite);
    EXPECT_EQ(PixelColor(b, 100, 141), kGrey);
}

// Each hatch repeats every 8 pixels from the bitmap's origin. The lambdas give the pixels that
// take the brush colour in each 8 x 8 cell.
TEST_F(CanvasShapes, EachHatchStyleDrawsItsPattern) {
    struct TCase {
        TBrushStyle style;
        bool (*on)(int x, int y);
    };
    const TCase cases[] = {
        {bsHorizontal, [](int, int y) { return (y & 7) == 3; }},
        {bsVertical, [](int x, int) { return (x & 7) == 4; }},
        {bsFDiagonal, [](int x, int y) { return (x & 7) == (y & 7); }},
        {bsBDiagonal, [](int x, int y) { return (x & 7) == 7 - (y & 7); }},
        {bsCross, [](int x, int y) { return (x & 7) == 4 || (y & 7) == 3; }},
        {bsDiagCross, [](int x, int y) { return (x & 7) == (y & 7) || (x & 7) == 7 - (y & 7); }},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        for (bool opaque : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(opaque));
            Fill(fBitmap, clWhite);
            Canvas().Brush().Style = c.style;
            Canvas().Brush().Color = clBlack;
            // Only the opaque pass switches the mode, after checking that the hatch brush left it
            // transparent.
            if (opaque) {
                // A hatch brush makes the background transparent; opaque gaps
                // take the background colour.
                EXPECT_EQ(Canvas().BkMode(), TRANSPARENT);
                Canvas().SetBkMode(OPAQUE);
                Canvas().SetBkColor(kRed);
            }
            Canvas().FillRect(Rect(0, 0, 16, 16));
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const TColor gap = opaque ? kRed : clWhite;
                    ASSERT_EQ(PixelColor(fBitmap, x, y), c.on(x, y) ? clBlack : gap)
                        << "style " << int(c.style) << " at " << x << "," << y;
                }
            // Column 16 lies outside the filled rectangle and must stay white.
            EXPECT_EQ(PixelColor(fBitmap, 16, 0), clWhite);
            Canvas().Brush().Style = bsSolid; // restores the opaque background rule
        }
    }
}

// The test draws every primitive twice in XOR and NOT mode. It passes with solid and cross brushes
// too, so the pen mode must govern fills as well as outlines. The first pass must change
// something; the second must restore every pixel.
TEST_F(CanvasShapes, XorAndNotTwiceRestoreThePixels) {
    for (int y = 0; y < fBitmap.Height(); ++y)
        for (int x = 0; x < fBitmap.Width(); ++x)
            fBitmap.SetPixelRGB(x, y, MakeRGB(x * 6, y * 8, (x * y) & 255));
    TPlatformBitmap original;
    original.Assign(fBitmap);
    // This closed zigzag crosses itself, both as a polyline and as a polygon.
    const TPoint zigzag[] = {{1, 1}, {30, 5}, {2, 20}, {35, 28}, {1, 1}};
    auto drawAll = [&] {
        TCanvas& c = Canvas();
        c.Rectangle(2, 2, 20, 15);
        c.Ellipse(10, 5, 38, 28);
        c.Polyline(zigzag);
        c.MoveTo(5, 25);
        c.LineTo(25, 25);
        c.LineTo(25, 3);
        c.Arc(0, 0, 30, 30, 30, 15, 0, 15);
        c.Pie(5, 5, 35, 25, 35, 5, 5, 5);
        // The wide pen applies to the thick line and the polygon only. Setting the width back to 1
        // means both passes draw the remaining shapes with the same pen.
        c.Pen().Width = 5;
        c.Line(3, 10, 36, 18);
        c.Polygon(zigzag);
        c.Pen().Width = 1;
        c.DrawFocusRect(Rect(4, 4, 33, 21));
    };
    for (TPenMode mode : {pmXor, pmNot}) {
        SCOPED_TRACE(::testing::PrintToString(mode));
        Canvas().Pen().Mode = mode;
        Canvas().Pen().Color = 0x4080FF;
        for (TBrushStyle brush : {bsClear, bsSolid, bsCross}) {
            SCOPED_TRACE(::testing::PrintToString(brush));
            Canvas().Brush().Style = brush;
            drawAll();
            EXPECT_FALSE(test::SamePixels(fBitmap, original));
            drawAll();
            EXPECT_TRUE(test::SamePixels(fBitmap, original)) << "mode " << int(mode);
        }
    }
}

// A width-10 round-capped line grows by its radius of 5 at each end, to x 5..34. On row 20, the
// first gap after index 2 is at index 32, which is x = 35. A geometric flat cap stops at the end
// points: 20 x 10 = 200 pixels.
TEST_F(CanvasShapes, WidePensCoverTheirWidthWithTheirCaps) {
    Canvas().Pen().Width = 10;
    Canvas().Line(10, 20, 30, 20);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(5, 15, 35, 25));
    EXPECT_EQ(RowPicture(fBitmap, 20, 3, 37, clBlack).find('.', 2), 32u);

    Fill(fBitmap, clWhite);
    Canvas().Pen().Geometric = true;
    Canvas().Pen().EndCap = pecFlat;
    Canvas().Line(10, 20, 30, 20);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(10, 15, 30, 25));
    EXPECT_EQ(CountColor(fBitmap, clBlack), 200);

    // Inside-frame keeps a wide outline within the box.
    Fill(fBitmap, clWhite);
    // Resetting the pen clears the geometric flag and flat cap from the previous part.
    Canvas().Pen() = TPen{};
    Canvas().Pen().Width = 6;
    Canvas().Pen().Style = psInsideFrame;
    Canvas().Ellipse(5, 5, 35, 25);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(5, 5, 35, 25));
}

// The dash pattern is 18 on and 6 off. The dot pattern is 3 on and 3 off. The dash-dot-dot pattern
// is 9 on, then 3 off / 3 on twice, then 3 off, a period of 24, after which the next dash begins.
// Each pattern restarts with every Line call.
TEST_F(CanvasShapes, CosmeticPenStylesAndTheirGaps) {
    Canvas().Pen().Style = psDash;
    Canvas().Brush().Style = bsClear; // transparent background: gaps untouched
    Canvas().Line(0, 1, 40, 1);
    EXPECT_EQ(RowPicture(fBitmap, 1, 0, 40, clBlack),
              std::string(18, '#') + std::string(6, '.') + std::string(16, '#'));
    Canvas().Pen().Style = psDot;
    Canvas().Line(0, 3, 14, 3);
    EXPECT_EQ(RowPicture(fBitmap, 3, 0, 14, clBlack), "###...###...##");
    Canvas().Pen().Style = psDashDotDot;
    Canvas().Line(0, 5, 30, 5);
    EXPECT_EQ(RowPicture(fBitmap, 5, 0, 30, clBlack), "#########...###...###...######");

    // Opaque background: the gaps take the background colour.
    Canvas().Brush().Style = bsSolid;
    // In the opaque case RowPicture marks the red pixels, so the dots at 0..2 and 6..8 appear as
    // '.' and the red gaps as '#'.
    Canvas().Brush().Color = kRed;
    Canvas().Pen().Style = psDot;
    Canvas().Line(0, 7, 12, 7);
    EXPECT_EQ(RowPicture(fBitmap, 7, 0, 12, kRed), "...###...###");
}

// The ellipse's centre is (10, 10). Going from the ray through (21, 10) to the ray through (10, 0)
// selects the upper-right quarter. The pie adds both radii, which fixes the bounds at exactly x
// 10..20 and y 0..10.
TEST_F(CanvasShapes, ArcsChordsAndPiesStayOnTheirSide) {
    Canvas().Brush().Style = bsClear;
    // Counter-clockwise from the right-hand ray to the upward ray.
    Canvas().Arc(0, 0, 21, 21, 21, 10, 10, 0);
    const TRect arc = ChangedBounds(fBitmap, clWhite);
    EXPECT_GE(arc.Left, 10);
    EXPECT_LE(arc.Bottom, 11);
    EXPECT_EQ(arc.Right, 21);
    EXPECT_EQ(arc.Top, 0);

    Fill(fBitmap, clWhite);
    Canvas().Brush().Style = bsSolid;
    Canvas().Pie(0, 0, 21, 21, 21, 10, 10, 0);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(10, 0, 21, 11));
    EXPECT_GT(CountColor(fBitmap, kYellow), 40);

    // The chord of the same ends cuts off less than the pie.
    const int pie = CountColor(fBitmap, kYellow);
    Fill(fBitmap, clWhite);
    // The chord joins the two arc ends directly, cutting off the triangle at the centre, which
    // includes (12, 8).
    Canvas().Chord(0, 0, 21, 21, 21, 10, 10, 0);
    EXPECT_LT(CountColor(fBitmap, kYellow), pie);
    EXPECT_EQ(PixelColor(fBitmap, 12, 8), clWhite); // the pie's corner, left out
}

// In an 8-bit grey-ramp target, a palette-relative colour picks the nearest entry. Row 1 is never
// drawn and keeps index 0.
TEST_F(CanvasShapes, IndexedTargetsUseTheirColourTables) {
    TPlatformBitmap grey(4, 2, 8);
    test::SetGreyRamp(grey);
    grey.Canvas().Brush().Color = 0x02404040; // palette-relative grey 64
    grey.Canvas().FillRect(Rect(0, 0, 2, 1));
    grey.Canvas().Brush().Color = kYellow;
    grey.Canvas().FillRect(Rect(2, 0, 4, 1));
    EXPECT_EQ(grey.ScanLine(0)[0], 64);
    EXPECT_EQ(grey.ScanLine(0)[2], 170); // nearest grey to (255, 255, 0)
    EXPECT_EQ(grey.ScanLine(1)[0], 0);

    // 1-bit target, most significant bit first. The light pen gives 1 on x 0..7, and the dark pen
    // then gives 0 on x 4..5. That makes 1111 0011, which is 0xF3.
    TPlatformBitmap mono(16, 1, 1);
    mono.Canvas().Pen().Color = 0xC8C8C8;
    mono.Canvas().Line(0, 0, 8, 0);
    mono.Canvas().Pen().Color = 0x646464;
    mono.Canvas().Line(4, 0, 6, 0);
    EXPECT_EQ(mono.ScanLine(0)[0], 0xF3);
}

// The clip is the intersection, (5, 6) to (12, 12). The fill, the wide line and SetPixel are all
// held inside it. Pixel outside the clip reads 0xFFFFFFFF.
TEST_F(CanvasShapes, ClipRectangleLimitsEveryOperation) {
    Canvas().SetClipRect(Rect(5, 6, 15, 12));
    Canvas().IntersectClipRect(Rect(0, 0, 12, 30));
    EXPECT_EQ(Canvas().ClipRect(), Rect(5, 6, 12, 12));
    Canvas().FillRect(Rect(0, 0, 40, 30));
    Canvas().Pen().Width = 7;
    Canvas().Line(0, 0, 39, 29);
    Canvas().SetPixel(1, 1, clBlack);
    EXPECT_EQ(ChangedBounds(fBitmap, clWhite), Rect(5, 6, 12, 12));
    EXPECT_EQ(Canvas().Pixel(1, 1), 0xFFFFFFFFu);
    Canvas().ResetClip();
    EXPECT_EQ(Canvas().ClipRect(), Rect(0, 0, 40, 30));
}

TEST_F(CanvasShapes, SystemColoursAreResolved) {
    Canvas().Brush().Color = clBtnFace;
    Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(PixelColor(fBitmap, 0, 0), 0xF0F0F0u);
}

// Each source pixel becomes a 2 x 2 block. With left 14 greater than right 10, the image is
// mirrored into x 10..13. SRCINVERT drawn twice cancels out.
TEST_F(CanvasShapes, StretchDrawTakesTheNearestPixelAndMirrors) {
    TPlatformBitmap source(2, 2, 24);
    source.SetPixelRGB(0, 0, TColor2TRGB(kRed));
    source.SetPixelRGB(1, 0, TColor2TRGB(0x00FF00));
    source.SetPixelRGB(0, 1, TColor2TRGB(0xFF0000));
    source.SetPixelRGB(1, 1, TColor2TRGB(clBlack));
    Canvas().StretchDraw(Rect(0, 0, 4, 4), source);
    EXPECT_EQ(PixelColor(fBitmap, 1, 1), kRed);
    EXPECT_EQ(PixelColor(fBitmap, 2, 1), 0x00FF00u);
    EXPECT_EQ(PixelColor(fBitmap, 1, 2), 0xFF0000u);
    EXPECT_EQ(PixelColor(fBitmap, 3, 3), clBlack);
    EXPECT_EQ(PixelColor(fBitmap, 4, 4), clWhite);
    Canvas().StretchDraw(Rect(14, 0, 10, 2), source); // negative width: mirrored
    EXPECT_EQ(PixelColor(fBitmap, 10, 0), 0x00FF00u);
    EXPECT_EQ(PixelColor(fBitmap, 13, 0), kRed);
    Canvas().CopyMode = SRCINVERT;
    Canvas().Draw(20, 0, source);
    Canvas().Draw(20, 0, source);
    EXPECT_EQ(PixelColor(fBitmap, 20, 0), clWhite);
}

// PATCOPY paints with the brush. InvertRect flips every bit, so yellow 0x00FFFF becomes 0xFF0000,
// and a second call restores it.
TEST_F(CanvasShapes, PatBltInvertsAndPaints) {
    Canvas().PatBlt(Rect(0, 0, 4, 4), PATCOPY);
    EXPECT_EQ(PixelColor(fBitmap, 3, 3), kYellow);
    Canvas().InvertRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(PixelColor(fBitmap, 0, 0), 0xFF0000u);
    Canvas().InvertRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(PixelColor(fBitmap, 0, 0), kYellow);
}

// Coordinates near the int32 limits, a pen a million pixels wide and an INT32_MIN/INT32_MAX vertex
// must all finish quickly and still paint inside the bitmap.
TEST_F(CanvasShapes, HugeCoordinatesStayCheapAndSafe) {
    constexpr int kFar = 2000000000;
    TCanvas& c = Canvas();
    c.Ellipse(-kFar, -kFar, kFar, kFar);
    c.Line(-kFar, 5, kFar, 7);
    c.Pie(-kFar, -kFar, kFar, kFar, 0, -kFar, kFar, 0);
    c.RoundRect(-kFar, 3, kFar, 20, kFar, kFar);
    c.Pen().Width = 1000000;
    c.Rectangle(-kFar, -kFar, kFar, kFar);
    c.Pen().Geometric = true;
    c.Pen().Style = psDashDot;
    c.Pen().Width = 3;
    c.Line(-kFar, -kFar, kFar, kFar);
    const TPoint wild[] = {{-kFar, kFar}, {kFar, -kFar}, {kFar, kFar}, {INT32_MIN, INT32_MAX}};
    c.Polygon(wild);
    c.PolyBezier(wild);
    EXPECT_NE(CountColor(fBitmap, clWhite), 40 * 30);
}

TEST(DrawingCanvas, DrawsIntoTheContainersPixels) {
    TIEBitmap rgb(10, 10, ie24RGB);
    TCanvas* canvas = rgb.DrawingCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->Brush().Color = kRed;
    canvas->FillRect(Rect(2, 2, 4, 4));
    EXPECT_EQ(rgb.Row(3)[3 * 3 + 2], 255);
    EXPECT_EQ(rgb.Row(3)[3 * 3], 0);
    EXPECT_EQ(rgb.Row(4)[3 * 3 + 2], 0);

    TIEBitmap grey(6, 6, ie8g);
    canvas = grey.DrawingCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->Brush().Color = 0x02B4B4B4;
    canvas->FillRect(Rect(0, 0, 6, 1));
    EXPECT_EQ(grey.Row(0)[5], 0xB4);
    EXPECT_EQ(grey.Row(1)[5], 0);
}

} // namespace
// A long flattened curve under a very wide round pen: the joins and caps keep
// to a bounded number of edges (a few hundred bytes of metafile once made
// hundreds of millions), while one short stroke keeps fine discs.
TEST(Stroke, RoundJoinsOfALongPolylineStayWithinTheirEdgeBudget) {
    // Adds up the points of every contour StrokePolyline outputs for a pen of width 1e6 with round
    // caps and joins.
    auto edgesOf = [](const TContour& line) {
        std::vector<TContour> out;
        StrokePolyline(line, false, 1e6, pecRound, pjRound, out);
        size_t edges = 0;
        for (const TContour& c : out)
            edges += c.size();
        return edges;
    };
    TContour longLine;
    // A 20000-point sawtooth with 0.5-pixel steps: a join at every point under a huge radius.
    for (int i = 0; i < 20000; ++i)
        longLine.push_back({i * 0.5, (i % 2) * 0.5});
    // Segment bodies (4 edges each) plus at most about 2^20 for the discs.
    EXPECT_LE(edgesOf(longLine), 4 * longLine.size() + (size_t{1} << 20) + 16 * 8);
    const TContour shortLine = {{0, 0}, {10, 0}, {10, 10}};
    // A line of only three points must still produce over 3000 points, so the limit does not
    // coarsen strokes with few discs.
    EXPECT_GT(edgesOf(shortLine), 3 * 1000u) << "few discs stay as fine as the radius asks";
}

// Edges wholly left or right of the clip are counted without being sorted;
// the spans are those of a plain scan: shapes reaching past either side fill
// to the clip's edge, shapes wholly outside fill nothing, for both rules.
TEST(Raster, ShapesReachingPastTheClipFillToItsEdges) {
    const TRect clip = Rect(0, 0, 50, 4);
    struct TCase {
        const char* Name;
        TContour Shape;
        int32_t X0, X1; // the span of every row; X0 == X1: none
    };
    // Every shape spans y -1..10 and so covers all four clip rows. In the "from the left" case the
    // right edge at 20.5 includes pixel 20, so X1 is 21.
    const TCase cases[] = {
        {"across", {{-100, -1}, {200, -1}, {200, 10}, {-100, 10}}, 0, 50},
        {"from the left", {{-100, -1}, {20.5, -1}, {20.5, 10}, {-100, 10}}, 0, 21},
        {"to the right", {{10, -1}, {300, -1}, {300, 10}, {10, 10}}, 10, 50},
        {"wholly left", {{-100, -1}, {-10, -1}, {-10, 10}, {-100, 10}}, 0, 0},
        {"wholly right", {{60, -1}, {90, -1}, {90, 10}, {60, 10}}, 0, 0},
    };
    for (const TCase& c : cases) {
        for (TFillRule rule : {TFillRule::Winding, TFillRule::Alternate}) {
            SCOPED_TRACE(::testing::Message()
                         << c.Name << (rule == TFillRule::Winding ? " winding" : " alternate"));
            TSpanList spans;
            FillContours(std::span<const TContour>(&c.Shape, 1), rule, clip, spans);
            if (c.X0 == c.X1) {
                EXPECT_TRUE(spans.empty());
                continue;
            }
            // Each of the four clip rows gives exactly one span, whatever the fill rule.
            ASSERT_EQ(spans.size(), 4u);
            for (const TSpan& span : spans) {
                EXPECT_EQ(span.X0, c.X0) << "row " << span.Y;
                EXPECT_EQ(span.X1, c.X1) << "row " << span.Y;
            }
        }
    }
}

} // namespace vellinor
