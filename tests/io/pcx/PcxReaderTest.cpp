// The PCX reader: each layout, the palettes, resolutions, parameters, and
// what bad headers and short data do.

#include "io/TIOParamsVals.h"
#include "tests/io/pcx/PcxFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellinor {
namespace {

using testing::ReadPcx;
using testing::TFlagged;
using testing::TPcxFixture;
using Bytes = std::vector<uint8_t>;

// The red channel 16 * i keeps all 16 header-palette colours distinct.
TRGB ShortColor(int i) {
    return MakeRGB(static_cast<uint8_t>(16 * i), static_cast<uint8_t>(255 - 16 * i),
                   static_cast<uint8_t>(i + 1));
}

// The fixture is taken by value, so the caller gets a copy with every header-palette entry set.
TPcxFixture WithSixteenColors(TPcxFixture f) {
    for (int i = 0; i < 16; ++i) {
        const TRGB c = ShortColor(i);
        f.SetShortColor(i, c.r, c.g, c.b);
    }
    return f;
}

// One plane of one bit: through the header palette when its first two
// entries are two colours other than black and white; black and white when
// they are black and white, of one brightness (an unset palette) or the file
// is version 3 (no palette).
TEST(PcxReader, OneBitSinglePlaneTakesTwoColoursFromTheHeader) {
    struct TCase {
        const char* Name;
        uint8_t Version;
        TRGB First, Second;
        bool Colours;
    };
    const TRGB red = MakeRGB(200, 30, 40), blue = MakeRGB(10, 60, 220);
    const TRGB black = MakeRGB(0, 0, 0), white = MakeRGB(255, 255, 255);
    for (const TCase& c :
         {TCase{"two colours", 5, blue, red, true},
          TCase{"black and white", 5, black, white, false}, TCase{"unset", 5, black, black, false},
          TCase{"version 3", 3, blue, red, false}}) {
        SCOPED_TRACE(c.Name);
        TPcxFixture f;
        f.Version = c.Version;
        f.Encoding = 0;
        f.BitsPerPixel = 1;
        f.Planes = 1;
        f.Width = 10;
        f.BytesPerLine = 2;
        f.SetShortColor(0, c.First.r, c.First.g, c.First.b);
        f.SetShortColor(1, c.Second.r, c.Second.g, c.Second.b);
        // With width 10 only bits 1010 0101 and the first two bits of 0x80 are used. A 1 bit takes
        // the second entry and a 0 bit the first, so pixels 0 and 8 get Second while pixels 1 and
        // 9 get First.
        f.Data = {0xA5, 0x80}; // 1010 0101 10
        auto r = ReadPcx(f.Bytes());
        ASSERT_FALSE(r->Aborted());
        if (!c.Colours) {
            EXPECT_EQ(r->Bitmap.PixelFormat(), ie1g);
            continue;
        }
        EXPECT_EQ(r->Bitmap.PixelFormat(), ie24RGB);
        EXPECT_EQ(r->Bitmap.GetRGB(0, 0), c.Second);
        EXPECT_EQ(r->Bitmap.GetRGB(1, 0), c.First);
        EXPECT_EQ(r->Bitmap.GetRGB(8, 0), c.Second);
        EXPECT_EQ(r->Bitmap.GetRGB(9, 0), c.First);
    }
}

// Two, three or four planes of one bit: the planes' bits make an index into
// the header palette (4, 8 or 16 colours).
TEST(PcxReader, OneBitPlanesReadThroughTheHeaderPalette) {
    for (int planes : {2, 3, 4}) {
        SCOPED_TRACE(planes);
        const int colours = 1 << planes;
        TPcxFixture f = WithSixteenColors({});
        f.Encoding = 0;
        f.BitsPerPixel = 1;
        f.Planes = static_cast<uint8_t>(planes);
        f.Width = 10;
        f.BytesPerLine = 2;
        // Pixel x has index (x + 3) mod colours; plane p holds bit p of it.
        for (int p = 0; p < planes; ++p) {
            Bytes line(2, 0);
            for (int x = 0; x < 10; ++x)
                if ((((x + 3) % colours) >> p) & 1)
                    line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            // Within a row the plane lines follow one another, plane 0 first, each BytesPerLine
            // bytes long.
            f.Data.insert(f.Data.end(), line.begin(), line.end());
        }
        auto r = ReadPcx(f.Bytes());
        ASSERT_FALSE(r->Aborted());
        EXPECT_EQ(r->Bitmap.PixelFormat(), ie24RGB);
        // The plane count is reported as bits per sample with one sample, so three planes give 3
        // bits and an 8-colour palette.
        EXPECT_EQ(r->Params.BitsPerSample, planes);
        EXPECT_EQ(r->Params.SamplesPerPixel, 1);
        ASSERT_EQ(r->Params.PaletteCount(), colours);
        EXPECT_EQ(r->Params.Palette[colours - 1], ShortColor(colours - 1));
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(r->Bitmap.GetRGB(x, 0), ShortColor((x + 3) % colours)) << x;
    }
}

TEST(PcxReader, EightBitFileTakesItsPaletteFromTheEnd) {
    TPcxFixture f = WithSixteenColors({}); // a header palette that must not be used
    f.Width = 3;
    f.Height = 2;
    f.BytesPerLine = 4;
    // Row 0 is 0, 1, 2 plus a pad byte. In row 1, 0xC3 3 writes three 3s and the final 0 pads the
    // row to four bytes.
    f.Data = {0, 1, 2, 0, 0xC3, 3, 0};
    // 768 bytes hold 256 RGB triples. Entries 0 to 3 get red 10 + i and blue 90 + i, and green
    // stays 0.
    f.LongPalette.assign(768, 0);
    for (int i = 0; i < 4; ++i) {
        f.LongPalette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(10 + i);     // red
        f.LongPalette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(90 + i); // blue
    }
    auto r = ReadPcx(f.Bytes());
    ASSERT_FALSE(r->Aborted());
    EXPECT_EQ(r->Params.BitsPerSample, 8);
    EXPECT_EQ(r->Params.SamplesPerPixel, 1);
    ASSERT_EQ(r->Params.PaletteCount(), 256);
    EXPECT_EQ(r->Params.Palette[2], MakeRGB(12, 0, 92));
    EXPECT_EQ(r->Bitmap.GetRGB(0, 0), MakeRGB(10, 0, 90));
    EXPECT_EQ(r->Bitmap.GetRGB(2, 0), MakeRGB(12, 0, 92));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(r->Bitmap.GetRGB(x, 1), MakeRGB(13, 0, 93));
}

TEST(PcxReader, PaletteThatWouldLieBeforeTheHeaderIsNotReadFromThere) {
    // A short 8-bit file (no room for a palette) behind bytes that would be
    // taken as its palette if the reader looked 768 bytes before the end.
    TPcxFixture f;
    f.Width = 2;
    f.BytesPerLine = 2;
    f.Data = {0xC1, 200, 7};
    // The PCX data starts at offset 1000 in the buffer. The size passed is that of the PCX alone,
    // 128-odd bytes, which is too short to hold a 769-byte trailing palette.
    Bytes buffer(1000, 0x77);
    const Bytes pcx = f.Bytes();
    buffer.insert(buffer.end(), pcx.begin(), pcx.end());
    TSpanStream stream{std::span<const uint8_t>(buffer)};
    stream.Seek(1000, TSeekOrigin::soBeginning);
    TIEBitmap bitmap;
    TIOParamsVals params;
    TFlagged run;
    ReadPcxStream(stream, bitmap, params, false, run.Progress, static_cast<int64_t>(pcx.size()));
    ASSERT_FALSE(run.Aborted);
    // Without a palette the bytes are grey levels.
    EXPECT_EQ(bitmap.GetRGB(0, 0), MakeRGB(200, 200, 200));
    EXPECT_EQ(bitmap.GetRGB(1, 0), MakeRGB(7, 7, 7));
}

TEST(PcxReader, OtherSinglePlaneAndThreePlaneLayouts) {
    // 1 bit: ie1g, bit 1 white whatever the header palette says; the bits
    // past the width are not kept.
    TPcxFixture bw;
    bw.BitsPerPixel = 1;
    bw.Width = 10;
    bw.BytesPerLine = 2;
    // 0xC1 0xFF is a run of one 0xFF, so the two line bytes are A5 FF. Their first ten bits give
    // the expected pattern.
    bw.Data = {0xA5, 0xC1, 0xFF};
    auto r1 = ReadPcx(bw.Bytes());
    ASSERT_FALSE(r1->Aborted());
    ASSERT_EQ(r1->Bitmap.PixelFormat(), ie1g);
    EXPECT_EQ(r1->Params.PaletteCount(), 2);
    const bool expected[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(r1->Bitmap.GetBit(x, 0), expected[x]) << x;
    // The six bits of 0xFF that lie past the width are cleared, which leaves 0xC0.
    EXPECT_EQ(r1->Bitmap.Row(0)[1], 0xC0);

    // 4 bits, one plane: high nibble first, through the header palette.
    TPcxFixture nib = WithSixteenColors({});
    nib.BitsPerPixel = 4;
    nib.Width = 3;
    nib.BytesPerLine = 2;
    // The nibbles 1, F and 7 are pixels 0 to 2 in that order, and the last nibble lies past the
    // width.
    nib.Data = {0x1F, 0x70};
    auto r4 = ReadPcx(nib.Bytes());
    ASSERT_FALSE(r4->Aborted());
    EXPECT_EQ(r4->Params.BitsPerSample, 4);
    EXPECT_EQ(r4->Params.PaletteCount(), 16);
    EXPECT_EQ(r4->Bitmap.GetRGB(0, 0), ShortColor(1));
    EXPECT_EQ(r4->Bitmap.GetRGB(1, 0), ShortColor(15));
    EXPECT_EQ(r4->Bitmap.GetRGB(2, 0), ShortColor(7));

    // Three 8-bit planes, red, green, blue; a run of 12 crosses from the red
    // line (10, 11, 12, 12) into the green one (12, 21, 22, 0).
    TPcxFixture rgb;
    rgb.Planes = 3;
    rgb.Width = 3;
    rgb.BytesPerLine = 4;
    // The red line is 10, 11, then three 12s from 0xC3 12. The fourth 12 runs into the green line,
    // so green at x = 0 is 12.
    rgb.Data = {10, 11, 0xC3, 12, 21, 22, 0, 30, 31, 32, 0};
    auto r24 = ReadPcx(rgb.Bytes());
    ASSERT_FALSE(r24->Aborted());
    EXPECT_EQ(r24->Params.SamplesPerPixel, 3);
    EXPECT_EQ(r24->Params.PaletteCount(), 0);
    EXPECT_EQ(r24->Bitmap.GetRGB(0, 0), MakeRGB(10, 12, 30));
    EXPECT_EQ(r24->Bitmap.GetRGB(1, 0), MakeRGB(11, 21, 31));
    EXPECT_EQ(r24->Bitmap.GetRGB(2, 0), MakeRGB(12, 22, 32));
}

TEST(PcxReader, ResolutionsWithAZeroBecomeTheDefaultTogether) {
    struct TCase {
        uint16_t X, Y;
        int32_t ExpectedX, ExpectedY;
    };
    // If either resolution is 0, both fall back to DefaultResolution. Only when both are nonzero
    // are they kept as read.
    const TCase cases[] = {
        {72, 0, DefaultResolution, DefaultResolution},
        {0, 96, DefaultResolution, DefaultResolution},
        {72, 96, 72, 96},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TPcxFixture f;
        f.HorizontalDpi = c.X;
        f.VerticalDpi = c.Y;
        f.Data = {1, 2};
        auto r = ReadPcx(f.Bytes());
        ASSERT_FALSE(r->Aborted());
        EXPECT_EQ(r->Params.ResolutionX(), c.ExpectedX) << c.X << " x " << c.Y;
        EXPECT_EQ(r->Params.ResolutionY(), c.ExpectedY) << c.X << " x " << c.Y;
    }
}

TEST(PcxReader, ReportsSizeVersionAndFrameCount) {
    TPcxFixture f;
    f.Version = 3;
    f.Width = 5;
    f.Height = 4;
    f.BytesPerLine = 6;
    // With true only the parameters are read, so the fixture needs no data. Width 5 is reported
    // even though a line holds 6 bytes.
    auto r = ReadPcx(f.Bytes(), true);
    ASSERT_FALSE(r->Aborted());
    EXPECT_TRUE(r->Bitmap.IsVoid()); // parameters only
    EXPECT_EQ(r->Params.Width, 5);
    EXPECT_EQ(r->Params.Height, 4);
    EXPECT_EQ(r->Params.StoredWidth, 5);
    EXPECT_EQ(r->Params.StoredHeight, 4);
    EXPECT_EQ(r->Params.PcxVersion, 3);
    EXPECT_EQ(r->Params.FrameCount(), 1);
}

TEST(PcxReader, RefusesBadHeadersAndLeavesTheBitmap) {
    struct TCase {
        const char* Name;
        TPcxFixture Fixture;
    };
    // Each case starts from a default fixture with two data bytes and changes a single field.
    auto with = [](auto change) {
        TPcxFixture f;
        f.Data = {1, 2};
        change(f);
        return f;
    };
    const TCase cases[] = {
        {"manufacturer", with([](TPcxFixture& f) { f.Manufacturer = 11; })},
        {"bits above 8", with([](TPcxFixture& f) { f.BitsPerPixel = 16; })},
        {"encoding 2", with([](TPcxFixture& f) { f.Encoding = 2; })},
        {"inverted window", with([](TPcxFixture& f) { f.XMin = 5; })},
        {"2 bits", with([](TPcxFixture& f) { f.BitsPerPixel = 2; })},
        {"1 bit, 5 planes", with([](TPcxFixture& f) {
             f.BitsPerPixel = 1;
             f.Planes = 5;
         })},
        {"8 bits, 4 planes", with([](TPcxFixture& f) { f.Planes = 4; })},
        {"lines shorter than the width", with([](TPcxFixture& f) { f.BytesPerLine = 1; })},
        {"huge and no data", with([](TPcxFixture& f) {
             f.Planes = 3;
             f.Width = f.Height = f.BytesPerLine = 20000;
         })},
    };
    for (int caseIndex = 0; const TCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        auto r = std::make_unique<testing::TPcxRead>();
        // The bitmap starts as 1 x 1 ie8g so the test can check that a refused header leaves it
        // untouched.
        r->Bitmap.Setup(1, 1, ie8g);
        const Bytes bytes = c.Fixture.Bytes();
        TMemoryStream stream(bytes);
        ReadPcxStream(stream, r->Bitmap, r->Params, false, r->Run.Progress,
                      static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(r->Aborted()) << c.Name;
        EXPECT_EQ(r->Bitmap.PixelFormat(), ie8g) << c.Name;
        EXPECT_EQ(r->Bitmap.Width(), 1) << c.Name;
    }
    // A stream shorter than the header.
    auto r = ReadPcx(Bytes{10, 5, 1, 8});
    EXPECT_TRUE(r->Aborted());
}

TEST(PcxReader, ShortDataLeavesTheMissingRowsBlack) {
    TPcxFixture f;
    f.Planes = 3;
    f.Width = 2;
    f.Height = 3;
    f.BytesPerLine = 2;
    // 0xC6 255 gives six 255s, which is one row of three planes of 2 bytes each. Rows 1 and 2 have
    // no data, come out black, and the read does not abort.
    f.Data = {0xC6, 255}; // only the first row, all white
    auto r = ReadPcx(f.Bytes());
    ASSERT_FALSE(r->Aborted());
    EXPECT_EQ(r->Bitmap.GetRGB(1, 0), MakeRGB(255, 255, 255));
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(r->Bitmap.GetRGB(x, y), MakeRGB(0, 0, 0)) << x << "," << y;
}

TEST(PcxReader, ReportsProgressPerRowAndStopsOnAbort) {
    TPcxFixture f;
    f.Height = 4;
    f.Data = {0xC8, 9};
    const Bytes bytes = f.Bytes();
    TMemoryStream stream(bytes);
    TIEBitmap bitmap;
    TIOParamsVals params;
    TFlagged run;
    std::vector<int> percents;
    // Progress is reported before each row as row * 100 / 4. Setting Aborted at 50 stops the read
    // before the row that would report 75.
    run.Progress.ProgressProc = [&](void*, int percent) {
        percents.push_back(percent);
        if (percent >= 50) run.Aborted = true;
    };
    ReadPcxStream(stream, bitmap, params, false, run.Progress, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50}));
    EXPECT_TRUE(run.Aborted);
}

} // namespace
} // namespace vellinor
