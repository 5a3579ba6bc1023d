// Fonts and text: font records and holders, face lookup, cell metrics,
// advance widths, baseline, clipping, backgrounds, fallback, the 8-bit grey
// pass, escapement and labels.

#include "CanvasTestSupport.h"
#include "platform/FontInstance.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellinor {
namespace {

using test::ChangedBounds;
using test::Fill;
using test::PixelColor;

// The low byte of a TColor is red here: the tests below read this colour back as r = 255 with g =
// 0.
constexpr TColor kRed = 0x0000FF;
// UTF-8 text. \xC2\xA9 is a single character, so the pen loop below steps two bytes whenever the
// lead byte is 0xC0 or above.
const char* const kCopyright = "Copyright \xC2\xA9 2010, Osterlind";

// Sets only the height, weight, italic flag and face. Every other field keeps what TLogFontA's
// default construction gives it, and equality checks compare those fields too.
TLogFontA Record(const char* face, int height, int weight = FW_NORMAL, bool italic = false) {
    TLogFontA lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.SetFaceName(face);
    return lf;
}

// Later TextWidth, TextOut and DrawText calls take the font from this holder. A negative height
// asks for an em size and a positive one for a cell height, as FontMetrics checks.
void UseFont(TCanvas& c, const char* face, int height, TFontStyles style = {}) {
    c.Font().Name = face;
    c.Font().Height = height;
    c.Font().Style = style;
    c.Font().Color = clBlack;
}

// Rows and columns that hold ink darker than half way.
TRect InkBounds(const TPlatformBitmap& b) {
    // The rectangle starts inverted, so the first inky pixel sets all four edges. The test is
    // green below 128, which catches both black and red ink. If no pixel qualifies, an empty TRect
    // comes back.
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.GetPixelRGB(x, y).g < 128) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.IsEmpty() ? TRect{} : r;
}

TEST(FontRecord, CreateAndGetObjectRoundTripAndFaceNamesStayWithin31Bytes) {
    TLogFontA lf = Record("Times New Roman", -40, FW_BOLD, true);
    lf.lfEscapement = 450;
    lf.lfQuality = ANTIALIASED_QUALITY;
    // The escapement and quality set above must survive CreateFontIndirectA and GetObjectA, so the
    // whole record compares equal and not just the face and height.
    const HFONT font = CreateFontIndirectA(lf);
    TLogFontA back;
    EXPECT_EQ(GetObjectA(font, back), static_cast<int>(sizeof(TLogFontA)));
    EXPECT_EQ(back, lf);
    EXPECT_EQ(GetObjectA(nullptr, back), 0);

    // A 40-byte face is cut to the 31-byte limit.
    lf.SetFaceName(std::string(40, 'x'));
    EXPECT_EQ(lf.FaceName().size(), 31u);
    // 11 three-byte characters: the twelfth byte triple would not fit.
    std::string chinese;
    for (int i = 0; i < 11; ++i)
        chinese += "\xE5\xAE\x8B";
    lf.SetFaceName(chinese);
    // Eleven characters take 33 bytes. The eleventh would need bytes 31 to 33, so the face keeps
    // ten whole characters (30 bytes) and never ends in a split sequence.
    EXPECT_EQ(lf.FaceName(), chinese.substr(0, 30));
}

TEST(FontHolder, PointsConvertAt96DotsPerInchAndMapToTheRecord) {
    TFont f;
    EXPECT_EQ(f.Name, "MS Sans Serif");
    EXPECT_EQ(f.Size(), 8);
    // Points become a negative height at 96 dpi: 24 * 96 / 72 = 32 gives -32, 48 gives -64, and 0
    // stays 0.
    f.SetSize(24);
    EXPECT_EQ(f.Height, -32);
    f.SetSize(48);
    EXPECT_EQ(f.Height, -64);
    f.SetSize(0);
    EXPECT_EQ(f.Height, 0);
    f.Name = "Times New Roman";
    f.Style = fsBold + fsItalic;
    const TLogFontA lf = f.LogFont();
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.FaceName(), "Times New Roman");
    // A holder set from another holder's handle takes the face and style from the record, but its
    // Height reads 0, as checked below.
    TFont g;
    g.SetHandle(f.Handle());
    EXPECT_EQ(g.Name, "Times New Roman");
    EXPECT_TRUE(g.Style.Contains(fsItalic));
    EXPECT_TRUE(g.Style.Contains(fsBold));
    EXPECT_EQ(g.Height, 0);
}

TEST(FontLookup, PlatformFacesResolveToTheirStandInsAndStylesToTheirFaces) {
    struct TCase {
        const char* face;
        int weight;
        bool italic;
        const char* family;
        const char* file;
    };
    const TCase cases[] = {
        {"Times New Roman", FW_NORMAL, false, "Liberation Serif", "LiberationSerif-Regular"},
        {"Times New Roman", FW_NORMAL, true, "Liberation Serif", "LiberationSerif-Italic"},
        {"Times New Roman", FW_BOLD, true, "Liberation Serif", "LiberationSerif-BoldItalic"},
        {"Arial", FW_BOLD, false, "Liberation Sans", "LiberationSans-Bold"},
        {"Courier New", FW_NORMAL, false, "Liberation Mono", "LiberationMono-Regular"},
        {"Tahoma", FW_NORMAL, false, "DejaVu Sans", "DejaVuSans"},
    };
    // The counter lives in the range-for's init statement, so SCOPED_TRACE names the failing row.
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        const TFontDescription d = DescribeFont(Record(c.face, -20, c.weight, c.italic));
        EXPECT_EQ(d.Family, c.family) << c.face;
        // Only a substring of the path is checked, so the directory and extension may vary.
        EXPECT_NE(d.Path.find(c.file), std::string::npos) << c.face << ": " << d.Path;
        EXPECT_FALSE(d.SyntheticBold) << c.face;
        EXPECT_FALSE(d.SyntheticItalic) << c.face;
    }
    // A face without italics is slanted instead.
    const TFontDescription cjk = DescribeFont(Record("WenQuanYi Micro Hei", -20, FW_BOLD, true));
    EXPECT_TRUE(cjk.SyntheticItalic);
    EXPECT_TRUE(cjk.SyntheticBold);
    // A face that nothing matches still resolves to a non-empty font path.
    EXPECT_FALSE(DescribeFont(Record("No Such Face At All", -20)).Path.empty());
}

TEST(FontMetrics, PositiveHeightIsTheCellAndNegativeHeightTheEm) {
    // Odd, even and large cell heights each come back exactly, and ascent plus descent fill the
    // cell with no rounding gap.
    for (int cell : {31, 32, 200}) {
        SCOPED_TRACE(::testing::PrintToString(cell));
        const TTextMetric m =
            FontInstanceFor(Record("Times New Roman", cell, FW_NORMAL, true))->Metrics();
        EXPECT_EQ(m.tmHeight, cell);
        EXPECT_EQ(m.tmAscent + m.tmDescent, cell);
    }
    // Liberation Serif shares the Windows ascent and descent of Times New Roman
    // (1825 and 443 of 2048): at 100 pixels per em the cell is 89 + 22.
    const TTextMetric m = FontInstanceFor(Record("Times New Roman", -100))->Metrics();
    EXPECT_EQ(m.tmAscent, 89);
    EXPECT_EQ(m.tmDescent, 22);
    // The em is the cell minus internal leading: 89 + 22 = 111, less 11, gives 100.
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 100);
    // Height 0 selects a default size whose cell is 16 pixels for this face.
    EXPECT_EQ(FontInstanceFor(Record("Arial", 0))->Metrics().tmHeight, 16);

    // The em really is 100 pixels: a capital H is about 0.66 em tall.
    TPlatformBitmap b(120, 120, 24);
    Fill(b, clWhite);
    UseFont(b.Canvas(), "Times New Roman", -100);
    b.Canvas().Brush().Style = bsClear;
    // A clear brush leaves only glyph ink. TextOut's y is the cell top, so the H's bottom row
    // equals the ascent.
    b.Canvas().TextOut(10, 0, "H");
    const TRect ink = InkBounds(b);
    // 0.66 of a 100-pixel em is 66 rows, with one row of slack either way for rounding.
    EXPECT_NEAR(ink.Height(), 66, 1);
    EXPECT_EQ(ink.Bottom, m.tmAscent); // sits on the baseline
}

TEST(TextLayout, AdvanceWidthsAreThoseOfTheMetricCompatibleFace) {
    // Times New Roman's advances (of 2048): a 909, space 512, M 1821, 0 1024;
    // at 64 pixels per em they round to 28, 16, 57 and 32.
    TPlatformBitmap b(10, 10, 24);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", -64);
    EXPECT_EQ(c.TextWidth("a"), 28);
    EXPECT_EQ(c.TextWidth(" "), 16);
    EXPECT_EQ(c.TextWidth("M"), 57);
    EXPECT_EQ(c.TextWidth("0"), 32);
    // Advances add with no kerning: 28 + 57 + 32 + 16 + 28 = 161. The height is the cell: 1825 and
    // 443 at 64 pixels per em round to 57 and 14.
    EXPECT_EQ(c.TextExtent("aM0 a"), (TSize{161, 57 + 14}));
    EXPECT_EQ(c.TextWidth(""), 0);
}

TEST(TextLayout, CopyrightLineAdvancesAndBaselineAt32Pixels) {
    // The copyright object's line: italic serif in a 32-pixel box (cell 31).
    TPlatformBitmap b(420, 40, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    // A positive 31 requests the cell, so the em is 31 * 2048 / 2268, about 27.99 pixels, where
    // 2268 is 1825 + 443.
    UseFont(c, "Times New Roman", 31, fsItalic);
    c.Brush().Style = bsClear;
    std::vector<int> pens;
    std::string prefix;
    // Measures the growing prefix before each character. One byte per step is enough except at a
    // lead byte of 0xC0 or more, and the string's only multi-byte character is two bytes long.
    for (const char* p = kCopyright; *p != 0;) {
        pens.push_back(c.TextWidth(prefix));
        const int bytes = (static_cast<unsigned char>(*p) >= 0xC0) ? 2 : 1;
        prefix.append(p, static_cast<size_t>(bytes));
        p += bytes;
    }
    // Each character's advance (Times New Roman Italic: C 1366, o 1024, p 1024,
    // y 909, r 797, i 569, ... of 2048) rounded on its own at 31 * 2048 / 2268
    // pixels per em; no kerning.
    const std::vector<int> expected = {0,   19,  33,  47,  59,  70,  78,  92,  106,
                                       114, 121, 142, 149, 163, 177, 191, 205, 212,
                                       219, 239, 250, 258, 270, 281, 289, 297, 311};
    // For example, C gives 1366 * 27.99 / 2048 = 18.7, which rounds to 19; o then adds 14 to reach
    // 33.
    EXPECT_EQ(pens, expected);
    // 325 is the last pen position, 311, plus the final character's advance of 14.
    EXPECT_EQ(c.TextWidth(kCopyright), 325);
    c.TextOut(5, 2, "IIII");
    const TRect ink = InkBounds(b);
    EXPECT_EQ(ink.Bottom, 2 + c.GetTextMetrics().tmAscent);
    EXPECT_EQ(c.PenPos(), Point(5 + c.TextWidth("IIII"), 2));
}

TEST(TextDrawing, ClippedTextLeavesTheRightColumnAndBottomRowAlone) {
    TPlatformBitmap b(60, 40, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", 40);
    c.Brush().Style = bsClear;
    c.SetBkMode(OPAQUE);
    c.SetBkColor(kRed);
    // The text cell (0, 0) - (width, 40) covers the box; only the box changes.
    const TRect box = Rect(5, 5, 30, 20);
    // ETO_CLIPPED limits both the red opaque background and the glyphs to the box. Changed bounds
    // equal to the box mean column 30 and row 20, its exclusive edges, stay white.
    c.ExtTextOut(0, 0, ETO_CLIPPED, &box, "WWWW");
    EXPECT_EQ(ChangedBounds(b, clWhite), box);
    // Low red inside the red box can only be dark glyph ink, so more than 20 such pixels show the
    // glyphs were drawn as well.
    EXPECT_GT(test::CountIf(b, [&](int x, int y) { return b.GetPixelRGB(x, y).r < 128; }), 20);

    // The form library's text rectangle: glyphs alone with a clear brush.
    Fill(b, clWhite);
    c.Brush().Style = bsSolid; // realise the brush rule again ...
    c.Brush().Style = bsClear; // ... transparent background
    // Like ETO_CLIPPED, TextRect keeps ink inside the box, but with a clear brush nothing else
    // changes. The intersection equal to the ink shows the ink lies wholly within the box.
    c.TextRect(box, 0, 0, "WWWW");
    const TRect ink = ChangedBounds(b, clWhite);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_EQ(IntersectRect(ink, box), ink);
}

TEST(TextDrawing, OpaqueBackgroundFillsExactlyTheTextCell) {
    TPlatformBitmap b(200, 60, 24);
    Fill(b, clBlack);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", 32, fsItalic);
    c.Font().Color = kRed;
    c.Brush().Color = clWhite; // solid brush: opaque white background
    c.TextOut(10, 10, "Osterlind");
    // The positive height 32 is the cell height, so the cell runs from y = 10 to 42 and across the
    // advance.
    const TRect cell = Rect(10, 10, 10 + c.TextWidth("Osterlind"), 42);
    int red = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TRGB p = b.GetPixelRGB(x, y);
            if (cell.Contains({x, y})) {
                ASSERT_EQ(p.r, 255) << x << "," << y; // white, red or between
                red += p.g == 0 ? 1 : 0;
            } else {
                ASSERT_EQ(p.g, 0) << x << "," << y; // black or the italic overhang's red
            }
        }
    // More than 50 pure red pixels show the glyphs were drawn over the white background.
    EXPECT_GT(red, 50);

    // A clear brush draws the glyphs alone; a fully covered pixel gets the colour.
    Fill(b, clBlack);
    c.Brush().Style = bsClear;
    c.TextOut(10, 10, "Osterlind");
    // No white at all means no background was filled. Exact red pixels show that full coverage
    // writes the font colour unblended.
    EXPECT_EQ(test::CountColor(b, clWhite), 0);
    EXPECT_GT(test::CountColor(b, kRed), 50);
}

TEST(TextDrawing, CharactersTheFaceLacksComeFromAFallbackFace) {
    TPlatformBitmap b(200, 50, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", 32, fsItalic);
    c.Brush().Style = bsClear;
    // The reported face is the resolved family, not the requested name.
    EXPECT_EQ(c.GetTextFace(), "Liberation Serif");
    const char* chinese = "\xE7\x89\x88\xE6\x9D\x83\xE6\x89\x80\xE6\x9C\x89"; // 版权所有
    c.TextOut(2, 2, chinese);
    const TRect ink = InkBounds(b);
    EXPECT_GT(ink.Width(), 80);
    EXPECT_GT(ink.Height(), 20);
    // The four characters are both drawn and measured, averaging over 25 pixels of advance each.
    EXPECT_GT(c.TextWidth(chinese), 4 * 25);
}

TEST(TextDrawing, EightBitGreyPassWritesTheExactOpacityUnderFullCoverage) {
    TPlatformBitmap alpha(120, 80, 8);
    test::SetGreyRamp(alpha);
    TCanvas& c = alpha.Canvas();
    UseFont(c, "Times New Roman", 80, fsBold);
    c.Brush().Style = bsClear;
    for (int opacity : {200, 37}) {
        SCOPED_TRACE(::testing::PrintToString(opacity));
        // The 8-bit plane is zeroed before each opacity, so pixels from the 200 pass cannot count
        // toward the 37 pass.
        for (int y = 0; y < alpha.Height(); ++y)
            std::fill_n(alpha.ScanLine(y), alpha.Width(), 0);
        // opacity * 0x010101 repeats the value in all three colour bytes: 37 gives 0x252525.
        c.Font().Color = 0x02000000 | (opacity * 0x010101); // the grey that equals Opacity
        c.TextOut(5, 0, "IM");
        int exact = 0;
        for (int y = 0; y < alpha.Height(); ++y)
            for (int x = 0; x < alpha.Width(); ++x) {
                // Partial coverage only lowers a value, so none may exceed the target. The bold
                // glyph interiors must hit it exactly in over 500 pixels.
                ASSERT_LE(alpha.ScanLine(y)[x], opacity);
                exact += alpha.ScanLine(y)[x] == opacity ? 1 : 0;
            }
        EXPECT_GT(exact, 500) << opacity;
    }
}

TEST(TextDrawing, BilevelQualityWritesOnlyTheTwoColours) {
    TPlatformBitmap b(150, 40, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Arial", -20);
    // Bilevel quality must leave every pixel pure black or pure white, so the two counts add up to
    // all 6000 pixels.
    c.Font().Quality = NONANTIALIASED_QUALITY;
    c.Brush().Style = bsClear;
    c.TextOut(2, 2, "Bilevel text");
    EXPECT_GT(test::CountColor(b, clBlack), 50);
    EXPECT_EQ(test::CountColor(b, clBlack) + test::CountColor(b, clWhite), 150 * 40);
    // Antialiased text has grey edges.
    Fill(b, clWhite);
    // Changing the quality in the same holder applies at the next TextOut. Blended edge pixels
    // then make the sum fall short.
    c.Font().Quality = ANTIALIASED_QUALITY;
    c.TextOut(2, 2, "Bilevel text");
    EXPECT_LT(test::CountColor(b, clBlack) + test::CountColor(b, clWhite), 150 * 40);
}

TEST(TextDrawing, EscapementTurnsTheBaselineCounterClockwise) {
    TPlatformBitmap b(80, 200, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Arial", 30);
    // 900 tenths of a degree turn the baseline a quarter turn counter-clockwise, so the text reads
    // upwards from (10, 190).
    c.Font().Orientation = 900;
    c.Brush().Style = bsClear;
    c.TextOut(10, 190, "Vertical");
    const TRect ink = InkBounds(b);
    // Reads upwards from (10, 190): the cell lies to the right of x = 10.
    EXPECT_GE(ink.Left, 10);
    EXPECT_LE(ink.Right, 10 + 30);
    EXPECT_LE(ink.Bottom, 190);
    // The ink's vertical extent follows the horizontal advance to within 6 pixels.
    EXPECT_NEAR(ink.Height(), c.TextWidth("Vertical"), 6);
}

TEST(TextDrawing, VeryLargeFontsDrawOnlyWhatTheClipShows) {
    // 1000 pixels per em: glyphs are rendered straight into the clip, not cached.
    TPlatformBitmap b(100, 100, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", -1000);
    // Precondition: this instance must report DrawsDirect at 1000 pixels per em, or the test would
    // not exercise the direct path.
    ASSERT_TRUE(FontInstanceFor(c.Font().LogFont())->DrawsDirect());
    c.Brush().Style = bsClear;
    // TA_BASELINE makes y = 80 the baseline, so the stem's foot is the last changed row. At x =
    // -60, most of the glyph falls left of the bitmap.
    c.SetTextAlign(TA_BASELINE);
    c.TextOut(-60, 80, "H"); // the left stem of the H, standing on y = 80
    const TRect ink = ChangedBounds(b, clWhite);
    // Changed rows from 0 to 80 show the cap, far taller than the bitmap, was drawn right up to
    // the clip's top edge.
    EXPECT_EQ(ink.Top, 0);
    EXPECT_EQ(ink.Bottom, 80);
    EXPECT_GT(test::CountColor(b, clBlack), 2000);
}

TEST(TextDrawing, UnderlineAndStrikeOutRunAlongTheAdvance) {
    TPlatformBitmap b(200, 50, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Times New Roman", -30, fsUnderline);
    c.Brush().Style = bsClear;
    c.TextOut(10, 5, "a b");
    const int width = c.TextWidth("a b");
    const TTextMetric m = c.GetTextMetrics();
    EXPECT_EQ(m.tmUnderlined, 1);
    // Some row below the baseline is ink all along the advance.
    bool found = false;
    // Searches the rows from the baseline to the cell bottom for one that is black across the
    // whole advance, including the space.
    for (int y = 5 + m.tmAscent; y < 5 + m.tmHeight && !found; ++y)
        found = test::RowPicture(b, y, 10, 10 + width, clBlack) == std::string(width, '#');
    EXPECT_TRUE(found);
    // No changed pixel lies beyond the advance.
    EXPECT_EQ(ChangedBounds(b, clWhite).Right, 10 + width);
}

TEST(TextDrawing, SelectedFontStaysUntilTheHolderChanges) {
    TPlatformBitmap b(10, 10, 24);
    TCanvas& c = b.Canvas();
    UseFont(c, "Arial", -10);
    const int small = c.TextWidth("MMMM");
    // A selected font overrides the holder. A colour change on the holder keeps the 40-pixel font,
    // but a height change realises the holder again and brings back a small font.
    c.SelectFont(CreateFontIndirectA(Record("Arial", -40)));
    c.Font().Color = kRed; // a colour change keeps the selected font
    EXPECT_EQ(c.TextColor(), kRed);
    EXPECT_GT(c.TextWidth("MMMM"), 3 * small);
    c.Font().Height = -11;
    EXPECT_LT(c.TextWidth("MMMM"), 2 * small);
}

TEST(Labels, DrawTextCentresBreaksWordsAndMeasures) {
    TPlatformBitmap b(200, 100, 24);
    Fill(b, clWhite);
    TCanvas& c = b.Canvas();
    UseFont(c, "Arial", 20);
    c.Brush().Style = bsClear;
    TRect box = Rect(0, 0, 200, 100);
    c.DrawText("Centred", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const TRect ink = InkBounds(b);
    // Sums of opposite ink edges near 200 and 100 show the ink is centred in the box.
    EXPECT_NEAR(ink.Left + ink.Right, 200, 4);
    EXPECT_NEAR(ink.Top + ink.Bottom, 100, 8);

    TRect narrow = Rect(0, 0, 60, 0);
    // DT_CALCRECT measures without drawing and returns the height. Each line of this 20-pixel cell
    // font is 20 high, so wrapping at 60 gives whole lines, at least three of them.
    const int height = c.DrawText("one two three four", narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height % 20, 0);
    EXPECT_GE(height, 60);
    EXPECT_LE(narrow.Width(), 60);
    TRect wide = Rect(0, 0, 1000, 0);
    // In a 1000-pixel box the phrase fits on one line, and the rectangle shrinks to its width.
    EXPECT_EQ(c.DrawText("one two three four", wide, DT_WORDBREAK | DT_CALCRECT), 20);
    EXPECT_EQ(wide.Width(), c.TextWidth("one two three four"));

    TRect prefix = Rect(0, 0, 1000, 0);
    // Under prefix processing, && stands for one literal &.
    c.DrawText("&&", prefix, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(prefix.Width(), c.TextWidth("&"));
    TRect lines = Rect(0, 0, 1000, 0);
    // Without DT_SINGLELINE, both CR LF and a lone LF break the line, giving three 20-pixel lines.
    EXPECT_EQ(c.DrawText("a\r\nb\nc", lines, DT_CALCRECT), 60);
}

} // namespace
} // namespace vellinor
