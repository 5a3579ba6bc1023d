// The mark's geometry. The classic numbers are the fixed pixels the program
// has always used, expressed per 800 pixels of shorter side so that a
// 1000 x 800 picture gets exactly them.

#include "view/MarkGeometry.h"

#include "platform/Canvas.h"
#include "platform/FaceLookup.h"
#include "platform/PlatformBitmap.h"
#include "view/Stamping.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

// The classic numbers are per 800 pixels of shorter side: a 1200-pixel side scales them by 1.5, so
// the classic 32-pixel margin line becomes 48 and its 80-pixel margin becomes 120.
constexpr double kClassicSide = 800;
// An absolute floor for the line height, kept even when the design's MinimumLineHeight is lower.
constexpr int kSmallestLine = 4;
// Shrinking truncates to whole pixels and measures the text again, so one pass may still
// overshoot; at most four passes are tried.
constexpr int kFitRounds = 4;

// Text height and margins of a classic placement, in pixels at 800.
struct TClassic {
    double Height, MarginX, MarginY;
};

// Object mode at the top left has the bigger line (60); every other placement starts at 32.
TClassic ClassicNumbers(bool objectMode, bool inMargin) {
    if (objectMode) return inMargin ? TClassic{32, 80, 28} : TClassic{60, 110, 110};
    return inMargin ? TClassic{32, 70, 28} : TClassic{32, 100, 80};
}

int Round(double v) {
    // Clamped before rounding so that extreme percentages or sizes still give a value inside the
    // int range.
    return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

struct TSizes {
    int Line = 0;
    TTextBlockSize Text;
    TTextBlockSize Logo;
    TTextBlockSize Block;
};

TSizes SizesAt(const TMarkGeometryInput& in, int line, int logoHeight) {
    TSizes s;
    s.Line = line;
    if (in.HasText && in.MeasureText) s.Text = TurnedBlock(in.MeasureText(line), in.Design.Angle);
    if (in.LogoAspect > 0)
        s.Logo = {std::max(1, Round(logoHeight * in.LogoAspect)), std::max(1, logoHeight)};
    const int gap = s.Text.Width > 0 && s.Logo.Width > 0 ? std::max(1, line / 2) : 0;
    s.Block = {s.Text.Width + gap + s.Logo.Width, std::max(s.Text.Height, s.Logo.Height)};
    return s;
}

} // namespace

std::string MarkFitProblem(const TMarkGeometry& geometry) {
    // AcceptMarkFit treats the empty string as a fitting mark.
    if (geometry.Fits) return {};
    return "the mark does not fit the picture at a legible size (" +
           std::to_string(geometry.LineHeight) + " pixels high): it is cut at the picture's edge";
}

std::string FontFallbackWarning(const std::string& face) {
    const std::string used = FallbackFamilyOf(face);
    // No warning when FallbackFamilyOf names no substitute.
    if (used.empty()) return {};
    return "the font \"" + face + "\" is not installed: \"" + used + "\" was used";
}

bool AcceptMarkFit(const TMarkGeometry& geometry, const TStampSettings& settings,
                   TStampFeedback& feedback) {
    const std::string problem = MarkFitProblem(geometry);
    if (problem.empty()) return true;
    if (settings.StrictFit) {
        // Strict mode keeps only the words before the colon and adds the option's name, then stops
        // the stamping by returning false.
        feedback.Refuse(problem.substr(0, problem.find(':')) + " (--strict-fit)");
        return false;
    }
    feedback.Warn(problem);
    return true;
}

TTextBlockSize MeasureTextBlock(const TFont& font, const std::vector<std::string>& lines,
                                int heightValue) {
    // A 1 x 1 bitmap is enough because only its canvas's text metrics are used; the orientation is
    // zeroed so the extents are unturned.
    TPlatformBitmap probe(1, 1, 24);
    TCanvas& canvas = probe.Canvas();
    canvas.Font() = font;
    canvas.Font().Height = heightValue;
    canvas.Font().Orientation = 0;
    const int nominal = std::abs(heightValue);
    TTextBlockSize block;
    int pitch = nominal;
    for (const std::string& line : lines) {
        // An empty line is measured as a space, so its height still counts toward the pitch, but
        // it adds no width.
        const TSize e = canvas.TextExtent(line.empty() ? std::string_view(" ") : line);
        if (!line.empty()) block.Width = std::max(block.Width, e.cx);
        pitch = std::max(pitch, e.cy);
    }
    // Italic glyphs lean past their advance.
    if (font.Style.Contains(fsItalic)) block.Width += std::max(1, nominal / 5);
    // One line is exactly the nominal height; several lines are a pitch apart, the pitch being the
    // largest of the nominal height and the measured line heights: three lines at -20 that each
    // measure 23 give 69.
    block.Height = lines.size() <= 1 ? nominal : pitch * static_cast<int>(lines.size());
    return block;
}

TTextBlockSize TurnedBlock(TTextBlockSize block, double angleDegrees) {
    if (IsLevel(angleDegrees)) return block;
    // The bounding box of the turned rectangle; the tiny subtraction keeps rounding noise from
    // adding a pixel. At 90 degrees, 200 x 20 becomes 20 x 200; at 45 degrees, 100 x 20 becomes 85
    // x 85.
    const double t = angleDegrees * 3.14159265358979323846 / 180;
    const double c = std::abs(std::cos(t)), s = std::abs(std::sin(t));
    return {static_cast<int>(std::ceil(c * block.Width + s * block.Height - 1e-9)),
            static_cast<int>(std::ceil(s * block.Width + c * block.Height - 1e-9))};
}

TMarkGeometryInput MarkGeometryInputOf(const TStampSettings& settings, int width, int height,
                                       bool objectMode, const TFont& font,
                                       std::vector<std::string> lines) {
    TMarkGeometryInput in;
    in.PictureWidth = width;
    in.PictureHeight = height;
    // The border follows the unframed size through FrameBorderOf, as DrawFrame does, so the mark
    // is placed on the framed canvas.
    in.FrameBorder = settings.AddFrame ? FrameBorderOf(width, height) : 0;
    in.InMargin = settings.CopyrightInMargin;
    in.ObjectMode = objectMode;
    in.Design = settings.Mark;
    // Direct mode draws level text without a logo, so its angle and logo are dropped here.
    if (!objectMode) {
        in.Design.Angle = 0;
        in.Design.LogoPath.clear();
    }
    // Text is left out only when LogoOnly is set and a logo path remains; a LogoOnly design
    // without a logo still draws its text.
    in.HasText = !(in.Design.LogoOnly && !in.Design.LogoPath.empty());
    // A positive height measures the cell (object mode) and a negative one the characters (direct
    // mode). The lambda holds its own font and the moved lines. LogoAspect stays 0 here.
    const int sign = objectMode ? 1 : -1;
    in.MeasureText = [font, lines = std::move(lines), sign](int h) {
        return MeasureTextBlock(font, lines, sign * h);
    };
    return in;
}

TMarkGeometry ComputeMarkGeometry(const TMarkGeometryInput& in) {
    const TMarkDesign& d = in.Design;
    TMarkGeometry g;
    // At least 1, so a degenerate picture still gets a positive side.
    const int side = std::max(1, std::min(in.PictureWidth, in.PictureHeight));
    g.ShorterSide = side;
    const bool relative = d.SizeRule == TMarkSizeRule::Relative;
    const TClassic classic = ClassicNumbers(in.ObjectMode, in.InMargin);
    const double perPixel = relative ? side / kClassicSide : 1.0;

    // The classic height is scaled by side / 800 under the relative rule and taken as it is under
    // fixed pixels; SizePercent or SizePixels replaces it only under its own rule.
    double line = classic.Height * perPixel;
    if (relative && d.SizePercent > 0) line = side * d.SizePercent / 100;
    if (!relative && d.SizePixels > 0) line = d.SizePixels;
    // Direct mode's classic font doubles on wide pictures.
    if (!relative && !in.ObjectMode && d.SizePixels <= 0 && in.PictureWidth > 2000) line *= 2;
    g.MarginX = Round(classic.MarginX * perPixel);
    g.MarginY = Round(classic.MarginY * perPixel);
    // Direct mode has always put its line's top 60 pixels above the bottom.
    if (!relative && !in.ObjectMode && in.InMargin) g.MarginY = 60 - Round(line);
    // A margin percentage overrides both margins under either rule.
    if (d.MarginPercent) g.MarginX = g.MarginY = Round(side * *d.MarginPercent / 100);
    int logoHeight = Round(side * d.LogoSizePercent / 100);

    const int canvasW = in.PictureWidth + 2 * in.FrameBorder;
    const int canvasH = in.PictureHeight + 2 * in.FrameBorder;
    const TMarkAnchor anchor = EffectiveAnchor(d, in.InMargin);
    const int column = AnchorColumn(anchor), row = AnchorRow(anchor);

    // Shrink text and logo together until the mark fits between the margins,
    // but not below the smallest legible line.
    const int smallest = std::max(kSmallestLine, d.MinimumLineHeight);
    // A centred column or row ignores the margins on that axis.
    const int roomX = canvasW - (column == 1 ? 0 : 2 * g.MarginX);
    const int roomY = canvasH - (row == 1 ? 0 : 2 * g.MarginY);
    // Relative sizes start no lower than the legible minimum; fixed pixels start no lower than 4.
    TSizes s = SizesAt(in, std::max(relative ? smallest : kSmallestLine, Round(line)), logoHeight);
    // Fixed pixels are the classic rule as it always was, on every picture.
    for (int round = 0; relative && round < kFitRounds; ++round) {
        // f is the scale that fits both axes: a block 1000 wide with 500 of room gives 0.5, so a
        // 40-pixel line becomes 20 and the logo shrinks alike. The loop stops once the block fits
        // or the line is at the minimum.
        const double f = std::min({1.0, double(roomX) / std::max(1, s.Block.Width),
                                   double(roomY) / std::max(1, s.Block.Height)});
        if (f >= 1.0 || s.Line <= smallest) break;
        logoHeight = std::max(1, static_cast<int>(logoHeight * f));
        s = SizesAt(in, std::max(smallest, static_cast<int>(s.Line * f)), logoHeight);
    }
    g.LineHeight = s.Line;
    // Under the relative rule Fits compares the shrunk block with the room between the margins;
    // fixed pixels are judged below, against the canvas edges.
    g.Fits = relative ? s.Block.Width <= roomX && s.Block.Height <= roomY : true;

    // With the frame, a mark too tall for the bottom band sits above it.
    int areaBottom = canvasH;
    // A bottom-row mark whose margin and height exceed the frame's band is measured from the
    // band's inner edge instead of the canvas bottom.
    if (in.FrameBorder > 0 && row == 2 && g.MarginY + s.Block.Height > in.FrameBorder)
        areaBottom = canvasH - in.FrameBorder;
    const int x = column == 0   ? g.MarginX
                  : column == 1 ? (canvasW - s.Block.Width) / 2
                                : canvasW - g.MarginX - s.Block.Width;
    const int y = row == 0   ? g.MarginY
                  : row == 1 ? (canvasH - s.Block.Height) / 2
                             : areaBottom - g.MarginY - s.Block.Height;
    // Inside the canvas whatever the margins say.
    const int left = relative ? std::clamp(x, 0, std::max(0, canvasW - s.Block.Width)) : x;
    const int top = relative ? std::clamp(y, 0, std::max(0, canvasH - s.Block.Height)) : y;
    g.Block = Rect(left, top, left + s.Block.Width, top + s.Block.Height);
    // Fixed pixels may run off the picture, where the mark would be cut.
    if (!relative)
        g.Fits = left >= 0 && top >= 0 && g.Block.Right <= canvasW && g.Block.Bottom <= canvasH;

    // The logo on the outer side of the text, both centred on the block's middle.
    const bool logoRight = column == 2;
    // The logo takes the outer side (the right in the right column, the left elsewhere) and the
    // text the other side, both centred vertically on the block's middle.
    const int middle = top + s.Block.Height / 2;
    if (s.Logo.Width > 0) {
        const int lx = logoRight ? g.Block.Right - s.Logo.Width : left;
        g.LogoBox = Rect(lx, middle - s.Logo.Height / 2, lx + s.Logo.Width,
                         middle - s.Logo.Height / 2 + s.Logo.Height);
    }
    if (s.Text.Width > 0) {
        // Without a logo the text starts at the block's left.
        const int tx = logoRight || s.Logo.Width == 0 ? left : g.Block.Right - s.Text.Width;
        g.TextBox = Rect(tx, middle - s.Text.Height / 2, tx + s.Text.Width,
                         middle - s.Text.Height / 2 + s.Text.Height);
    }
    return g;
}

} // namespace vellinor
