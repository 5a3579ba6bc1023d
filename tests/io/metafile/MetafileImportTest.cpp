/*
 * Exercises metafile import end to end: each test builds an enhanced or Windows metafile record by
 * record with the fixtures, loads it through TIEImageIO (or calls ImportMetafile directly) and
 * checks the bitmap's size, pixel colours, alpha and the abort flag. Load keeps the TIEImageIO
 * alive in a heap object so the bitmap reference taken from it stays valid while a test inspects
 * it. SolidBrush gives each EMF shape a fill with no outline. Opaque lets a check for an undrawn
 * pixel pass both when the background has alpha 0 and when there is no alpha plane at all.
 */
#include "MetafileFixture.h"
#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"
#include "io/TIOProgressRec.h"
#include "io/metafile/MetafileCodec.h"
#include "platform/Geometry.h"

#include <bit>
#include <gtest/gtest.h>
#include <memory>

using namespace vellinor;
using namespace vellinor::testing;

namespace {

enum : uint32_t {
    EMR_SETWORLDTRANSFORM = 35,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_RECTANGLE = 43,
    EMR_MOVETOEX = 27,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKMODE = 18,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_STRETCHDIBITS = 81,
};
constexpr int32_t kNullPen = static_cast<int32_t>(0x80000008);
// Colours are little-endian words with red in the low byte, so kBlue is 0xFF0000; the tests
// compare them with MakeRGB, which takes red first.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kBlue = 0xFF0000;

struct TLoaded {
    TIEImageIO io;
    TIEBitmap& Bitmap() { return *io.IEBitmap(); }
};

// The format defaults to EMF; WMF tests pass iofWMF because the same bytes could not be told apart
// otherwise by these tests.
std::unique_ptr<TLoaded> Load(const std::vector<uint8_t>& bytes, TIOFormatId format = iofEMF) {
    auto loaded = std::make_unique<TLoaded>();
    loaded->io.LoadBuffer(bytes, format);
    return loaded;
}

// A solid brush of `color` in slot `slot`, selected, with the null pen.
void SolidBrush(TEmfFixture& emf, int32_t slot, int32_t color) {
    // The brush takes handle slot `slot`, and selecting the null pen afterwards means shapes are
    // filled by the brush alone, with no outline colour at their edges.
    emf.Record(EMR_CREATEBRUSHINDIRECT, {slot, 0, color, 0});
    emf.Record(EMR_SELECTOBJECT, {slot});
    emf.Record(EMR_SELECTOBJECT, {kNullPen});
}

// EMF transform fields are 32-bit floats, but the fixture writes int32 words, so the float's bit
// pattern is passed through unchanged.
int32_t FloatWord(float f) {
    return std::bit_cast<int32_t>(f);
}

bool Opaque(TIEBitmap& bitmap, int x, int y) {
    return bitmap.HasAlphaPlane() ? bitmap.GetAlpha(x, y) == 255 : true;
}

} // namespace

// 20000 x 10000 is expected to shrink to 8000 x 4000, a factor of 0.4, so the rectangle
// 5000..15000 x 2500..7500 lands at 2000..6000 x 1000..3000; (1990, 990) lies just outside it and
// (2010, 1010) just inside.
TEST(MetafileImport, LargeEmfIsLimitedAndItsBackgroundTransparent) {
    TEmfFixture emf(20000, 10000);
    SolidBrush(emf, 1, kRed);
    emf.Record(EMR_RECTANGLE, {5000, 2500, 15000, 7500});
    auto loaded = Load(emf.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    ASSERT_EQ(bitmap.Width(), 8000);
    ASSERT_EQ(bitmap.Height(), 4000);
    EXPECT_EQ(loaded->io.Params().FileFormat, iofEMF);
    EXPECT_EQ(loaded->io.Params().Width, 8000);
    ASSERT_TRUE(bitmap.HasAlphaPlane());
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 0);
    EXPECT_EQ(bitmap.GetAlpha(7999, 3999), 0);
    EXPECT_EQ(bitmap.GetAlpha(1990, 990), 0);
    EXPECT_EQ(bitmap.GetAlpha(4000, 2000), 255);
    EXPECT_EQ(bitmap.ReadAsRGB(4000, 2000), MakeRGB(255, 0, 0));
    EXPECT_EQ(bitmap.GetAlpha(2010, 1010), 255);
}

// Every full-size rectangle covers the whole 1000 x 1000 picture; the small green square is the
// last record, so it is drawn only when playback was not stopped.
TEST(MetafileImport, DrawingStopsWhenThePictureIsCoveredTooOften) {
    // A few dozen layers draw in full; hundreds of picture-sized shapes stop
    // partway, keep what was drawn and fail.
    for (int layers : {40, 400}) {
        SCOPED_TRACE(::testing::PrintToString(layers));
        TEmfFixture emf(1000, 1000);
        SolidBrush(emf, 1, kRed);
        for (int i = 0; i < layers; ++i)
            emf.Record(EMR_RECTANGLE, {0, 0, 1000, 1000});
        SolidBrush(emf, 2, kGreen);
        emf.Record(EMR_RECTANGLE, {0, 0, 10, 10});
        auto loaded = Load(emf.Bytes());
        TIEBitmap& bitmap = loaded->Bitmap();
        ASSERT_EQ(bitmap.Width(), 1000) << layers;
        EXPECT_EQ(bitmap.ReadAsRGB(500, 500), MakeRGB(255, 0, 0)) << layers;
        const bool complete = layers == 40;
        // With 400 layers the red already drawn must stay at (500, 500) even though AbortFlag is
        // set.
        EXPECT_EQ(loaded->io.AbortFlag, !complete) << layers;
        EXPECT_EQ(bitmap.ReadAsRGB(5, 5) == MakeRGB(0, 255, 0), complete) << layers;
    }
}

TEST(MetafileImport, SizeRules) {
    TEmfFixture emf(200, 100);
    SolidBrush(emf, 1, kGreen);
    emf.Record(EMR_RECTANGLE, {0, 0, 200, 100});
    const std::vector<uint8_t> bytes = emf.Bytes();
    struct TCase {
        int Width, Height, WantWidth, WantHeight;
    };
    // Each case asks for Width x Height; -1 takes that side from the 2:1 aspect of the 200 x 100
    // picture, both -1 give the native size, and 16000 x -1 (16000 x 8000) is expected to be
    // limited to 8000 x 4000.
    for (int caseIndex = 0;
         const TCase c : {TCase{30, 70, 30, 70}, TCase{-1, 50, 100, 50}, TCase{100, -1, 100, 50},
                          TCase{-1, -1, 200, 100}, TCase{16000, -1, 8000, 4000}}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TIEBitmap bitmap;
        TIOParamsVals params;
        bool abort = false;
        TIOProgressRec progress;
        progress.AbortFlagRef = &abort;
        // The fourth argument is false here, and the test expects no alpha plane in that case; the
        // whole picture is green, so the centre pixel is green at any size.
        ImportMetafile(bytes, c.Width, c.Height, false, clWhite, bitmap, params, progress);
        ASSERT_FALSE(abort) << c.Width << "x" << c.Height;
        EXPECT_EQ(bitmap.Width(), c.WantWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(bitmap.Height(), c.WantHeight) << c.Width << "x" << c.Height;
        EXPECT_FALSE(bitmap.HasAlphaPlane());
        EXPECT_EQ(bitmap.ReadAsRGB(c.WantWidth / 2, c.WantHeight / 2), MakeRGB(0, 255, 0));
    }
    // A zero side does nothing, and is no failure.
    TIEBitmap untouched(3, 3, ie24RGB);
    TIOParamsVals params;
    bool abort = false;
    TIOProgressRec progress;
    progress.AbortFlagRef = &abort;
    // The bitmap keeps its 3 x 3 size, showing that the zero side returned before anything was
    // replaced.
    ImportMetafile(bytes, 0, 10, true, clWhite, untouched, params, progress);
    EXPECT_FALSE(abort);
    EXPECT_EQ(untouched.Width(), 3);
    // Not a metafile.
    ImportMetafile(std::vector<uint8_t>(100, 7), -1, -1, true, clWhite, untouched, params,
                   progress);
    // The flag was still false after the zero-side call, so this true comes only from the 100
    // bytes of 7.
    EXPECT_TRUE(abort);
}

TEST(MetafilePlayer, WmfWindowMappingAndLowestFreeObjectSlot) {
    // 1000 x 500 units at 1000 per inch: 96 x 48 pixels.
    TWmfFixture wmf(1000, 500, 1000);
    wmf.Record(0x02FC, {0, kRed & 0xFFFF, kRed >> 16, 0}); // brush -> slot 0
    wmf.Record(0x012D, {0});
    wmf.Record(0x02FA, {5, 0, 0, 0, 0}); // null pen -> slot 1
    wmf.Record(0x012D, {1});
    // The parameters run bottom, right, top, left, as the two comments here show: {500, 500, 0, 0}
    // covers x 0..500 and y 0..500 of the 1000 x 500 units, pixels 0..48 x 0..48.
    wmf.Record(0x041B, {500, 500, 0, 0}); // left half
    // Freeing slot 0 while slot 1 still holds the pen means the next brush must go into slot 0,
    // not slot 2, or the selection of 0 below would pick a freed handle.
    wmf.Record(0x01F0, {0});              // slot 0 free again
    wmf.Record(0x02FC, {0, kGreen & 0xFFFF, kGreen >> 16, 0});
    wmf.Record(0x012D, {0});
    // x 750..1000 and y 0..250 units become pixels 72..96 x 0..24; (85, 5) is inside, (85, 40)
    // below it and (60, 5) in the gap between the two rectangles.
    wmf.Record(0x041B, {250, 1000, 0, 750}); // top right quarter
    auto loaded = Load(wmf.Bytes(), iofWMF);
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    ASSERT_EQ(bitmap.Width(), 96);
    ASSERT_EQ(bitmap.Height(), 48);
    EXPECT_EQ(loaded->io.Params().FileFormat, iofWMF);
    EXPECT_EQ(bitmap.ReadAsRGB(10, 24), MakeRGB(255, 0, 0));
    EXPECT_EQ(bitmap.ReadAsRGB(85, 5), MakeRGB(0, 255, 0));
    EXPECT_EQ(bitmap.GetAlpha(85, 40), 0);
    EXPECT_EQ(bitmap.GetAlpha(60, 5), 0);
}

TEST(MetafilePlayer, WorldTransformClipAndSavedStates) {
    TEmfFixture emf(200, 200);
    SolidBrush(emf, 1, kRed);
    emf.Record(EMR_SAVEDC, {});
    // The state saved just before is restored later, so the scale and clip below affect only the
    // first rectangle.
    emf.Record(EMR_SETWORLDTRANSFORM,
               {FloatWord(2), 0, 0, FloatWord(2), 0, 0}); // everything twice as large
    // Clip 0..10 x 0..50 in logical units is 0..20 x 0..100 in pixels after doubling, while the
    // rectangle becomes 0..40 x 0..40; so (10, 30) is red and (30, 10) is clipped.
    emf.Record(EMR_INTERSECTCLIPRECT, {0, 0, 10, 50});    // x < 20 on the device
    emf.Record(EMR_RECTANGLE, {0, 0, 20, 20});
    // -1 restores the most recent saved state; the second rectangle at 100..120 then lands
    // unscaled, and (130, 130) would be red if the doubling had survived.
    emf.Record(EMR_RESTOREDC, {-1});
    emf.Record(EMR_RECTANGLE, {100, 100, 120, 120});
    auto loaded = Load(emf.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    ASSERT_EQ(bitmap.Width(), 200);
    EXPECT_EQ(bitmap.ReadAsRGB(10, 30), MakeRGB(255, 0, 0));   // scaled: y up to 40
    EXPECT_FALSE(Opaque(bitmap, 30, 10));                      // clipped away
    EXPECT_EQ(bitmap.ReadAsRGB(110, 110), MakeRGB(255, 0, 0)); // transform and clip restored
    EXPECT_FALSE(Opaque(bitmap, 130, 130));
}

TEST(MetafilePlayer, FilledPath) {
    TEmfFixture emf(100, 100);
    SolidBrush(emf, 1, kBlue);
    emf.Record(EMR_BEGINPATH, {});
    emf.Record(EMR_MOVETOEX, {10, 10});
    emf.Record(EMR_LINETO, {90, 10});
    emf.Record(EMR_LINETO, {50, 90});
    emf.Record(EMR_CLOSEFIGURE, {});
    emf.Record(EMR_ENDPATH, {});
    emf.Record(EMR_FILLPATH, {0, 0, 100, 100});
    auto loaded = Load(emf.Bytes());
    TIEBitmap& bitmap = loaded->Bitmap();
    EXPECT_EQ(bitmap.ReadAsRGB(50, 30), MakeRGB(0, 0, 255));
    // At y = 80 the triangle spans only x 45..55 (the sides run from (10,10) and (90,10) to
    // (50,90)), so x 15 and 85 lie outside it.
    EXPECT_FALSE(Opaque(bitmap, 15, 80));
    EXPECT_FALSE(Opaque(bitmap, 85, 80));
}

TEST(MetafilePlayer, StretchedBitmapAndSkippedRecords) {
    TEmfFixture emf(100, 50);
    emf.Record(200, {1, 2, 3}); // unknown: skipped
    std::vector<uint8_t> body;
    // Bounds, destination and source origins, a 2 x 1 source, then offsets: 8 header bytes plus
    // these 18 words make 80, where the 40-byte header goes, putting the pixels at 120; the last
    // two words stretch the source to 100 x 50.
    for (int32_t v : {0, 0, 99, 49, 0, 0, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0x00CC0020, 100, 50})
        Append32(body, static_cast<uint32_t>(v));
    // BITMAPINFOHEADER: 2 x 1, 24 bits; then red, green (blue-green-red bytes).
    for (int32_t v : {40, 2, 1})
        Append32(body, static_cast<uint32_t>(v));
    Append16(body, 1);
    Append16(body, 24);
    for (int i = 0; i < 6; ++i)
        Append32(body, 0);
    // Each 2-pixel row holds 6 bytes and is padded to 8, the size given in the body; stretching
    // puts red in x 0..50 and green in x 50..100.
    for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0})
        body.push_back(b);
    emf.Record(EMR_STRETCHDIBITS, body);
    // A rectangle needs four words, so this two-word record must be skipped rather than read past
    // its end.
    emf.Record(EMR_RECTANGLE, {1, 2}); // too short: skipped
    auto loaded = Load(emf.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    EXPECT_EQ(bitmap.ReadAsRGB(25, 25), MakeRGB(255, 0, 0));
    EXPECT_EQ(bitmap.ReadAsRGB(75, 25), MakeRGB(0, 255, 0));
    EXPECT_TRUE(Opaque(bitmap, 99, 49));
}

TEST(MetafilePlayer, TextInTheTextColour) {
    TEmfFixture emf(200, 100);
    std::vector<uint8_t> font;
    // Slot 1, height -48 and weight 700 lead the font record; the face name follows as 32 UTF-16
    // units, padded with zeros.
    for (int32_t v : {1, -48, 0, 0, 0, 700})
        Append32(font, static_cast<uint32_t>(v));
    Append32(font, 0); // italic, underline, strike-out, charset
    Append32(font, 0); // precisions, quality, pitch
    const std::u16string face = u"DejaVu Sans";
    for (size_t i = 0; i < 32; ++i)
        Append16(font, i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
    emf.Record(EMR_EXTCREATEFONTINDIRECTW, font);
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SETTEXTCOLOR, {kBlue});
    emf.Record(EMR_SETBKMODE, {1});
    std::vector<uint8_t> text;
    // 8 header bytes plus these 17 words make 76, the string offset given in the record, so the
    // two characters directly follow; the reference point is (20, 20).
    for (int32_t v : {0, 0, 199, 99, 1, 0, 0, 20, 20, 2, 76, 0, 0, 0, 0, 0, 0})
        Append32(text, static_cast<uint32_t>(v));
    Append16(text, 'H');
    Append16(text, 'H');
    emf.Record(EMR_EXTTEXTOUTW, text);
    auto loaded = Load(emf.Bytes());
    ASSERT_FALSE(loaded->io.AbortFlag);
    TIEBitmap& bitmap = loaded->Bitmap();
    int blue = 0, elsewhere = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (!Opaque(bitmap, x, y)) continue;
            // The box allows two glyphs of height 48 drawn from (20, 20); blue pixels outside it
            // would mean the text was placed or coloured wrongly.
            const bool inBox = x >= 20 && x < 120 && y >= 20 && y < 90;
            (inBox ? blue : elsewhere) += bitmap.ReadAsRGB(x, y).b > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 100);
    EXPECT_EQ(elsewhere, 0);
}

TEST(MetafilePlayer, ShapesOfBothFormats) {
    struct TCase {
        const char* Name;
        bool Enhanced;
        uint32_t Type;
        std::vector<int32_t> Params;
        TPoint Painted;
        TPoint Untouched;
    };
    // Pictures of 100 x 100 pixels; WMF units are pixels too (96 per inch).
    const std::vector<TCase> cases = {
        {"EMF ellipse", true, 42, {10, 10, 90, 90}, {50, 50}, {12, 12}},
        {"EMF polygon16",
         true,
         86,
         {0, 0, 0, 0, 3, (10 << 16) | 10, (10 << 16) | 90, (90 << 16) | 50},
         {50, 30},
         {20, 80}},
        {"EMF pie", true, 47, {10, 10, 90, 90, 90, 50, 50, 10}, {60, 40}, {40, 60}},
        {"EMF round rectangle", true, 44, {10, 10, 90, 90, 40, 40}, {50, 12}, {11, 11}},
        {"WMF ellipse", false, 0x0418, {90, 90, 10, 10}, {50, 50}, {12, 12}},
        {"WMF pie", false, 0x081A, {10, 50, 50, 90, 90, 90, 10, 10}, {60, 40}, {40, 60}},
        {"WMF polypolygon",
         false,
         0x0538,
         {2, 4, 4, 0, 0, 40, 0, 40, 40, 0, 40, 60, 60, 100, 60, 100, 100, 60, 100},
         {20, 20},
         {50, 50}},
    };
    // Each case fills with red and checks one point inside the shape and one outside it; polygon16
    // packs x in the low and y in the high half of each word.
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        std::vector<uint8_t> bytes;
        if (c.Enhanced) {
            TEmfFixture emf(100, 100);
            SolidBrush(emf, 1, kRed);
            std::vector<uint8_t> body;
            for (int32_t v : c.Params)
                Append32(body, static_cast<uint32_t>(v));
            emf.Record(c.Type, body);
            bytes = emf.Bytes();
        } else {
            TWmfFixture wmf(100, 100, 96);
            wmf.Record(0x02FC, {0, kRed & 0xFFFF, kRed >> 16, 0});
            wmf.Record(0x012D, {0});
            wmf.Record(0x02FA, {5, 0, 0, 0, 0});
            wmf.Record(0x012D, {1});
            // TWmfFixture::Record takes an initializer_list, so the record is built by hand in the
            // same layout: a word count of 3 plus the parameters, then the function.
            std::vector<int> params(c.Params.begin(), c.Params.end());
            std::vector<uint8_t> record;
            Append32(record, static_cast<uint32_t>(3 + params.size()));
            Append16(record, static_cast<uint16_t>(c.Type));
            for (int p : params)
                Append16(record, static_cast<uint16_t>(p));
            bytes = wmf.Bytes();
            // Bytes() ends with the 6-byte end record, so the shape is spliced in before it to be
            // played at all.
            bytes.insert(bytes.end() - 6, record.begin(), record.end());
        }
        auto loaded = Load(bytes, c.Enhanced ? iofEMF : iofWMF);
        ASSERT_FALSE(loaded->io.AbortFlag) << c.Name;
        TIEBitmap& bitmap = loaded->Bitmap();
        ASSERT_EQ(bitmap.Width(), 100) << c.Name;
        EXPECT_EQ(bitmap.ReadAsRGB(c.Painted.X, c.Painted.Y), MakeRGB(255, 0, 0)) << c.Name;
        EXPECT_FALSE(Opaque(bitmap, c.Untouched.X, c.Untouched.Y)) << c.Name;
    }
}
