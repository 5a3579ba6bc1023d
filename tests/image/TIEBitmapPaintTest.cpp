// PaintTo: mapping, clipping, filters, alpha blending and every source format.

#include "image/TIEBitmapPaint.h"

#include "image/ColorConversions.h"
#include "image/TIEBitmap.h"
#include "platform/PlatformBitmap.h"
#include "tests/image/StorageKinds.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

TRGB Gray(uint8_t v) {
    return TRGB{v, v, v};
}

// Sets every pixel, so a later check can tell which pixels PaintTo left untouched.
void Fill(TIEBitmap& t, TRGB color) {
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            t.SetRGB(x, y, color);
}

TEST(PaintTo, NearestSamplingFollowsTheScreenToBitmapRule) {
    // Columns 0..7 with grey 10 * x, shown at 37.5 % from origin 1.
    TIEBitmap source(8, 1, ie24RGB);
    for (int x = 0; x < 8; ++x)
        source.SetRGB(x, 0, Gray(static_cast<uint8_t>(10 * x)));
    TIEBitmap target(6, 1, ie24RGB);
    Fill(target, Gray(255));
    TIEPaintOptions o;
    o.OriginX = 1;
    o.ScaleX = 0.375;
    o.Target = {0, 0, 6, 1};
    source.PaintTo(target, o);
    // Target column t shows source floor((t - 1) / 0.375); columns outside the
    // footprint [1, 4) keep the fill.
    EXPECT_EQ(target.GetRGB(0, 0), Gray(255));
    EXPECT_EQ(target.GetRGB(1, 0), Gray(0));
    EXPECT_EQ(target.GetRGB(2, 0), Gray(20));
    // For t = 3, 2 / 0.375 = 5.33 selects column 5, grey 50. Eight columns at 0.375 cover 3 target
    // pixels, which with origin 1 gives the footprint [1, 4).
    EXPECT_EQ(target.GetRGB(3, 0), Gray(50));
    EXPECT_EQ(target.GetRGB(4, 0), Gray(255));
}

TEST(PaintTo, EnlargesIntoSquaresAndClipsToTheTargetRect) {
    TIEBitmap source(2, 2, ie24RGB);
    source.SetRGB(0, 0, MakeRGB(255, 0, 0));
    source.SetRGB(1, 0, MakeRGB(0, 255, 0));
    source.SetRGB(0, 1, MakeRGB(0, 0, 255));
    source.SetRGB(1, 1, MakeRGB(9, 9, 9));
    TIEBitmap target(6, 6, ie24RGB);
    Fill(target, Gray(1));
    TIEPaintOptions o;
    o.OriginX = -1; // the first source column is half cut off
    o.ScaleX = o.ScaleY = 2;
    o.Target = {0, 0, 6, 3}; // only the top three rows may change
    source.PaintTo(target, o);
    // At scale 2 from origin -1, source column 0 covers target [-1, 1) and column 1 covers [1, 3).
    // Target columns 1 and 2 are therefore green, and column 3 is outside.
    EXPECT_EQ(target.GetRGB(0, 0), MakeRGB(255, 0, 0));
    EXPECT_EQ(target.GetRGB(1, 0), MakeRGB(0, 255, 0));
    EXPECT_EQ(target.GetRGB(2, 1), MakeRGB(0, 255, 0));
    EXPECT_EQ(target.GetRGB(3, 0), Gray(1)); // right of the footprint
    // Source row 1 covers target rows 2 and 3, but only row 2 lies in the target rect.
    EXPECT_EQ(target.GetRGB(0, 2), MakeRGB(0, 0, 255));
    EXPECT_EQ(target.GetRGB(0, 3), Gray(1)); // below the target rect
}

TEST(PaintTo, TriangleReductionAveragesWhereNearestAliases) {
    // Alternating black and white columns reduced to half width.
    TIEBitmap source(16, 4, ie24RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            source.SetRGB(x, y, Gray(x % 2 ? 255 : 0));
    // The first rect is the target's and the second the source's, as the 8 x 2 and 16 x 4 sizes
    // here show.
    const TIEPaintOptions o = PaintRectToRect({0, 0, 8, 2}, {0, 0, 16, 4}, rfTriangle);
    TIEBitmap filtered(8, 2, ie24RGB);
    Fill(filtered, Gray(7));
    source.PaintTo(filtered, o);
    for (int x = 1; x < 7; ++x) { // interior: both neighbours weigh alike
        // Equal parts black and white average to about 127. The range allows for the weights at
        // each column.
        const int v = filtered.GetRGB(x, 1).g;
        EXPECT_GE(v, 120) << x;
        EXPECT_LE(v, 135) << x;
    }
    TIEPaintOptions nearest = o;
    nearest.Filter = rfNone;
    TIEBitmap sampled(8, 2, ie24RGB);
    Fill(sampled, Gray(7));
    source.PaintTo(sampled, nearest);
    // Each target column samples an even source column, so nearest sampling sees only black. This
    // is the aliasing that the filter avoids.
    EXPECT_EQ(sampled.GetRGB(3, 1), Gray(0));
}

TEST(PaintTo, FilteringKeepsAUniformColourExactly) {
    TIEBitmap source(37, 23, ie24RGB);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.SetRGB(x, y, MakeRGB(201, 13, 97));
    for (double scale : {0.13, 0.5, 0.77, 1.0, 2.5}) {
        SCOPED_TRACE(::testing::PrintToString(scale));
        TIEBitmap target(100, 60, ie24RGB);
        Fill(target, Gray(0));
        TIEPaintOptions o;
        o.ScaleX = o.ScaleY = scale;
        o.Target = {0, 0, 100, 60};
        o.Filter = rfTriangle;
        source.PaintTo(target, o);
        EXPECT_EQ(target.GetRGB(0, 0), MakeRGB(201, 13, 97)) << scale;
        // The last painted pixel, for example column 18 and row 11 at scale 0.5. Edge pixels have
        // the fewest neighbours, so that is where the filter's weights would show first.
        const int last = static_cast<int>(36 * scale);
        EXPECT_EQ(target.GetRGB(last, static_cast<int>(22 * scale)), MakeRGB(201, 13, 97)) << scale;
    }
}

TEST(PaintTo, BlendsByAlphaPlaneAndOpacity) {
    TIEBitmap source(3, 1, ie24RGB);
    for (int x = 0; x < 3; ++x)
        source.SetRGB(x, 0, MakeRGB(200, 100, 50));
    source.SetAlpha(0, 0, 255);
    source.SetAlpha(1, 0, 128);
    source.SetAlpha(2, 0, 0);
    TIEBitmap target(3, 1, ie24RGB);
    Fill(target, Gray(0));
    source.PaintTo(target, PaintRectToRect({0, 0, 3, 1}, {0, 0, 3, 1}));
    EXPECT_EQ(target.GetRGB(0, 0), MakeRGB(200, 100, 50));
    // 200 x 128 / 255 = 100.4, 100 x 128 / 255 = 50.2 and 50 x 128 / 255 = 25.1 give 100, 50 and
    // 25 over the black target.
    EXPECT_EQ(target.GetRGB(1, 0), MakeRGB(100, 50, 25));
    EXPECT_EQ(target.GetRGB(2, 0), Gray(0));

    TIEBitmap copied(3, 1, ie24RGB);
    Fill(copied, Gray(0));
    TIEPaintOptions o = PaintRectToRect({0, 0, 3, 1}, {0, 0, 3, 1});
    o.UseAlpha = false;
    o.Opacity = 128;
    source.PaintTo(copied, o);
    // With UseAlpha off, pixel 2's alpha of 0 is ignored and only the opacity of 128 halves it.
    EXPECT_EQ(copied.GetRGB(2, 0), MakeRGB(100, 50, 25));
}

TEST(PaintTo, ReadsOnlyTheSourceRect) {
    TIEBitmap source(4, 1, ie24RGB);
    for (int x = 0; x < 4; ++x)
        source.SetRGB(x, 0, Gray(x < 2 ? 50 : 250));
    // Columns 0-1 stretched over four target pixels with the filter: the
    // bright columns next to them must not bleed in.
    TIEBitmap target(4, 1, ie24RGB);
    Fill(target, Gray(0));
    // Even where the filter reaches past column 1, the bright columns outside the source rect must
    // not bleed in.
    source.PaintTo(target, PaintRectToRect({0, 0, 4, 1}, {0, 0, 2, 1}, rfTriangle));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.GetRGB(x, 0), Gray(50)) << x;
}

struct FormatCase {
    const char* name;
    TIEPixelFormat format;
    std::function<void(TIEBitmap&)> fill;
    TRGB expected;
};

TEST(PaintTo, ShowsEveryPixelFormat) {
    const FormatCase cases[] = {
        {"ie1g", ie1g, [](TIEBitmap& b) { b.SetBit(0, 0, true); }, Gray(255)},
        {"ie8p", ie8p,
         [](TIEBitmap& b) {
             b.SetPaletteColor(7, MakeRGB(1, 2, 3));
             b.SetByte(0, 0, 7);
         },
         MakeRGB(1, 2, 3)},
        {"ie8g", ie8g, [](TIEBitmap& b) { b.SetByte(0, 0, 77); }, Gray(77)},
        {"ie16g", ie16g, [](TIEBitmap& b) { b.SetWord(0, 0, 0x8123); }, Gray(0x81)},
        {"ie32f", ie32f, [](TIEBitmap& b) { b.SetFloat(0, 0, 0.5f); }, Gray(127)},
        {"ie32f range", ie32f,
         [](TIEBitmap& b) {
             b.BlackValue = 100;
             b.WhiteValue = 200;
             // 150 lies halfway between BlackValue and WhiteValue, so it shows like 0.5 in the
             // default range: 127.
             b.SetFloat(0, 0, 150.f);
         },
         Gray(127)},
        {"ieRGB48", ieRGB48,
         [](TIEBitmap& b) {
             b.SetRGB48(0, 0, TRGB48{0x1000, 0x2000, 0x3000});
         },
         MakeRGB(0x10, 0x20, 0x30)},
        {"ie32RGB", ie32RGB, [](TIEBitmap& b) { b.SetDword(0, 0, 0xFF102030); },
         TRGB{0x30, 0x20, 0x10}},
        {"ieCMYK", ieCMYK, [](TIEBitmap& b) { b.SetDword(0, 0, 0xFFFF00FF); },
         CMYK2RGB(TCMYK{255, 0, 255, 255})},
        {"contrast", ie24RGB,
         [](TIEBitmap& b) {
             b.SetRGB(0, 0, Gray(160));
             b.Contrast = 100; // doubles the distance from 128
         },
         Gray(192)},
    };
    for (int caseIndex = 0; const FormatCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TIEBitmap source(1, 1, c.format);
        c.fill(source);
        TIEBitmap target(1, 1, ie24RGB);
        Fill(target, Gray(3));
        source.PaintTo(target, PaintRectToRect({0, 0, 1, 1}, {0, 0, 1, 1}));
        EXPECT_EQ(target.GetRGB(0, 0), c.expected) << c.name;
    }
}

TEST(PaintTo, WorksFromEveryStorageAndIntoPlatformBitmaps) {
    using test::StorageKind;
    for (StorageKind kind : {StorageKind::Memory, StorageKind::TempFileMapped,
                             StorageKind::TempFileRowBuffers, StorageKind::PlatformBitmap}) {
        test::StorageKindScope scope(kind);
        auto source = scope.Make(4, 4, ie24RGB);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                source->SetRGB(x, y, Gray(static_cast<uint8_t>(60 * y)));
        // The filter needs several source rows at once.
        TPlatformBitmap target(2, 2, 24);
        // Each target row mixes two or more source rows of greys 0, 60, 120 and 180. The bounds
        // keep the top and bottom rows apart while leaving room for the spread of the filter.
        source->PaintTo(target, PaintRectToRect({0, 0, 2, 2}, {0, 0, 4, 4}, rfTriangle));
        const int top = target.GetPixelRGB(0, 0).g, bottom = target.GetPixelRGB(0, 1).g;
        EXPECT_GT(top, 0) << test::StorageKindName(kind);
        EXPECT_LT(top, 90) << test::StorageKindName(kind);
        EXPECT_GT(bottom, 90) << test::StorageKindName(kind);
        EXPECT_LT(bottom, 180) << test::StorageKindName(kind);
    }
}

TEST(PaintTo, IgnoresTargetsItCannotWrite) {
    TIEBitmap source(2, 2, ie24RGB);
    source.SetRGB(0, 0, Gray(9));
    TIEBitmap gray(2, 2, ie8g);
    // An ie8g target is not written: the pixel keeps its constructed 0.
    source.PaintTo(gray, PaintRectToRect({0, 0, 2, 2}, {0, 0, 2, 2}));
    EXPECT_EQ(gray.GetByte(0, 0), 0);
    // Painting a bitmap onto itself is ignored.
    source.PaintTo(source, PaintRectToRect({1, 1, 1, 1}, {0, 0, 1, 1}));
    EXPECT_EQ(source.GetRGB(1, 1), Gray(0));
    TIEPaintOptions bad = PaintRectToRect({0, 0, 2, 2}, {0, 0, 2, 2});
    // A zero scale leaves the target untouched.
    bad.ScaleX = 0;
    TIEBitmap target(2, 2, ie24RGB);
    Fill(target, Gray(5));
    source.PaintTo(target, bad);
    EXPECT_EQ(target.GetRGB(0, 0), Gray(5));
}

} // namespace
} // namespace vellinor
