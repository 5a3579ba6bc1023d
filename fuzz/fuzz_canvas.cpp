// The drawing layer under commands from untrusted data, as a metafile player
// hands them on: any coordinates, pen widths, font records and byte strings
// must draw (or not) without faults, in every bit depth.

#include "fuzz/FuzzReader.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vellinor;

// Each input picks a bit depth for a 48 by 32 target, then runs up to 63 drawing commands on its
// canvas. Pen, brush, font, clip and text settings persist between commands, so later drawing runs
// under whatever state earlier commands left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzReader in(data, size);
    // One byte chooses among the seven depths: byte 10 gives 10 % 7 = 3, the 15-bit bitmap.
    static const int kDepths[] = {1, 4, 8, 15, 16, 24, 32};
    TPlatformBitmap bitmap(48, 32, kDepths[in.Byte() % 7]);
    // A second, small 8-bit source for CopyRect, so copies between different depths and sizes
    // happen besides copies of the target onto itself.
    TPlatformBitmap picture(5, 3, 8);
    TCanvas& c = bitmap.Canvas();
    static const char* const kFaces[] = {"Times New Roman", "Arial", "", "WenQuanYi Micro Hei",
                                         "No Such Face"};
    // steps is pre-incremented, so the loop stops after 63 commands or when the bytes run out; a
    // command begun near the end gets zeros from Byte for its missing values.
    int steps = 0;
    while (!in.Empty() && ++steps < 64) {
        const uint8_t op = in.Byte();
        auto point = [&] { return TPoint{in.Int(), in.Int()}; };
        // Read before the switch for every command, even those that draw no polygon, so each
        // command spends this byte. The list holds 0 to 6 points, so the poly calls also get empty
        // and single-point lists.
        std::vector<TPoint> points(in.Byte() % 7);
        // 24 choices: 0 to 22 are listed, and 23 falls to default.
        switch (op % 24) {
        case 0:
            c.Pen().Color = static_cast<TColor>(in.Int());
            c.Pen().Width = in.Int();
            c.Pen().Style = static_cast<TPenStyle>(in.Byte() % 7);
            c.Pen().Mode = static_cast<TPenMode>(in.Byte() % 16);
            c.Pen().Geometric = in.Byte() & 1;
            c.Pen().EndCap = static_cast<TPenEndCap>(in.Byte() % 3);
            c.Pen().Join = static_cast<TPenJoin>(in.Byte() % 3);
            break;
        case 1:
            c.Brush().Color = static_cast<TColor>(in.Int());
            c.Brush().Style = static_cast<TBrushStyle>(in.Byte() % 8);
            break;
        case 2: {
            TLogFontA lf;
            // The casts wrap: Int 40000 gives lfHeight -25536.
            lf.lfHeight = static_cast<int16_t>(in.Int());
            lf.lfWidth = static_cast<int16_t>(in.Int());
            lf.lfEscapement = in.Int();
            lf.lfWeight = in.Int();
            lf.lfItalic = in.Byte();
            lf.lfUnderline = in.Byte();
            lf.lfStrikeOut = in.Byte();
            lf.lfCharSet = in.Byte();
            lf.lfQuality = in.Byte();
            lf.lfPitchAndFamily = in.Byte();
            lf.SetFaceName(kFaces[in.Byte() % 5]);
            c.SelectFont(CreateFontIndirectA(lf));
            break;
        }
        case 3:
            c.SetBkMode(in.Byte() & 1 ? OPAQUE : TRANSPARENT);
            c.SetBkColor(static_cast<TColor>(in.Int()));
            c.SetTextColor(static_cast<TColor>(in.Int()));
            c.SetTextAlign(in.Byte());
            c.SetPolyFillMode(in.Byte() & 1 ? WINDING : ALTERNATE);
            break;
        case 4:
            if (in.Byte() & 1) {
                // Successive clips only narrow the region until a command with an even byte here
                // resets it.
                c.IntersectClipRect({in.Int(), in.Int(), in.Int(), in.Int()});
            } else {
                c.ResetClip();
            }
            break;
        case 5:
            c.MoveTo(in.Int(), in.Int());
            c.LineTo(in.Int(), in.Int());
            break;
        case 6:
            for (TPoint& p : points)
                p = point();
            c.Polyline(points);
            break;
        case 7:
            for (TPoint& p : points)
                p = point();
            c.Polygon(points);
            break;
        case 8:
            for (TPoint& p : points)
                p = point();
            c.PolyBezier(points);
            break;
        case 9:
            c.Rectangle(in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 10:
            c.Ellipse(in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 11:
            c.RoundRect(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 12:
            c.Arc(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 13:
            c.Pie(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 14:
            c.Chord(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 15:
            c.FillRect({in.Int(), in.Int(), in.Int(), in.Int()});
            c.FrameRect({in.Int(), in.Int(), in.Int(), in.Int()});
            break;
        case 16:
            c.PatBlt({in.Int(), in.Int(), in.Int(), in.Int()}, static_cast<uint32_t>(in.Int()));
            c.DrawFocusRect({in.Int(), in.Int(), in.Int(), in.Int()});
            break;
        case 17:
            c.CopyRect({in.Int(), in.Int(), in.Int(), in.Int()}, in.Byte() & 1 ? picture : bitmap,
                       {in.Int(), in.Int(), in.Int(), in.Int()}, static_cast<uint32_t>(in.Int()));
            break;
        case 18: {
            // Separate declarators run in order, so x, then y, then the text are read in a fixed
            // sequence.
            const int x = in.Int(), y = in.Int();
            c.TextOut(x, y, in.Text(24));
            break;
        }
        case 19: {
            const TRect r{in.Int(), in.Int(), in.Int(), in.Int()};
            const uint32_t options = in.Byte();
            // Up to 4 spacing values against up to 23 characters, so dx is often shorter than the
            // text, or empty.
            std::vector<int> dx(in.Byte() % 5);
            for (int& d : dx)
                d = in.Int();
            const int x = in.Int(), y = in.Int();
            c.ExtTextOut(x, y, options, &r, in.Text(24), dx);
            break;
        }
        case 20: {
            TRect r{in.Int(), in.Int(), in.Int(), in.Int()};
            const uint32_t format = static_cast<uint32_t>(in.Int());
            c.DrawText(in.Text(24), r, format);
            break;
        }
        case 21:
            c.SetPixel(in.Int(), in.Int(), static_cast<TColor>(in.Int()));
            (void)c.Pixel(in.Int(), in.Int());
            break;
        case 22:
            (void)c.TextExtent(in.Text(24));
            (void)c.GetTextMetrics();
            break;
        default:
            // Reached for op % 24 == 23: changes the font through the canvas's Font object instead
            // of selecting a created font as command 2 does.
            c.Font().Name = kFaces[in.Byte() % 5];
            c.Font().Height = static_cast<int16_t>(in.Int());
            c.Font().Style = TFontStyles::FromBits(in.Byte());
            c.Font().Orientation = in.Int();
            c.Font().Quality = in.Byte();
            break;
        }
    }
    // Always 0, as libFuzzer expects; a failure shows only as a crash or a sanitizer report.
    return 0;
}
