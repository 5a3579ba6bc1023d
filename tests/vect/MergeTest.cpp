// Merging objects into the image: the pixel formats, the alpha plane, repeated
// merges, several objects, the notifications, and that the shortcuts (the
// object buffer's window, the band of rows) give the pixels of the full way.

#include "DefaultCopyright.h"
#include "VectTestSupport.h"
#include "vect/REzoreZuDidu.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

using test::AddAssortedObjects;
using test::AddDefaultCopyright;
using test::ChangedBounds;
using test::FillImage;
using test::PaintGradient;
using test::SamePixels;

// The plain background of the first test; ChangedBounds takes it as the reference colour when
// finding the rows that merging drew into.
const TRGB kSky = MakeRGB(150, 180, 220);

// Picture must run before objects are added, so the bitmap has its size and a gradient to measure
// darkening and pixel differences against.
class MergeTest : public ::testing::Test {
protected:
    void Picture(int width, int height) {
        view.CurrentBitmap().Setup(width, height, ie24RGB);
        PaintGradient(view.CurrentBitmap());
    }
    REzoreZuDidu view;
};

TEST_F(MergeTest, GlyphsGoIntoTheColourAndNotIntoTheAlphaPlane) {
    // A fresh view is built for each storage location. Discard then Relocate picks the storage
    // before Setup allocates the pixels.
    for (TIELocation location : {ieTBitmap, ieMemory}) {
        SCOPED_TRACE(::testing::PrintToString(location));
        REzoreZuDidu v;
        TIEBitmap& b = v.CurrentBitmap();
        b.Discard();
        b.Relocate(location);
        b.Setup(300, 120, ie24RGB);
        FillImage(b, kSky);
        // Every pixel gets its own alpha, (x * 7 + y) & 0xFF; at (10, 3) that is 73. Any write
        // into the alpha plane during the merge shows up in the count below.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 300; ++x)
                b.SetAlpha(x, y, static_cast<uint8_t>((x * 7 + y) & 0xFF));
        AddDefaultCopyright(v, "photo.jpg", "Copyright", false);
        v.MergeShapes(false);
        // The merge must leave the bitmap in the storage it was in and in 24-bit RGB.
        EXPECT_EQ(b.Location(), location);
        EXPECT_EQ(b.PixelFormat(), ie24RGB);
        const TRect changed = ChangedBounds(b, kSky);
        EXPECT_FALSE(changed.IsEmpty());
        EXPECT_GE(changed.Top, 60); // inside the box: 60 ... 91
        EXPECT_LE(changed.Bottom, 92);
        // Counts the pixels whose alpha no longer matches the pattern written above; zero is
        // expected.
        int wrongAlpha = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 300; ++x)
                wrongAlpha += b.GetAlpha(x, y) == ((x * 7 + y) & 0xFF) ? 0 : 1;
        EXPECT_EQ(wrongAlpha, 0) << "location " << int{location};
    }
}

TEST_F(MergeTest, MergingTwiceDarkensAShadowedObject) {
    Picture(300, 120);
    AddDefaultCopyright(view, "photo.jpg");
    // Sums r + g + b over rows 40 to 109 and columns 60 to 299. That is 16800 pixels of at most
    // 765 each, so the total stays below 12.9 million and fits in a long.
    auto brightness = [&] {
        long sum = 0;
        for (int y = 40; y < 110; ++y)
            for (int x = 60; x < 300; ++x) {
                const TRGB p = view.CurrentBitmap().GetRGB(x, y);
                sum += p.r + p.g + p.b;
            }
        return sum;
    };
    const long original = brightness();
    view.MergeShapes(true);
    const long once = brightness();
    // The second merge draws the same shadowed object over pixels already darkened by the first,
    // so the sum must drop again.
    view.MergeShapes(true);
    const long twice = brightness();
    EXPECT_LT(once, original);
    EXPECT_LT(twice, once);
    EXPECT_EQ(view.ShapeCount(), 1); // the objects stay
}

TEST_F(MergeTest, OtherFormatsMakeTheRoundTripAndKeepTheirFormat) {
    struct Case {
        TIEPixelFormat format;
    } cases[] = {{ie8p}, {ie8g}, {ie1g}, {ie32RGB}};
    // The init-statement keeps caseIndex beside the range loop so SCOPED_TRACE can name the
    // failing format.
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        REzoreZuDidu v;
        TIEBitmap& b = v.CurrentBitmap();
        b.Setup(200, 100, ie24RGB);
        PaintGradient(b);
        b.ConvertTo(c.format);
        // ASSERT ends the whole test, not only this case, if the conversion does not give the
        // wanted format.
        ASSERT_EQ(b.PixelFormat(), c.format);
        // The alpha plane is filled with 77 so the check at the end can tell whether merging wrote
        // into it.
        b.AlphaPlane()->FillAll(77);
        TIEBitmap before;
        before.CopyFrom(b);
        const int h = AddDefaultCopyright(v, "a.bmp", "WWWW", false);
        v.Shape(h).PenColor = 0x000000; // black glyphs show in every format
        v.MergeShapes(false);
        EXPECT_EQ(b.PixelFormat(), c.format) << PixelFormatName(c.format);
        // More than 20 differing pixels is the threshold for "the glyphs reached the picture",
        // whatever the format's colour depth.
        EXPECT_GT(test::DifferentPixels(before, b), 20) << PixelFormatName(c.format);
        EXPECT_EQ(b.GetAlpha(10, 10), 77);
    }
}

TEST_F(MergeTest, BothObjectsAreDrawnAndTheWorkflowRemovesHandleZero) {
    Picture(400, 200);
    AddDefaultCopyright(view, "photo.jpg", "First");
    // Handle -1 is the template, so this moves only the object added next. Handle 0 is already
    // taken by the first stamping.
    view.SetShapeTop(-1, 20); // the second stamping lands higher
    const int second = view.AddShape();
    ASSERT_EQ(second, 1);
    int imageChanges = 0;
    // Counts OnImageChange calls: one merge of two objects must fire exactly one.
    view.OnImageChange = [&](DOrevaDeVeri&) { ++imageChanges; };
    TIEBitmap before;
    before.CopyFrom(view.CurrentBitmap());
    view.MergeShapes(true);
    EXPECT_EQ(imageChanges, 1);
    // Counts the pixels in rows [top, bottom), across all 400 columns, that differ from the copy
    // taken before the merge.
    auto changedRows = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 400; ++x)
                n += before.GetRGB(x, y) == view.CurrentBitmap().GetRGB(x, y) ? 0 : 1;
        return n;
    };
    EXPECT_GT(changedRows(140, 172), 100); // the first object
    EXPECT_GT(changedRows(20, 52), 100);   // the second
    // SelectedShape gives 0 for any index out of range, so this removes handle 0. Handle 1 is left
    // as the only object, at position 0.
    view.RemoveShape(view.SelectedShape(-1));
    EXPECT_EQ(view.ShapeCount(), 1);
    EXPECT_EQ(view.ShapeAt(0), 1);
}

TEST_F(MergeTest, TheAntialiasArgumentChoosesTheSupersampledPath) {
    Picture(300, 120);
    AddDefaultCopyright(view, "photo.jpg", "Copyright", false);
    // Turns off the view's own supersampling, so only the argument to MergeShapes can pick the
    // supersampled path.
    view.SetSupersampleShapes(0);
    TIEBitmap original;
    original.CopyFrom(view.CurrentBitmap());
    view.MergeShapes(true);
    EXPECT_EQ(view.ObjectBuffer().Width(), 600); // twice the picture
    EXPECT_EQ(view.SupersampleShapes(), 0);      // given back
    TIEBitmap smooth;
    smooth.CopyFrom(view.CurrentBitmap());
    // Puts back the unmerged pixels, so both merges start from the same picture.
    view.CurrentBitmap().CopyFrom(original);
    view.MergeShapes(false); // opaque, no shadow: drawn directly
    EXPECT_FALSE(SamePixels(smooth, view.CurrentBitmap()));
}

TEST_F(MergeTest, TheWindowedBufferGivesThePixelsOfTheWholeBuffer) {
    // Covers all four combinations of the antialias argument and the view's supersample setting.
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(antialias));
        for (uint8_t supersample : {0, 1}) {
            SCOPED_TRACE(::testing::PrintToString(supersample));
            REzoreZuDidu limited, whole;
            // Both views get the same picture, objects and supersample setting; LimitObjectBuffer
            // is the only difference.
            for (REzoreZuDidu* v : {&limited, &whole}) {
                v->CurrentBitmap().Setup(320, 160, ie24RGB);
                PaintGradient(v->CurrentBitmap());
                AddAssortedObjects(*v);
                v->SetSupersampleShapes(supersample);
            }
            whole.LimitObjectBuffer = false;
            limited.MergeShapes(antialias);
            whole.MergeShapes(antialias);
            // With antialias the buffer is twice the 320-pixel picture width, so 640.
            EXPECT_EQ(whole.ObjectBuffer().Width(), antialias ? 640 : 320);
            // The limited buffer's window must cover fewer pixels than the whole buffer's, yet the
            // merged pictures must match exactly.
            EXPECT_LT(
                limited.ObjectBuffer().Window().Width() * limited.ObjectBuffer().Window().Height(),
                whole.ObjectBuffer().Window().Width() * whole.ObjectBuffer().Window().Height());
            EXPECT_EQ(test::DifferentPixels(limited.CurrentBitmap(), whole.CurrentBitmap()), 0)
                << "antialias " << antialias << " supersample " << int{supersample};
        }
    }
}

TEST_F(MergeTest, ABandOfRowsGivesThePixelsOfTheRoundTrip) {
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(antialias));
        REzoreZuDidu direct, band;
        // The band view differs from the direct one only in that its bitmap is moved to memory
        // before Setup.
        band.CurrentBitmap().Discard();
        band.CurrentBitmap().Relocate(ieMemory);
        for (REzoreZuDidu* v : {&direct, &band}) {
            v->CurrentBitmap().Setup(320, 400, ie24RGB);
            PaintGradient(v->CurrentBitmap());
            AddDefaultCopyright(*v, "photo.jpg");
        }
        ASSERT_EQ(band.CurrentBitmap().Location(), ieMemory);
        direct.MergeShapes(antialias);
        band.MergeShapes(antialias);
        EXPECT_EQ(test::DifferentPixels(direct.CurrentBitmap(), band.CurrentBitmap()), 0);
        // Objects all over the picture: the band is the whole height, or the
        // full round trip takes over; the pixels are the same either way.
        REzoreZuDidu spread, spreadBand;
        spreadBand.CurrentBitmap().Discard();
        spreadBand.CurrentBitmap().Relocate(ieMemory);
        for (REzoreZuDidu* v : {&spread, &spreadBand}) {
            v->CurrentBitmap().Setup(320, 160, ie24RGB);
            PaintGradient(v->CurrentBitmap());
            AddAssortedObjects(*v);
        }
        spread.MergeShapes(antialias);
        spreadBand.MergeShapes(antialias);
        EXPECT_EQ(test::DifferentPixels(spread.CurrentBitmap(), spreadBand.CurrentBitmap()), 0);
    }
}

// With no objects a merge must leave every pixel as it was.
TEST_F(MergeTest, MergingWithoutObjectsChangesNothing) {
    Picture(50, 40);
    TIEBitmap before;
    before.CopyFrom(view.CurrentBitmap());
    view.MergeShapes(true);
    EXPECT_TRUE(SamePixels(before, view.CurrentBitmap()));
    // A paletted picture makes the round trip all the same and keeps its colours.
    TIEBitmap& b = view.CurrentBitmap();
    // Paints 10 x 10 blocks, 5 across and 4 down, in 20 colours, so the picture fits a palette.
    // For example, pixel (25, 37) gets r 80, g 180, b 99.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            b.SetRGB(x, y,
                     MakeRGB(static_cast<uint8_t>(40 * (x / 10)),
                             static_cast<uint8_t>(60 * (y / 10)), 99));
    b.ConvertTo(ie8p);
    TIEBitmap paletted;
    paletted.CopyFrom(b);
    // A merge with no objects must keep the paletted format and every pixel index.
    view.MergeShapes(false);
    ASSERT_EQ(b.PixelFormat(), ie8p);
    EXPECT_EQ(test::DifferentPixels(paletted, b), 0);
}

} // namespace
} // namespace vellinor
