// The mark's size and place for pictures of any size, with a text block
// whose width is ten line heights.

#include "view/MarkGeometry.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

// Input measures a text block as ten line heights wide and one line high, so a 32-pixel line gives
// a 320 x 32 block. It defaults to the margin placement and object mode.
TMarkGeometryInput Input(int width, int height, bool inMargin = true, bool objects = true) {
    TMarkGeometryInput in;
    in.PictureWidth = width;
    in.PictureHeight = height;
    in.InMargin = inMargin;
    in.ObjectMode = objects;
    in.MeasureText = [](int h) { return TTextBlockSize{10 * h, h}; };
    return in;
}

TEST(MarkGeometryTest, AThousandByEightHundredGetsTheClassicGeometryInBothRules) {
    const struct {
        bool inMargin, objects;
        int left, top, height;
    } cases[] = {
        {true, true, 80, 740, 32},   // objects, in the margin
        {false, true, 110, 110, 60}, // objects, top left
        {true, false, 70, 740, 32},  // direct, in the margin
        {false, false, 100, 80, 32}, // direct, top left
    };
    for (const auto& c : cases) {
        // Each case runs under both size rules; on a 1000 x 800 picture both must give the same
        // box and line height.
        for (const TMarkSizeRule rule : {TMarkSizeRule::Relative, TMarkSizeRule::FixedPixels}) {
            SCOPED_TRACE(::testing::Message() << "margin " << c.inMargin << " objects " << c.objects
                                              << " rule " << int(rule));
            TMarkGeometryInput in = Input(1000, 800, c.inMargin, c.objects);
            in.Design.SizeRule = rule;
            const TMarkGeometry g = ComputeMarkGeometry(in);
            EXPECT_EQ(g.TextBox.Left, c.left);
            EXPECT_EQ(g.TextBox.Top, c.top);
            EXPECT_EQ(g.LineHeight, c.height);
        }
    }
}

TEST(MarkGeometryTest, RelativeSizesFollowTheShorterSideAndFixedOnesDoNot) {
    // With the default relative rule, the 4 % behind a 160-pixel line on 6000 x 4000 is taken of
    // the shorter side, 4000.
    TMarkGeometryInput in = Input(6000, 4000);
    TMarkGeometry g = ComputeMarkGeometry(in);
    EXPECT_EQ(g.LineHeight, 160); // 4 %
    EXPECT_EQ(g.TextBox.Left, 400);
    EXPECT_EQ(g.TextBox.Bottom, 4000 - 140);
    in.Design.SizePercent = 5;
    EXPECT_EQ(ComputeMarkGeometry(in).LineHeight, 200);
    // The fixed rule gives the same 32-pixel line, left 80 and top 4000 - 60 whatever the
    // picture's size, and follows SizePixels when that changes.
    in.Design.SizeRule = TMarkSizeRule::FixedPixels;
    g = ComputeMarkGeometry(in);
    EXPECT_EQ(g.LineHeight, 32);
    EXPECT_EQ(g.TextBox.Left, 80);
    EXPECT_EQ(g.TextBox.Top, 4000 - 60);
    in.Design.SizePixels = 50;
    EXPECT_EQ(ComputeMarkGeometry(in).LineHeight, 50);
}

TEST(MarkGeometryTest, AMarkTooWideShrinksBetweenTheMargins) {
    TMarkGeometryInput in = Input(300, 225);
    // A 45-pixel line measures 450 pixels wide, more than the 300-pixel picture. The line must
    // therefore shrink below 45 so that the block stays between the side margins and inside the
    // height.
    in.Design.SizePercent = 20; // 45 pixels high, 450 wide
    const TMarkGeometry g = ComputeMarkGeometry(in);
    EXPECT_LE(g.Block.Right, 300 - g.MarginX);
    EXPECT_GE(g.Block.Left, g.MarginX);
    EXPECT_LT(g.LineHeight, 45);
    EXPECT_GE(g.Block.Top, 0);
    EXPECT_LE(g.Block.Bottom, 225);
}

// Small pictures keep a legible line: never below the design's minimum
// (9 pixels), and a mark that then does not fit says so, as does one of
// fixed pixels that runs off the picture.
TEST(MarkGeometryTest, SmallPicturesKeepALegibleLineAndSayWhenItDoesNotFit) {
    const struct {
        const char* Name;
        int Width, Height;
        TMarkSizeRule Rule;
        int Pixels;
        int Line;
        bool Fits;
    } cases[] = {
        {"default on 120 x 80", 120, 80, TMarkSizeRule::Relative, 0, 9, true},
        {"default on 60 x 40", 60, 40, TMarkSizeRule::Relative, 0, 9, false},
        {"default on 1000 x 800", 1000, 800, TMarkSizeRule::Relative, 0, 32, true},
        {"40 px on 120 x 80", 120, 80, TMarkSizeRule::FixedPixels, 40, 40, false},
        {"40 px on 1000 x 800", 1000, 800, TMarkSizeRule::FixedPixels, 40, 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMarkGeometryInput in = Input(c.Width, c.Height);
        // These cases measure the block at eight line heights wide. The 9-pixel minimum then needs
        // 72 pixels, which fits 120 but not 60. A fixed 40-pixel line needs 320 pixels, which does
        // not fit 120.
        in.MeasureText = [](int h) { return TTextBlockSize{8 * h, h}; };
        in.Design.SizeRule = c.Rule;
        in.Design.SizePixels = c.Pixels;
        const TMarkGeometry g = ComputeMarkGeometry(in);
        EXPECT_EQ(g.LineHeight, c.Line);
        EXPECT_EQ(g.Fits, c.Fits);
    }
}

TEST(MarkGeometryTest, WithTheFrameTheMarkSitsInTheBandWhenItFits) {
    TMarkGeometryInput in = Input(1000, 800);
    // A frame border of 80 makes the framed height 800 + 160 = 960. The 32-pixel line's text top
    // at 900 then lies below row 880, where the picture ends.
    in.FrameBorder = 80;
    TMarkGeometry g = ComputeMarkGeometry(in);
    EXPECT_EQ(g.TextBox.Top, 960 - 60); // in the bottom band
    EXPECT_GT(g.TextBox.Top, 880);
    in = Input(6000, 4000);
    in.FrameBorder = 80;
    // At 6000 x 4000 the 160-pixel line is taller than the 80-pixel band. The mark therefore moves
    // up to end at or above 4080, the framed picture's bottom edge.
    g = ComputeMarkGeometry(in);
    // 160 high does not fit the band: above it, inside the picture.
    EXPECT_LE(g.TextBox.Bottom, 4160 - 80);
    EXPECT_GT(g.TextBox.Top, 80);
}

TEST(MarkGeometryTest, TheLogoSitsOnTheOuterSideAndTheBlockKeepsItsPlace) {
    for (const TMarkAnchor anchor : {TMarkAnchor::BottomLeft, TMarkAnchor::TopRight}) {
        SCOPED_TRACE(std::string(MarkAnchorName(anchor)));
        TMarkGeometryInput in = Input(1000, 800);
        // A logo aspect of 2 means the logo is twice as wide as high: 10 % of the 800-pixel side
        // gives 80 high and so 160 wide.
        in.LogoAspect = 2;
        in.Design.Anchor = anchor;
        const TMarkGeometry g = ComputeMarkGeometry(in);
        EXPECT_EQ(g.LogoBox.Height(), 80); // 10 %
        EXPECT_EQ(g.LogoBox.Width(), 160);
        // The logo sits on the block's outer side, next to the picture edge the anchor points to,
        // with the text on the inner side.
        if (anchor == TMarkAnchor::TopRight) {
            EXPECT_EQ(g.LogoBox.Right, g.Block.Right);
            EXPECT_LT(g.TextBox.Right, g.LogoBox.Left);
            EXPECT_EQ(g.Block.Right, 1000 - 80);
        } else {
            EXPECT_EQ(g.LogoBox.Left, g.Block.Left);
            EXPECT_GT(g.TextBox.Left, g.LogoBox.Right);
            EXPECT_EQ(g.Block.Bottom, 800 - 28);
        }
        // Without text the text box is empty and the block shrinks to the logo box alone.
        in.HasText = false;
        const TMarkGeometry alone = ComputeMarkGeometry(in);
        EXPECT_TRUE(alone.TextBox.IsEmpty());
        EXPECT_EQ(alone.Block, alone.LogoBox);
    }
}

TEST(MarkGeometryTest, ATurnedBlockTakesItsTurnedBox) {
    EXPECT_EQ(TurnedBlock({100, 20}, 90).Width, 20);
    EXPECT_EQ(TurnedBlock({100, 20}, 90).Height, 100);
    EXPECT_EQ(TurnedBlock({100, 20}, 0).Width, 100);
    // Turning by 90 swaps width and height. A 100 x 0 block turned by 45 needs 100 x cos 45 =
    // 70.7, rounded to 71, in each direction.
    const TTextBlockSize diagonal = TurnedBlock({100, 0}, 45);
    EXPECT_EQ(diagonal.Width, 71);
    EXPECT_EQ(diagonal.Height, 71);
}

} // namespace
} // namespace vellinor
