// ConvertToPalette (the save dialog's preview of palette formats) and Resample.

#include "image/TIEBitmap.h"
#include "proc/ProcTestSupport.h"
#include "proc/VEduzoDeRivi.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <vector>

namespace vellinor {
namespace {

// Many colours: ramps crossed with a pattern.
void FillColorful(TIEBitmap& b, int width, int height) {
    // Dividing by width - 1 and height - 1 runs red and green from 0 to 255 across the picture, so
    // both sides must be at least 2.
    b.Setup(width, height, ie24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetRGB(x, y,
                     MakeRGB(static_cast<uint8_t>(x * 255 / (width - 1)),
                             static_cast<uint8_t>(y * 255 / (height - 1)),
                             static_cast<uint8_t>((x * 7 + y * 13) % 256)));
}

// std::set needs an ordered key; a tuple compares field by field.
std::tuple<uint8_t, uint8_t, uint8_t> Key(TRGB c) {
    return {c.r, c.g, c.b};
}

TEST(ConvertToPalette, EveryPixelTakesAPaletteColourAndStaysTrueColour) {
    VEduzoDeRivi proc;
    proc.AutoUndo = true;
    FillColorful(*proc.IEBitmap(), 64, 48);
    // The seed 1, 2, 3 fails the multiple-of-8 check below, so passing that check shows
    // ConvertToPalette overwrote every entry.
    std::vector<TRGB> palette(16, MakeRGB(1, 2, 3));
    std::vector<int> reports;
    proc.OnProgress = [&](VEduzoDeRivi&, int per) { reports.push_back(per); };
    proc.ConvertToPalette(16, palette);

    TIEBitmap& b = *proc.IEBitmap();
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> allowed, used;
    for (int caseIndex = 0; TRGB c : palette) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        allowed.insert(Key(c));
        EXPECT_EQ(c.r % 8 + c.g % 8 + c.b % 8, 0); // the box splitter's colours
    }
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            used.insert(Key(b.GetRGB(x, y)));
    // std::includes needs both ranges sorted, which std::set gives. It confirms every drawn colour
    // is a palette entry.
    EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), used.begin(), used.end()));
    EXPECT_GT(used.size(), 8u);
    ASSERT_EQ(proc.UndoList().Count(), 1);
    EXPECT_EQ(proc.UndoList().At(0).Caption, "ConvertToPalette");
    // Per row trunc(100 / 48.5 x rows), then the finish report.
    ASSERT_EQ(reports.size(), 49u);
    // Row 1 gives 100 / 48.5 = 2.06, truncated to 2. Row 48 gives 98.97, hence 98, and the finish
    // report adds 100.
    EXPECT_EQ(reports[0], 2);
    EXPECT_EQ(reports[47], 98);
    EXPECT_EQ(reports[48], 100);
}

TEST(ConvertToPalette, FewColoursStayExactlyAsTheyWere) {
    VEduzoDeRivi proc;
    TIEBitmap& b = *proc.IEBitmap();
    b.Setup(20, 10, ie24RGB);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            b.SetRGB(x, y, MakeRGB(static_cast<uint8_t>(x * 10), 5, static_cast<uint8_t>(y)));
    TIEBitmap before;
    before.CopyFrom(b);
    // The picture holds 200 distinct colours (20 reds by 10 blues), fewer than 256, so each pixel
    // keeps its exact value.
    proc.ConvertToPalette(256);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(b.GetRGB(x, y), before.GetRGB(x, y));
}

TEST(ConvertToPalette, OneOrTwoColoursGiveBlackAndWhite) {
    for (int colors : {1, 2}) {
        SCOPED_TRACE(::testing::PrintToString(colors));
        VEduzoDeRivi proc;
        TIEBitmap& b = *proc.IEBitmap();
        b.Setup(8, 2, ie24RGB);
        for (int x = 0; x < 8; ++x) {
            b.SetRGB(x, 0, x < 4 ? MakeRGB(10, 10, 10) : MakeRGB(250, 250, 250));
            b.SetRGB(x, 1, x < 4 ? MakeRGB(10, 10, 10) : MakeRGB(250, 250, 250));
        }
        std::vector<TRGB> palette(2, MakeRGB(1, 2, 3));
        // For 1 or 2 colours the picture becomes 1-bit and the palette is rewritten as black then
        // white. Dark pixels get bit 0 and light ones bit 1.
        proc.ConvertToPalette(colors, palette);
        ASSERT_EQ(b.PixelFormat(), ie1g) << colors;
        EXPECT_FALSE(b.GetBit(0, 0));
        EXPECT_TRUE(b.GetBit(7, 1));
        EXPECT_EQ(palette[0], MakeRGB(0, 0, 0));
        EXPECT_EQ(palette[1], MakeRGB(255, 255, 255));
    }
}

TEST(ConvertToPalette, NothingHappensForNoColoursOrAFormatLeftAlone) {
    VEduzoDeRivi proc;
    proc.AutoUndo = true;
    FillColorful(*proc.IEBitmap(), 8, 8);
    // Zero colours returns before any undo entry is recorded.
    proc.ConvertToPalette(0);
    EXPECT_EQ(proc.UndoList().Count(), 0);

    TIEBitmap& b = *proc.IEBitmap();
    b.ConvertTo(ie8g);
    proc.AutoConvertFormat = false;
    // With AutoConvertFormat off, an 8-bit grey picture is left alone and nothing is recorded.
    // Turned on, the picture becomes 24-bit and the undo entry keeps the grey original.
    proc.ConvertToPalette(4);
    EXPECT_EQ(b.PixelFormat(), ie8g);
    EXPECT_EQ(proc.UndoList().Count(), 0);

    proc.AutoConvertFormat = true;
    proc.ConvertToPalette(4);
    EXPECT_EQ(b.PixelFormat(), ie24RGB);
    EXPECT_EQ(proc.UndoList().At(0).Image->PixelFormat(), ie8g); // saved before converting
}

TEST(Resample, ScalesThePictureAndItsAlphaPlane) {
    VEduzoDeRivi proc;
    TIEBitmap& b = *proc.IEBitmap();
    test::FillWithPositions(b, 4, 3);
    b.SetAlpha(1, 2, 40);
    // rfNone doubles by replication: new (3, 5) comes from old (1, 2), so that pixel's alpha 40
    // covers new columns 2 to 3 and rows 4 to 5, while (4, 4) stays 255.
    proc.Resample(8, 6, rfNone);
    ASSERT_EQ(b.Width(), 8);
    ASSERT_EQ(b.Height(), 6);
    EXPECT_EQ(b.GetRGB(3, 5), test::Position(1, 2));
    EXPECT_EQ(b.GetRGB(7, 0), test::Position(3, 0));
    ASSERT_TRUE(b.HasAlphaPlane());
    EXPECT_EQ(b.GetAlpha(2, 4), 40);
    EXPECT_EQ(b.GetAlpha(3, 5), 40);
    EXPECT_EQ(b.GetAlpha(4, 4), 255);
}

} // namespace
} // namespace vellinor
