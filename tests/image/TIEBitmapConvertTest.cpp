// Pixel format conversions: the rules of the conversion table, the two ways to
// black and white, the storage kinds and the failure paths.

#include "StorageKinds.h"
#include "image/ColorConversions.h"
#include "image/TIEBitmap.h"
#include "platform/PlatformBitmap.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace vellinor {
namespace {

// Builds a bitmap of a single pixel, so that each conversion-table case converts exactly one value
// and its check reads pixel (0, 0).
TIEBitmap OnePixel(TIEPixelFormat format) {
    return TIEBitmap(1, 1, format);
}

// Copies the four raw bytes of pixel x in row y into a TCMYK. The checks then compare the stored
// byte order itself rather than a value passed through an accessor.
TCMYK GetCMYK(TIEBitmap& b, int x, int y) {
    TCMYK c;
    std::memcpy(&c, b.Row(y) + 4 * x, 4);
    return c;
}

// Copies the three raw bytes of pixel x into a TCIELab, in the same way as GetCMYK, so the Lab
// checks see the stored bytes.
TCIELab GetLab(TIEBitmap& b, int x, int y) {
    TCIELab c;
    std::memcpy(&c, b.Row(y) + 3 * x, 3);
    return c;
}

TEST(ConvertTo, GrayWeightsOfThePrimaries) {
    TIEBitmap b(3, 1, ie24RGB);
    b.SetRGB(0, 0, MakeRGB(255, 0, 0));
    b.SetRGB(1, 0, MakeRGB(0, 255, 0));
    b.SetRGB(2, 0, MakeRGB(0, 0, 255));
    b.ConvertTo(ie8g);
    ASSERT_EQ(b.PixelFormat(), ie8g);
    // The byte gray rule is (21 r + 71 g + 8 b) div 100, which the cmyk-to-gray case spells out.
    // Red gives 21 x 255 = 5355 div 100 = 53, green gives 18105 div 100 = 181, and blue gives 2040
    // div 100 = 20.
    EXPECT_EQ(b.GetByte(0, 0), 53);
    EXPECT_EQ(b.GetByte(1, 0), 181);
    EXPECT_EQ(b.GetByte(2, 0), 20);
}

TEST(ConvertTo, RoundToByteIsLroundClamped) {
    // The cases sit at and just beside halves. 0.49999999999999994 and 127.49999999999999 lie just
    // below a half and must round down. The negative and above-255 values must clamp rather than
    // wrap.
    const double cases[] = {-0.5,  -0.4999,  0,     0.49999999999999994,
                            0.5,   1.5,      2.5,   127.49999999999999,
                            127.5, 254.4999, 254.5, 255,
                            255.5};
    for (double v : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(RoundToByte(v), static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
    }
    // Outside the lround reference, NaN is expected to give 0 and infinity 255.
    EXPECT_EQ(RoundToByte(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToByte(std::numeric_limits<double>::infinity()), 255);
    // Every step of a 1/64 grid over the range and a little beyond.
    for (int i = -64; i <= 256 * 64; ++i) {
        // With i from -64 to 16384, v steps from -1 to 256 by 1/64. Every step is exact in a
        // double, so each mismatch is a real rounding difference.
        const double v = i / 64.0;
        // ASSERT stops at the first mismatch, so one bad rule reports one value rather than
        // thousands.
        ASSERT_EQ(RoundToByte(v), static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L))) << v;
    }
}

TEST(ConvertTo, CmykOfBlackAndWhiteAndBack) {
    // Pixel 0 is left as constructed, which the expectations take to be black.
    TIEBitmap b(2, 1, ie24RGB);
    b.SetRGB(1, 0, MakeRGB(255, 255, 255));
    b.ConvertTo(ieCMYK);
    // Black is expected with a fourth byte of 1, not 0. Converting back still gives 0, 0, 0.
    EXPECT_EQ(GetCMYK(b, 0, 0), (TCMYK{0, 0, 0, 1}));
    EXPECT_EQ(GetCMYK(b, 1, 0), (TCMYK{255, 255, 255, 255}));
    b.ConvertTo(ie24RGB);
    EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(0, 0, 0));
    EXPECT_EQ(b.GetRGB(1, 0), MakeRGB(255, 255, 255));
}

// Every source format, one pixel, to every other format: the values the rules
// of the conversion table give.
struct TableCase {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* name;
    TIEPixelFormat from;
    TIEPixelFormat to;
    // Writes the source pixel before ConvertTo. check then reads the result in the target format.
    void (*fill)(TIEBitmap&);
    void (*check)(TIEBitmap&);
};

// The one colour shared by several cases. The palette cases reach it through a palette entry and
// expect the same results.
void RGB200_100_50(TIEBitmap& b) {
    b.SetRGB(0, 0, MakeRGB(200, 100, 50));
}

const TableCase kTable[] = {
    {"rgb to gray16", ie24RGB, ie16g, RGB200_100_50,
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 30184); }},
    {"rgb to float", ie24RGB, ie32f, RGB200_100_50,
     [](TIEBitmap& b) {
         // Float gray uses unrounded weights, unlike the byte rule. 200, 100, 50 give 117.65 /
         // 255, which is compared with EXPECT_FLOAT_EQ.
         EXPECT_FLOAT_EQ(b.GetFloat(0, 0), (0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50) / 255);
     }},
    {"rgb to rgb48", ie24RGB, ieRGB48, RGB200_100_50,
     [](TIEBitmap& b) {
         // Widening multiplies each byte by 257, so 200 becomes 51400 and 255 becomes 65535.
         EXPECT_EQ(b.GetRGB48(0, 0), (TRGB48{51400, 25700, 12850}));
     }},
    {"rgb to rgb32", ie24RGB, ie32RGB, RGB200_100_50,
     [](TIEBitmap& b) { EXPECT_EQ(b.GetDword(0, 0), 0xFFC86432u); }},
    {"rgb to cmyk", ie24RGB, ieCMYK, RGB200_100_50,
     [](TIEBitmap& b) {
         // The expected bytes fit scaling each channel by 255 / the largest channel, truncated,
         // with that largest channel last. 100 x 255 / 200 = 127.5 gives 127, and 50 x 255 / 200 =
         // 63.75 gives 63.
         EXPECT_EQ(GetCMYK(b, 0, 0), (TCMYK{255, 127, 63, 200}));
     }},
    {"cmyk to rgb", ieCMYK, ie24RGB, [](TIEBitmap& b) { b.SetDword(0, 0, 0xC83F7FFFu); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(200, 99, 49)); }},
    {"cmyk to rgb32", ieCMYK, ie32RGB, [](TIEBitmap& b) { b.SetDword(0, 0, 0xC83F7FFFu); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetDword(0, 0), 0xFFC86331u); }},
    {"cmyk to gray through rgb", ieCMYK, ie8g, [](TIEBitmap& b) { b.SetDword(0, 0, 0xC83F7FFFu); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetByte(0, 0), (21 * 200 + 71 * 99 + 8 * 49) / 100); }},
    {"rgb32 to rgb drops the fourth byte", ie32RGB, ie24RGB,
     [](TIEBitmap& b) { b.SetDword(0, 0, 0x7F030201u); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(3, 2, 1)); }},
    {"rgb32 to gray16 through rgb", ie32RGB, ie16g,
     [](TIEBitmap& b) { b.SetDword(0, 0, 0x00FFFFFFu); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 65535); }},
    {"gray to gray16", ie8g, ie16g, [](TIEBitmap& b) { b.SetByte(0, 0, 200); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 200 * 257); }},
    {"gray to float", ie8g, ie32f, [](TIEBitmap& b) { b.SetByte(0, 0, 51); },
     [](TIEBitmap& b) { EXPECT_FLOAT_EQ(b.GetFloat(0, 0), 0.2f); }},
    {"gray to rgb32", ie8g, ie32RGB, [](TIEBitmap& b) { b.SetByte(0, 0, 7); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetDword(0, 0), 0xFF070707u); }},
    {"gray16 to gray keeps the high byte", ie16g, ie8g,
     [](TIEBitmap& b) { b.SetWord(0, 0, 0x12FF); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetByte(0, 0), 0x12); }},
    {"gray16 to float", ie16g, ie32f, [](TIEBitmap& b) { b.SetWord(0, 0, 13107); },
     [](TIEBitmap& b) { EXPECT_FLOAT_EQ(b.GetFloat(0, 0), 0.2f); }},
    {"gray16 to rgb48 keeps all bits", ie16g, ieRGB48,
     [](TIEBitmap& b) { b.SetWord(0, 0, 0x1234); },
     [](TIEBitmap& b) {
         // Unlike gray16 to gray, which keeps only the high byte, the word is copied whole into
         // all three channels.
         EXPECT_EQ(b.GetRGB48(0, 0), (TRGB48{0x1234, 0x1234, 0x1234}));
     }},
    {"gray16 to palette", ie16g, ie8p, [](TIEBitmap& b) { b.SetWord(0, 0, 0xAB01); },
     [](TIEBitmap& b) {
         // The high byte becomes the index. The palette is a gray ramp in which entry i is (i, i,
         // i); entries 0xAB and 255 sample it.
         EXPECT_EQ(b.GetByte(0, 0), 0xAB);
         EXPECT_EQ(b.GetPaletteColor(0xAB), MakeRGB(0xAB, 0xAB, 0xAB));
         EXPECT_EQ(b.GetPaletteColor(255), MakeRGB(255, 255, 255));
     }},
    {"float to gray16", ie32f, ie16g, [](TIEBitmap& b) { b.SetFloat(0, 0, 0.5f); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 32767); }},
    {"float to rgb48", ie32f, ieRGB48, [](TIEBitmap& b) { b.SetFloat(0, 0, 0.5f); },
     [](TIEBitmap& b) {
         // 0.5 x 65535 = 32767.5 is expected as 32767, so this step does not round the half up.
         EXPECT_EQ(b.GetRGB48(0, 0), (TRGB48{32767, 32767, 32767}));
     }},
    {"float above one is white", ie32f, ie8g, [](TIEBitmap& b) { b.SetFloat(0, 0, 1.5f); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetByte(0, 0), 255); }},
    {"float not a number is black", ie32f, ie24RGB,
     [](TIEBitmap& b) { b.SetFloat(0, 0, std::numeric_limits<float>::quiet_NaN()); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(0, 0, 0)); }},
    {"float to palette", ie32f, ie8p, [](TIEBitmap& b) { b.SetFloat(0, 0, 0.999f); },
     [](TIEBitmap& b) {
         // 0.999 x 255 = 254.745 is expected as index 254, again without rounding up.
         EXPECT_EQ(b.GetByte(0, 0), 254);
         EXPECT_EQ(b.GetPaletteColor(254), MakeRGB(254, 254, 254));
     }},
    {"rgb48 to gray16 on the words", ieRGB48, ie16g,
     [](TIEBitmap& b) {
         // Word values well below the byte range, so the rule must work on full words rather than
         // on high bytes.
         b.SetRGB48(0, 0, TRGB48{1000, 2000, 3000});
     },
     [](TIEBitmap& b) {
         // Word gray uses per-mille weights of 212, 713 and 75: 212000 + 1426000 + 225000 =
         // 1863000, div 1000 = 1863. The same rule gives the 30184 of the rgb-to-gray16 case:
         // (51400 x 212 + 25700 x 713 + 12850 x 75) div 1000.
         EXPECT_EQ(b.GetWord(0, 0), (1000 * 212 + 2000 * 713 + 3000 * 75) / 1000);
     }},
    {"rgb48 white to float is one", ieRGB48, ie32f,
     [](TIEBitmap& b) {
         // 65535 / 65535 is exactly one, so white maps to the top of the float range.
         b.SetRGB48(0, 0, TRGB48{65535, 65535, 65535});
     },
     [](TIEBitmap& b) { EXPECT_FLOAT_EQ(b.GetFloat(0, 0), 1.0f); }},
    {"rgb48 to gray from the high bytes", ieRGB48, ie8g,
     [](TIEBitmap& b) {
         // Only the high bytes count here, giving (255, 0, 0). That is pure red, whose byte gray
         // is 53. The low bytes 0xFF add nothing.
         b.SetRGB48(0, 0, TRGB48{0xFF00, 0x00FF, 0x00FF});
     },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetByte(0, 0), 53); }},
    {"palette through its colour", ie8p, ie16g,
     [](TIEBitmap& b) {
         // The pixel reaches gray16 through the colour of entry 9, so it must match the direct rgb
         // case, 30184.
         b.SetPaletteColor(9, MakeRGB(200, 100, 50));
         b.SetByte(0, 0, 9);
     },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 30184); }},
    {"palette to rgb48", ie8p, ieRGB48,
     [](TIEBitmap& b) {
         b.SetPaletteColor(9, MakeRGB(200, 100, 50));
         b.SetByte(0, 0, 9);
     },
     [](TIEBitmap& b) {
         EXPECT_EQ(b.GetRGB48(0, 0), (TRGB48{51400, 25700, 12850}));
     }},
    {"one bit to palette", ie1g, ie8p, [](TIEBitmap& b) { b.SetBit(0, 0, true); },
     [](TIEBitmap& b) {
         // The set bit becomes index 1, with a two-entry palette of black at 0 and white at 1.
         EXPECT_EQ(b.GetByte(0, 0), 1);
         EXPECT_EQ(b.GetPaletteColor(0), MakeRGB(0, 0, 0));
         EXPECT_EQ(b.GetPaletteColor(1), MakeRGB(255, 255, 255));
     }},
    {"one bit to gray16", ie1g, ie16g, [](TIEBitmap& b) { b.SetBit(0, 0, true); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetWord(0, 0), 65535); }},
    {"one bit to float", ie1g, ie32f, [](TIEBitmap& b) { b.SetBit(0, 0, true); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetFloat(0, 0), 1.0f); }},
    {"one bit to rgb32", ie1g, ie32RGB, [](TIEBitmap& b) { b.SetBit(0, 0, true); },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetDword(0, 0), 0xFFFFFFFFu); }},
    // Into ieCMYK and ieCIELab every source goes through ie24RGB.
    {"one bit to cmyk", ie1g, ieCMYK, [](TIEBitmap&) {},
     [](TIEBitmap& b) {
         // The unset bit is black, which goes through rgb to the same bytes as rgb black: fourth
         // byte 1.
         EXPECT_EQ(GetCMYK(b, 0, 0), (TCMYK{0, 0, 0, 1}));
     }},
    {"one bit to lab", ie1g, ieCIELab, [](TIEBitmap& b) { b.SetBit(0, 0, true); },
     [](TIEBitmap& b) {
         // The first check ties the bytes to RGB2CIELab of white. The second fixes the L byte at
         // 250 rather than the 255 that the lab-to-rgb case writes for L* 100.
         EXPECT_EQ(GetLab(b, 0, 0), RGB2CIELab(MakeRGB(255, 255, 255)));
         EXPECT_EQ(GetLab(b, 0, 0).l, 250);
     }},
    {"gray16 to lab", ie16g, ieCIELab, [](TIEBitmap& b) { b.SetWord(0, 0, 0x80FF); },
     [](TIEBitmap& b) { EXPECT_EQ(GetLab(b, 0, 0), RGB2CIELab(MakeRGB(128, 128, 128))); }},
    {"lab to rgb uses L = byte x 100 / 255", ieCIELab, ie24RGB,
     [](TIEBitmap& b) { std::memset(b.Row(0), 0, 3), b.Row(0)[0] = 255; },
     [](TIEBitmap& b) { EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(255, 255, 255)); }},
    {"lab to cmyk through rgb", ieCIELab, ieCMYK, [](TIEBitmap& b) { std::memset(b.Row(0), 0, 3); },
     [](TIEBitmap& b) {
         // All-zero Lab bytes read as black, and black through rgb gives the usual CMYK bytes.
         EXPECT_EQ(GetCMYK(b, 0, 0), (TCMYK{0, 0, 0, 1}));
     }},
};

// ASSERT returns from the whole test, so a wrong target format skips the remaining cases.
// SCOPED_TRACE names the case that failed.
TEST(ConvertTo, ConversionTable) {
    for (const TableCase& c : kTable) {
        SCOPED_TRACE(c.name);
        // A fresh one-pixel bitmap for each case, so no case sees another's pixels or palette.
        TIEBitmap b = OnePixel(c.from);
        c.fill(b);
        b.ConvertTo(c.to);
        ASSERT_EQ(b.PixelFormat(), c.to);
        c.check(b);
    }
}

// Every gray level must survive a trip through each format and back. Both weight sets sum exactly
// (21 + 71 + 8 = 100, and 212 + 713 + 75 = 1000), so r = g = b = x gives back x. The x 257
// widening and the high-byte narrowing undo each other.
TEST(ConvertTo, GrayRoundTripsAreExact) {
    TIEBitmap b(256, 1, ie8g);
    for (int x = 0; x < 256; ++x)
        b.SetByte(x, 0, static_cast<uint8_t>(x));
    for (TIEPixelFormat via : {ie16g, ie32f, ie24RGB, ieRGB48, ie32RGB, ie8p}) {
        TIEBitmap copy;
        // Converts a copy, so b keeps all 256 levels for the next format.
        copy.CopyFrom(b);
        copy.ConvertTo(via);
        copy.ConvertTo(ie8g);
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(copy.GetByte(x, 0), x) << PixelFormatName(via);
    }
}

TEST(ConvertToBlackAndWhite, ThresholdSplitsHalfBlackHalfWhite) {
    TIEBitmap b(10, 4, ie24RGB);
    // The corners are inclusive. Columns 5 to 9 of rows 0 to 3 become white, which the check x >=
    // 5 in every row confirms.
    b.FillArea(5, 0, 9, 3, static_cast<double>(clWhite));
    // The default method, which this test relies on rather than sets.
    ASSERT_EQ(b.DitherMethod, ieThreshold);
    b.ConvertTo(ie1g);
    ASSERT_EQ(b.PixelFormat(), ie1g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(b.GetBit(x, y), x >= 5) << x << "," << y;
}

TEST(ConvertToBlackAndWhite, ThresholdIsTheGrayOfTheAverageColour) {
    // Averages red 150, green 50, blue 0: threshold (3150 + 3550) div 100 = 67,
    // so gray 124 is white although it is darker than the middle.
    TIEBitmap b(2, 1, ie24RGB);
    b.SetRGB(0, 0, MakeRGB(45, 0, 0));    // gray 9
    b.SetRGB(1, 0, MakeRGB(255, 100, 0)); // gray 124
    b.ConvertTo(ie1g);
    EXPECT_FALSE(b.GetBit(0, 0));
    EXPECT_TRUE(b.GetBit(1, 0));
    // A pixel exactly at the threshold is white.
    TIEBitmap g(3, 1, ie8g);
    // The three grays average to 50, so the threshold is 50: 10 falls below it, and 50 and 90 do
    // not.
    g.SetByte(0, 0, 10);
    g.SetByte(1, 0, 50);
    g.SetByte(2, 0, 90);
    g.ConvertTo(ie1g);
    EXPECT_FALSE(g.GetBit(0, 0));
    EXPECT_TRUE(g.GetBit(1, 0));
    EXPECT_TRUE(g.GetBit(2, 0));
}

TEST(ConvertToBlackAndWhite, UniformPicturesKeepTheirSide) {
    // With every pixel equal to the average, the at-threshold rule alone would make each picture
    // white. The cases instead expect 0 and 60 to stay black and 200 and 255 to be white.
    for (const auto& [value, white] : {std::pair{0.0, false}, std::pair{255.0, true},
                                       std::pair{60.0, false}, std::pair{200.0, true}}) {
        SCOPED_TRACE(::testing::Message() << "value=" << ::testing::PrintToString(value)
                                          << " white=" << ::testing::PrintToString(white));
        TIEBitmap b(9, 3, ie8g);
        b.FillAll(value);
        b.ConvertTo(ie1g);
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(b.GetBit(x, 2), white) << value;
    }
}

// The matrix as published, first index the column.
constexpr int kMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

TEST(ConvertToBlackAndWhite, OrderedDitherIndexesTheMatrixByColumnFirst) {
    // Gray 160 is level 40; a 16 x 16 picture repeats the matrix.
    TIEBitmap b(16, 16, ie8g);
    // 160 div 4 = 40 gives the level from the top six bits of the byte. A pixel is white where its
    // matrix entry is below the level.
    b.FillAll(160);
    b.DitherMethod = ieOrdered;
    b.ConvertTo(ie1g);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(b.GetBit(x, y), kMatrix[x % 8][y % 8] < 40) << x << "," << y;
    // kMatrix[1][0] = 48 is not below 40, so pixel (1, 0) is black. kMatrix[0][1] = 32 is below
    // 40, so pixel (0, 1) is white.
    EXPECT_FALSE(b.GetBit(1, 0)); // 48
    EXPECT_TRUE(b.GetBit(0, 1));  // 32
}

TEST(ConvertToBlackAndWhite, OrderedDitherOfGray16UsesTheTopSixBits) {
    // M[6][3] = 39: white from level 40 = 40 x 1024 on, black just below.
    for (const auto& [word, white] :
         {std::pair{40 * 1024, true}, std::pair{40 * 1024 - 1, false}}) {
        SCOPED_TRACE(::testing::Message() << "word=" << ::testing::PrintToString(word)
                                          << " white=" << ::testing::PrintToString(white));
        TIEBitmap b(8, 8, ie16g);
        // word >> 10 gives the level: 40 x 1024 is level 40, while one less is level 39. 39 < 40
        // makes pixel (6, 3) white, and 39 < 39 fails and leaves it black.
        b.FillAll(word);
        b.DitherMethod = ieOrdered;
        b.ConvertTo(ie1g);
        EXPECT_EQ(b.GetBit(6, 3), white) << word;
    }
    // Level 0 leaves everything black, level 63 all but the 63 entry white.
    TIEBitmap rgb(8, 8, ie24RGB);
    // White is byte level 255 div 4 = 63. Only the entry 63, kMatrix[7][0], fails the test entry <
    // level, so exactly one black pixel is expected, at (7, 0).
    rgb.FillAll(static_cast<double>(clWhite));
    rgb.DitherMethod = ieOrdered;
    rgb.ConvertTo(ie1g);
    int black = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            black += rgb.GetBit(x, y) ? 0 : 1;
    EXPECT_EQ(black, 1);
    EXPECT_FALSE(rgb.GetBit(7, 0));
}

TEST(ConvertTo, OneBitRowsWithAnOddWidthAndPaletteSources) {
    TIEBitmap p(11, 2, ie8p);
    p.SetPaletteColor(1, MakeRGB(255, 255, 255));
    // Only pixel (10, 1) uses the white entry 1. Entry 0 keeps its constructed colour.
    p.SetByte(10, 1, 1);
    p.ConvertTo(ie1g);
    ASSERT_EQ(p.PixelFormat(), ie1g);
    EXPECT_TRUE(p.GetBit(10, 1));
    EXPECT_FALSE(p.GetBit(9, 1));
    // Eleven pixels fill one byte and the top three bits of the next. The mask covers the five low
    // bits left over, so the leftmost pixel sits in the highest bit.
    EXPECT_EQ(p.Row(1)[1] & 0x1F, 0); // bits past the width stay clear
}

TEST(ConvertTo, SameFormatNullTargetAndAlphaPlane) {
    TIEBitmap b(3, 2, ie24RGB);
    b.SetRGB(2, 1, MakeRGB(1, 2, 3));
    b.SetAlpha(2, 1, 77);
    // Kept to show that converting to the same format reuses the same rows instead of
    // reallocating.
    const uint8_t* row = b.Row(1);
    b.ConvertTo(ie24RGB);
    EXPECT_EQ(b.Row(1), row); // nothing was done
    b.ConvertTo(ie32RGB);
    // The dword holds r in bits 16 to 23 and 0xFF in the top byte, and the alpha plane is carried
    // over unchanged.
    EXPECT_EQ(b.GetDword(2, 1), 0xFF010203u);
    EXPECT_EQ(b.GetAlpha(2, 1), 77);
    EXPECT_EQ(b.AlphaPlane()->Width(), 3);
    // ieNull empties the bitmap, and the alpha plane is dropped with it.
    b.ConvertTo(ieNull);
    EXPECT_TRUE(b.IsVoid());
    EXPECT_FALSE(b.HasAlphaPlane());
}

TEST(ConvertTo, KeepsThePictureWhenNoStorageCanBeHad) {
    TIEBitmap b(20, 10, ie24RGB);
    b.SetRGB(19, 9, MakeRGB(9, 8, 7));
    // A largest block of zero together with an unusable temporary folder leaves no memory and no
    // temporary file for the new pixels. Both restore calls run before any assertion, so a failed
    // check cannot leave them set for later tests.
    SetLargestBlockOverride(0);
    SetTemporaryFolderOverride("/nonexistent-folder-for-vellinor-tests/");
    b.ConvertTo(ie32RGB);
    SetTemporaryFolderOverride("");
    SetLargestBlockOverride(std::nullopt);
    // The failed conversion must leave both the format and the pixels as they were.
    ASSERT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(b.GetRGB(19, 9), MakeRGB(9, 8, 7));
}

TEST(ConvertPixelsFrom, LeavesTheSourceAndCopiesItsAlphaPlane) {
    TIEBitmap source(4, 2, ie32RGB);
    source.SetDword(3, 1, 0x11223344u);
    source.SetAlpha(3, 1, 5);
    TIEBitmap gray(4, 2, ie8g);
    gray.ConvertPixelsFrom(source);
    // The top byte 0x11 of the dword is not a colour channel, so the gray comes from 0x22, 0x33
    // and 0x44.
    EXPECT_EQ(gray.GetByte(3, 1), GrayLevel(0x22, 0x33, 0x44));
    EXPECT_EQ(gray.GetAlpha(3, 1), 5);
    EXPECT_EQ(source.PixelFormat(), ie32RGB);
    EXPECT_EQ(source.GetDword(3, 1), 0x11223344u);
    ASSERT_TRUE(source.HasAlphaPlane());
    EXPECT_EQ(source.GetAlpha(3, 1), 5);

    // Other sizes and platform-held targets are left alone.
    TIEBitmap other(5, 2, ie8g);
    other.FillAll(9);
    // Width 5 does not match the source's 4, so nothing is converted and the filled 9 stays.
    other.ConvertPixelsFrom(source);
    EXPECT_EQ(other.GetByte(3, 1), 9);
    TIEBitmap platform;
    // Relocating before Setup makes the platform hold the pixels. Such a target is expected to
    // stay black.
    platform.Relocate(ieTBitmap);
    platform.Setup(4, 2, ie24RGB);
    platform.ConvertPixelsFrom(source);
    EXPECT_EQ(platform.GetRGB(3, 1), MakeRGB(0, 0, 0));
}

TEST(ConvertOnPlatform, WrappedBitmapSeesTheConversion) {
    TPlatformBitmap wrapped(10, 3, 24);
    wrapped.SetPixelRGB(9, 2, MakeRGB(255, 255, 255));
    wrapped.SetPixelRGB(8, 2, MakeRGB(255, 0, 0));
    TIEBitmap b;
    // The platform bitmap is shared, not copied, so each conversion must change its depth, as the
    // BitCount checks show.
    b.WrapVclBitmap(&wrapped, true);
    b.SetAlpha(9, 2, 3);
    b.ConvertTo(ie8g);
    EXPECT_EQ(b.Location(), ieTBitmap);
    EXPECT_EQ(b.PixelFormat(), ie8g);
    EXPECT_EQ(wrapped.BitCount(), 8);
    // Pixel (8, 2) is pure red, and 53 is its byte gray. The alpha set before the conversion
    // survives it.
    EXPECT_EQ(b.GetByte(8, 2), 53);
    EXPECT_EQ(b.GetAlpha(9, 2), 3);
    b.ConvertTo(ie1g);
    EXPECT_EQ(wrapped.BitCount(), 1);
    // Most of the picture is black, so the white pixel lies above the threshold and the black
    // corner below it.
    EXPECT_TRUE(b.GetBit(9, 2));
    EXPECT_FALSE(b.GetBit(0, 0));
    b.ConvertTo(ie24RGB);
    EXPECT_EQ(wrapped.BitCount(), 24);
    EXPECT_EQ(wrapped.GetPixelRGB(9, 2), MakeRGB(255, 255, 255));
}

TEST(ConvertOnPlatform, FormatsThePlatformCannotHoldMoveToMemory) {
    TIEBitmap b;
    b.Relocate(ieTBitmap);
    b.Setup(3, 3, ie24RGB);
    b.SetRGB(1, 1, MakeRGB(200, 100, 50));
    b.SetAlpha(1, 1, 8);
    // CMYK has no platform depth here, so the pixels move out of the platform bitmap. The alpha
    // value goes with them.
    b.ConvertTo(ieCMYK);
    EXPECT_EQ(b.PixelFormat(), ieCMYK);
    EXPECT_NE(b.Location(), ieTBitmap);
    EXPECT_EQ(GetCMYK(b, 1, 1), (TCMYK{255, 127, 63, 200}));
    EXPECT_EQ(b.GetAlpha(1, 1), 8);

    // An ie16g target is held as ie8g there.
    TIEBitmap g;
    g.Relocate(ieTBitmap);
    g.Setup(2, 1, ie24RGB);
    g.SetRGB(1, 0, MakeRGB(255, 255, 255));
    // Asked for ie16g, a platform-held bitmap ends up as ie8g, and white still reads 255.
    g.ConvertTo(ie16g);
    EXPECT_EQ(g.Location(), ieTBitmap);
    EXPECT_EQ(g.PixelFormat(), ie8g);
    EXPECT_EQ(g.GetByte(1, 0), 255);

    // An empty platform bitmap only takes the depth.
    TIEBitmap empty;
    empty.Relocate(ieTBitmap);
    ASSERT_NE(empty.AsVclBitmap(), nullptr);
    // With no pixels there is nothing to convert; only the bit depth changes.
    empty.ConvertTo(ie1g);
    EXPECT_EQ(empty.AsVclBitmap()->BitCount(), 1);
}

TEST(ReadAsRGB, ColourSpacesAreConvertedBack) {
    TIEBitmap cmyk(1, 1, ieCMYK);
    cmyk.SetDword(0, 0, 0xC83F7FFFu); // bytes 255, 127, 63, k 200
    // 127 x 200 / 255 = 99.6 and 63 x 200 / 255 = 49.4 truncate to 99 and 49, the same as the
    // conversion table's cmyk-to-rgb case.
    EXPECT_EQ(cmyk.ReadAsRGB(0, 0), MakeRGB(200, 99, 49));
    TIEBitmap lab(2, 1, ieCIELab);
    lab.Row(0)[0] = 255; // L* 100, a = b = 0
    EXPECT_EQ(lab.ReadAsRGB(0, 0), MakeRGB(255, 255, 255));
    // Pixel 1 keeps its constructed zero bytes, and those read as black.
    EXPECT_EQ(lab.ReadAsRGB(1, 0), MakeRGB(0, 0, 0));
    // Lab bytes of a colour come back close to it.
    TIEBitmap rgb(1, 1, ie24RGB);
    rgb.SetRGB(0, 0, MakeRGB(200, 100, 50));
    rgb.ConvertTo(ieCIELab);
    const TRGB back = rgb.ReadAsRGB(0, 0);
    // Lab bytes lose precision, so the round trip is allowed to miss each channel by up to 4.
    EXPECT_NEAR(back.r, 200, 4);
    EXPECT_NEAR(back.g, 100, 4);
    EXPECT_NEAR(back.b, 50, 4);
}

TEST(CopyFromVclBitmap, ChannelPositionsOfPackedDepths) {
    struct Case {
        int bits;
        uint16_t word;
        TRGB expected;
    };
    // The init-statement keeps the counter in the loop, so SCOPED_TRACE can number the cases.
    for (int caseIndex = 0;
         const Case& c :
         {Case{15, 0x7C00, MakeRGB(248, 0, 0)}, Case{15, 0x03E0, MakeRGB(0, 248, 0)},
          Case{15, 0x001F, MakeRGB(0, 0, 248)}, Case{16, 0xF800, MakeRGB(248, 0, 0)},
          Case{16, 0x07E0, MakeRGB(0, 252, 0)}, Case{16, 0x001F, MakeRGB(0, 0, 248)},
          Case{16, 0xFFFF, MakeRGB(248, 252, 248)}}) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        TPlatformBitmap platform(2, 1, c.bits);
        // The word goes to byte offset 2, which is pixel 1. Pixel 0 stays zero and must read as
        // black.
        std::memcpy(platform.ScanLine(0) + 2, &c.word, 2);
        TIEBitmap b;
        b.CopyFromVclBitmap(platform);
        ASSERT_EQ(b.PixelFormat(), ie24RGB);
        // Channels are expected shifted up without filling their low bits: a 5-bit 31 gives 248,
        // and a 6-bit 63 gives 252.
        EXPECT_EQ(b.GetRGB(1, 0), c.expected) << c.bits << " " << c.word;
        EXPECT_EQ(b.GetRGB(0, 0), MakeRGB(0, 0, 0));
        // Each copy is expected with Opaque cleared.
        EXPECT_FALSE(b.Opaque);
    }
    // Four bits: the high nibble is the left pixel.
    TPlatformBitmap nibbles(3, 1, 4);
    nibbles.ScanLine(0)[0] = 0x9C; // VGA bright red, bright blue
    nibbles.ScanLine(0)[1] = 0xF0;
    TIEBitmap b;
    b.CopyFromVclBitmap(nibbles);
    // Four-bit sources become palette indices, one byte per pixel. The third pixel takes the high
    // nibble of the second byte.
    ASSERT_EQ(b.PixelFormat(), ie8p);
    EXPECT_EQ(b.GetByte(0, 0), 9);
    EXPECT_EQ(b.GetByte(1, 0), 12);
    EXPECT_EQ(b.GetByte(2, 0), 15);
    EXPECT_EQ(b.ReadAsRGB(1, 0), MakeRGB(0, 0, 255));

    // Into a platform-held bitmap, depths other than 1, 24 and 32 become 24 bits.
    TPlatformBitmap packed(2, 1, 16);
    std::memcpy(packed.ScanLine(0), "\xFF\xFF", 2);
    TIEBitmap held;
    held.Relocate(ieTBitmap);
    held.CopyFromVclBitmap(packed);
    // The source itself is left at 24 bits, so this path changes its argument and not only the
    // destination.
    EXPECT_EQ(packed.BitCount(), 24);
    EXPECT_EQ(held.PixelFormat(), ie24RGB);
    EXPECT_EQ(held.GetRGB(0, 0), MakeRGB(248, 252, 248));
}

// ConvertTo works inside the bitmap's own block where it can; converting into
// a separate bitmap must give the same pixels for every pair of formats, also
// where wider pixels still fit the padding of the old rows.
TEST(ConvertTo, InPlaceAgreesWithConvertingIntoAnotherBitmap) {
    // Seeded with a constant, so every run fills the same bytes.
    uint32_t seed = 1;
    // Every ordered pair from ie1g up, including same-format pairs. Widths 1, 3, 5 and 7 give rows
    // with different amounts of padding.
    for (int from = ie1g; from < kPixelFormatCount; ++from) {
        for (int to = ie1g; to < kPixelFormatCount; ++to) {
            for (int width : {1, 3, 5, 7}) {
                SCOPED_TRACE(::testing::Message()
                             << PixelFormatName(TIEPixelFormat(from)) << " -> "
                             << PixelFormatName(TIEPixelFormat(to)) << " width " << width);
                TIEBitmap source(width, 3, TIEPixelFormat(from));
                for (int y = 0; y < 3; ++y)
                    for (int64_t i = 0; i < source.PackedRowBytes(); ++i) {
                        // A linear congruential step. Its top byte is used, because the low bits
                        // of such a generator repeat after short periods.
                        seed = seed * 1664525u + 1013904223u;
                        source.Row(y)[i] = static_cast<uint8_t>(seed >> 24);
                    }
                // Random bytes read as floats may be NaN or huge. Row 1, inclusive at both ends,
                // gets ordinary values so that real conversions are compared too.
                if (from == ie32f) source.FillArea(0, 1, width - 1, 1, 0.25); // some real values
                TIEBitmap separate(width, 3, TIEPixelFormat(to));
                // Runs first, while source is still in its old format. After ConvertTo it could
                // not serve as the reference.
                separate.ConvertPixelsFrom(source);
                source.ConvertTo(TIEPixelFormat(to));
                ASSERT_EQ(source.PixelFormat(), to);
                // Only the packed bytes of each row are compared, so padding does not have to
                // match.
                const auto bytes = static_cast<size_t>(source.PackedRowBytes());
                for (int y = 0; y < 3; ++y)
                    ASSERT_EQ(std::memcmp(source.Row(y), separate.Row(y), bytes), 0) << "row " << y;
            }
        }
    }
}

// Pictures of a megabyte and more are converted inside their own block, both
// to shorter and to longer rows.
TEST(ConvertTo, LargePicturesConvertedInTheirOwnBlock) {
    // 1031 x 1021 = 1,052,651 bytes at one byte per pixel, just over the 1,048,576 of a megabyte.
    constexpr int kW = 1031, kH = 1021; // ie8g rows alone take more than a megabyte
    TIEBitmap b(kW, kH, ie24RGB);
    auto pattern = [](int x, int y) {
        return MakeRGB(static_cast<uint8_t>(x * 3 + y), static_cast<uint8_t>(x ^ y),
                       static_cast<uint8_t>(y * 5 - x));
    };
    for (int y = 0; y < kH; ++y) {
        // Writes whole rows at once. This relies on TRGB matching the three-byte layout of
        // ie24RGB.
        auto* row = reinterpret_cast<TRGB*>(b.Row(y));
        for (int x = 0; x < kW; ++x)
            row[x] = pattern(x, y);
    }
    b.SetAlpha(kW - 1, kH - 1, 6);
    // Reports only the first wrong pixel, so one broken conversion does not produce a million
    // failures.
    auto expectEverywhere = [&](auto&& expected) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (!expected(x, y)) {
                    ADD_FAILURE() << PixelFormatName(b.PixelFormat()) << " at " << x << "," << y;
                    return;
                }
    };
    // To longer rows and back to shorter rows. Each step must keep every pixel.
    b.ConvertTo(ie32RGB);
    expectEverywhere([&](int x, int y) {
        const TRGB c = pattern(x, y);
        return b.GetDword(x, y) == (0xFF000000u | c.r << 16 | c.g << 8 | c.b);
    });
    b.ConvertTo(ie24RGB);
    expectEverywhere([&](int x, int y) { return b.GetRGB(x, y) == pattern(x, y); });
    b.ConvertTo(ie8g);
    b.ConvertTo(ie16g); // widens through a copy of each row
    b.ConvertTo(ieRGB48);
    b.ConvertTo(ie8g);
    // Exact after the detour: ie16g widens by 257, ieRGB48 copies the word into all three
    // channels, and word weights summing to 1000 give the high byte back.
    expectEverywhere([&](int x, int y) { return b.GetByte(x, y) == GrayLevel(pattern(x, y)); });
    EXPECT_EQ(b.GetAlpha(kW - 1, kH - 1), 6);
    // Row 0 lies RowBytes x (kH - 1) bytes above the last row, so the rows still sit bottom-up in
    // one contiguous block after all the conversions.
    EXPECT_EQ(b.Row(0), b.Row(kH - 1) + static_cast<ptrdiff_t>(b.RowBytes()) * (kH - 1));
}

// Conversions through every storage kind keep pixels and the alpha plane.
class ConvertStorage : public ::testing::TestWithParam<test::StorageKind> {
protected:
    // Built from the test parameter when the fixture is built. Make then creates bitmaps in that
    // storage kind.
    test::StorageKindScope scope{GetParam()};
};

TEST_P(ConvertStorage, RoundTripsKeepPixelsAndAlpha) {
    constexpr int kW = 40, kH = 24;
    auto b = scope.Make(kW, kH, ie24RGB);
    ASSERT_FALSE(b->IsVoid());
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<TRGB*>(b->Row(y));
        for (int x = 0; x < kW; ++x)
            row[x] = MakeRGB(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 10),
                             static_cast<uint8_t>(x ^ y));
    }
    b->SetAlpha(39, 23, 4);
    b->ConvertTo(ie32RGB);
    ASSERT_EQ(b->PixelFormat(), ie32RGB);
    b->ConvertTo(ie24RGB);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(b->GetRGB(x, y),
                      MakeRGB(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 10),
                              static_cast<uint8_t>(x ^ y)))
                << x << "," << y;
    EXPECT_EQ(b->GetAlpha(39, 23), 4);
    b->ConvertTo(ie8g);
    // At x = 10 and y = 5 the colour is (60, 50, 10 ^ 5 = 15).
    EXPECT_EQ(b->GetByte(10, 5), GrayLevel(60, 50, 10 ^ 5));
    b->ConvertTo(ie1g);
    EXPECT_EQ(b->PixelFormat(), ie1g);
    // The alpha plane must survive even the change to one bit per pixel.
    EXPECT_EQ(b->GetAlpha(39, 23), 4);
}

// Each instance is named after its storage kind, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(AllStorage, ConvertStorage,
                         ::testing::Values(test::StorageKind::Memory, test::StorageKind::Fragments,
                                           test::StorageKind::TempFileMapped,
                                           test::StorageKind::TempFileRowBuffers,
                                           test::StorageKind::PlatformBitmap),
                         [](const auto& info) { return test::StorageKindName(info.param); });

} // namespace
} // namespace vellinor
