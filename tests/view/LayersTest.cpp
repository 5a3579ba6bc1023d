// The view's layers: defaults, appending, selecting, merging with its
// compositing rules, and painting.

#include "image/TIEBitmap.h"
#include "proc/VEduzoDeRivi.h"
#include "view/DOrevaDeVeri.h"
#include "view/TIELayer.h"

#include <gtest/gtest.h>

namespace vellinor {
namespace {

// Gray gives a colour with all three channels equal; the merge expectations below compare whole
// pixels against these shades.
TRGB Gray(uint8_t v) {
    return TRGB{v, v, v};
}

// A view whose layers are filled by the tests; the background is a colour
// that no layer uses.
class LayersTest : public ::testing::Test {
protected:
    // The view's background is set to a colour that no shape in these tests uses, so any pixel of
    // a merged bitmap that carries kBackground can only have come from an uncovered area.
    LayersTest() { view.Background = 0x00102030; }
    // Layer index filled with one colour, at an offset, w x h.
    void Shape(int index, int w, int h, TRGB color, int x = 0, int y = 0) {
        // Shape re-sets the layer's bitmap to w x h in 24-bit RGB, which also drops any alpha the
        // layer had. It then fills the bitmap with the colour, given to FillAll as its TColor
        // value cast to double, and places the layer at (x, y).
        TIELayer& layer = view.LayerAt(index);
        layer.LayerBitmap->Setup(w, h, ie24RGB);
        layer.LayerBitmap->FillAll(static_cast<double>(TRGB2TColor(color)));
        layer.OffsetX = x;
        layer.OffsetY = y;
    }
    // After MergeLayerPair the merged layer is the current one, as the tests check, so Merged
    // reads the merge result.
    TIEBitmap& Merged() { return view.CurrentBitmap(); }
    // kBackground is the colour the merge tests expect in pixels of the covering rectangle that no
    // layer reaches; those pixels also get alpha 0.
    const TRGB kBackground = MakeRGB(0x30, 0x20, 0x10);
    DOrevaDeVeri view;
};

TEST_F(LayersTest, FreshViewHasThePictureAsLayerZeroWithTheDefaults) {
    ASSERT_EQ(view.LayerCount(), 1);
    EXPECT_EQ(view.CurrentLayerIndex(), 0);
    TIELayer& layer = view.CurrentLayer();
    EXPECT_EQ(layer.LayerBitmap, &view.CurrentBitmap());
    EXPECT_TRUE(layer.OwnsBitmap);
    EXPECT_EQ(layer.OffsetX, 0);
    EXPECT_EQ(layer.OffsetY, 0);
    EXPECT_EQ(layer.DisplayWidth, 0);
    EXPECT_EQ(layer.DisplayHeight, 0);
    EXPECT_EQ(layer.Opacity, 255);
    EXPECT_TRUE(layer.Shown);
    EXPECT_TRUE(layer.FrameShown);
    EXPECT_TRUE(layer.Pickable);
    EXPECT_FALSE(layer.Pinned);
    EXPECT_FALSE(layer.ActsAsMask);
    EXPECT_EQ(layer.BlendMode, 0);
    // 720 reads back as 0 while 45 stays 45, so the angle is folded into a single turn.
    layer.SetRotation(720);
    EXPECT_EQ(layer.Rotation(), 0);
    layer.SetRotation(45);
    EXPECT_EQ(layer.Rotation(), 45);
}

TEST_F(LayersTest, AppendLayerGivesAnOpaqueBackgroundRectangleOfTheCurrentSize) {
    view.Background = clWhite;
    Shape(0, 30, 20, Gray(9));
    view.CurrentBitmap().AlphaPlane();
    // AppendLayer returns the new layer's index and makes it current. The new bitmap copies layer
    // 0's size (30 x 20) and is filled with the view's Background, white here.
    EXPECT_EQ(view.AppendLayer(), 1);
    ASSERT_EQ(view.LayerCount(), 2);
    EXPECT_EQ(view.CurrentLayerIndex(), 1);
    TIEBitmap& layer = view.CurrentBitmap();
    EXPECT_EQ(&layer, view.LayerAt(1).LayerBitmap);
    EXPECT_EQ(layer.Width(), 30);
    EXPECT_EQ(layer.Height(), 20);
    EXPECT_EQ(layer.PixelFormat(), ie24RGB);
    EXPECT_EQ(layer.Location(), ieTBitmap); // like the picture: GDI can draw on it
    EXPECT_NE(view.LegacyVclBitmap(), nullptr);
    EXPECT_FALSE(layer.HasAlphaPlane());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(layer.GetRGB(x, y), MakeRGB(255, 255, 255));
    // Appending leaves layer 0's pixels as Shape made them.
    EXPECT_EQ(view.LayerAt(0).LayerBitmap->GetRGB(5, 5), Gray(9));
    EXPECT_NE(view.LayerAt(0).LayerId, view.LayerAt(1).LayerId);
}

TEST_F(LayersTest, SelectLayerIgnoresBadIndexesAndPassesOverUnpickableLayers) {
    view.AppendLayer();
    view.AppendLayer();
    // Both 7 and -1 lie outside 0..2, so the selection stays on layer 2, the one appended last.
    view.SelectLayer(7);
    view.SelectLayer(-1);
    EXPECT_EQ(view.CurrentLayerIndex(), 2);
    view.LayerAt(1).Pickable = false;
    // Layer 0 is pickable and gets selected. Selecting layer 1 is then ignored because it is
    // unpickable, so the current index stays 0.
    view.SelectLayer(0);
    view.SelectLayer(1);
    EXPECT_EQ(view.CurrentLayerIndex(), 0);
    EXPECT_EQ(&view.CurrentBitmap(), view.LayerAt(0).LayerBitmap);
}

TEST_F(LayersTest, EqualLayersMergeWithTheLowerShowingThroughAlphaHoles) {
    Shape(0, 8, 6, Gray(10));
    view.AppendLayer();
    Shape(1, 8, 6, Gray(200));
    // Only row 2 of the upper layer gets holes: even columns stay opaque (255) and odd columns
    // become fully transparent (0).
    for (int x = 0; x < 8; ++x)
        view.CurrentBitmap().SetAlpha(x, 2, x % 2 ? 0 : 255);
    VEduzoDeRivi* proc = view.AttachedProc();
    view.MergeLayerPair(0, 1, true);

    ASSERT_EQ(view.LayerCount(), 1);
    EXPECT_EQ(view.CurrentLayerIndex(), 0);
    EXPECT_EQ(proc->IEBitmap(), &view.CurrentBitmap());
    ASSERT_EQ(Merged().Width(), 8);
    EXPECT_FALSE(Merged().HasAlphaPlane());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Merged().GetRGB(x, y), y == 2 && x % 2 ? Gray(10) : Gray(200));
}

TEST_F(LayersTest, OffsetLayersMergeIntoTheirCoveringRectangle) {
    Shape(0, 40, 40, Gray(1));
    view.AppendLayer();
    view.AppendLayer();
    view.AppendLayer();
    Shape(2, 10, 10, Gray(50), 5, 5);
    Shape(3, 10, 10, Gray(150), 15, 25);
    view.LayerAt(2).Pinned = true;
    // The lower layer is pinned at opacity 200. After the merge, Pinned survives but Opacity is
    // 255, because the 200 has been moved into the merged pixels' alpha (first probe).
    view.LayerAt(2).Opacity = 200;
    view.MergeLayerPair(2, 3, true);

    ASSERT_EQ(view.LayerCount(), 3);
    EXPECT_EQ(view.CurrentLayerIndex(), 2);
    TIELayer& merged = view.CurrentLayer();
    EXPECT_EQ(merged.OffsetX, 5);
    EXPECT_EQ(merged.OffsetY, 5);
    EXPECT_TRUE(merged.Pinned);
    EXPECT_EQ(merged.Opacity, 255);
    ASSERT_EQ(Merged().Width(), 20);
    ASSERT_EQ(Merged().Height(), 30);
    ASSERT_TRUE(Merged().HasAlphaPlane());
    struct Probe {
        int x, y;
        TRGB color;
        int alpha;
    } probes[] = {
        {0, 0, Gray(50), 200},    // lower only, its opacity
        {15, 25, Gray(150), 255}, // upper only
        {15, 0, kBackground, 0},  // top-right corner: nobody
        {0, 25, kBackground, 0},  // bottom-left corner: nobody
        {9, 15, kBackground, 0},  // lower's columns, below it
    };
    // Probe coordinates are relative to the merged bitmap, whose (0, 0) is view (5, 5). For
    // example, (9, 15) is view (14, 20): the last column of the lower layer, five rows below it.
    for (int caseIndex = 0; const Probe& p : probes) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        EXPECT_EQ(Merged().GetRGB(p.x, p.y), p.color) << p.x << "," << p.y;
        EXPECT_EQ(Merged().GetAlpha(p.x, p.y), p.alpha) << p.x << "," << p.y;
    }
}

TEST_F(LayersTest, MergingIntoLayerZeroKeepsTheOrigin) {
    Shape(0, 10, 5, Gray(20), 10, 0);
    view.AppendLayer();
    Shape(1, 10, 5, Gray(220), 20, 3);
    // Merging into layer 0 stretches the covering rectangle back to the origin. Layer 0 spans x
    // 10..19 and y 0..4, and layer 1 spans x 20..29 and y 3..7, so the result is 30 x 8 from (0,
    // 0) with OffsetX 0.
    view.MergeLayerPair(0, 1, true);
    EXPECT_EQ(view.CurrentLayer().OffsetX, 0);
    ASSERT_EQ(Merged().Width(), 30);
    ASSERT_EQ(Merged().Height(), 8);
    EXPECT_EQ(Merged().GetRGB(0, 0), kBackground);
    // Column 9 lies left of layer 0, and (15, 6) lies below layer 0 and left of layer 1. Both are
    // uncovered, so their alpha is 0.
    EXPECT_EQ(Merged().GetAlpha(9, 0), 0);
    EXPECT_EQ(Merged().GetRGB(10, 0), Gray(20));
    EXPECT_EQ(Merged().GetRGB(25, 4), Gray(220));
    EXPECT_EQ(Merged().GetAlpha(15, 6), 0);
}

TEST_F(LayersTest, PartialAlphaBlendsByTheFormulaRoundedToNearest) {
    // Columns: cU over cL with the upper opacity 128; then both half transparent.
    Shape(0, 3, 2, Gray(0));
    for (int x = 0; x < 3; ++x) {
        // The lower layer has colours 0, 255 and 100 in its columns. Row 1 also has alpha 128,
        // while row 0 stays opaque.
        const uint8_t lower[] = {0, 255, 100};
        view.CurrentBitmap().SetRGB(x, 0, Gray(lower[x]));
        view.CurrentBitmap().SetRGB(x, 1, Gray(lower[x]));
        view.CurrentBitmap().SetAlpha(x, 1, 128);
    }
    view.AppendLayer();
    Shape(1, 3, 2, Gray(0));
    for (int x = 0; x < 3; ++x) {
        const uint8_t upper[] = {255, 0, 200};
        view.CurrentBitmap().SetRGB(x, 0, Gray(upper[x]));
        view.CurrentBitmap().SetRGB(x, 1, Gray(upper[x]));
    }
    // The upper bitmap has no alpha plane, so its coverage in both rows is only this opacity:
    // 128/255 = 0.50196.
    view.LayerAt(1).Opacity = 128;
    view.MergeLayerPair(0, 1, true);
    // Row 0 over an opaque lower layer: 128, 127, round(150.196) = 150.
    EXPECT_EQ(Merged().GetRGB(0, 0), Gray(128));
    EXPECT_EQ(Merged().GetRGB(1, 0), Gray(127));
    EXPECT_EQ(Merged().GetRGB(2, 0), Gray(150));
    EXPECT_EQ(Merged().GetAlpha(2, 0), 255);
    // Row 1, both 128: A = 0.7519..., alpha 192; colour 255 x 0.502 / 0.752 = 170.
    EXPECT_EQ(Merged().GetAlpha(0, 1), 192);
    EXPECT_EQ(Merged().GetRGB(0, 1), Gray(170));
    // In column 1 only the lower layer has colour: 255 x 0.502 x (1 - 0.502) = 63.75, divided by A
    // = 0.752 gives 84.8, rounded to 85.
    EXPECT_EQ(Merged().GetRGB(1, 1), Gray(85));
}

TEST_F(LayersTest, MergingOneOverZeroKeepsLayerOne) {
    Shape(0, 4, 4, Gray(5));
    view.AppendLayer();
    Shape(1, 4, 4, Gray(250));
    view.LayerAt(1).Opacity = 0;
    // With false as the last argument, the merge into layer 0 leaves layer 1 in place (two layers
    // remain) with its own pixels. Because layer 1 has opacity 0, layer 0 stays Gray(5).
    view.MergeLayerPair(1, 0, false);
    ASSERT_EQ(view.LayerCount(), 2);
    EXPECT_EQ(view.CurrentLayerIndex(), 0);
    EXPECT_EQ(Merged().GetRGB(1, 1), Gray(5));
    EXPECT_EQ(view.LayerAt(1).LayerBitmap->GetRGB(1, 1), Gray(250));
}

TEST_F(LayersTest, MaskLayerLimitsTheUpperLayerAndGoesWithIt) {
    Shape(0, 6, 2, Gray(0));
    view.AppendLayer();
    Shape(1, 6, 2, Gray(240));
    view.AppendLayer();
    TIELayer& mask = view.LayerAt(2);
    // The mask is 4 x 2 grey, narrower than the 6-pixel layers. Its columns 0 and 1 are 0 and
    // columns 2 and 3 are 255.
    mask.LayerBitmap->Setup(4, 2, ie8g);
    for (int x = 0; x < 4; ++x) {
        mask.LayerBitmap->SetByte(x, 0, x < 2 ? 0 : 255);
        mask.LayerBitmap->SetByte(x, 1, x < 2 ? 0 : 255);
    }
    mask.ActsAsMask = true;
    view.MergeLayerPair(0, 1, true);
    // The mask layer above the merged pair goes with it, leaving a single layer.
    ASSERT_EQ(view.LayerCount(), 1);
    // The upper Gray(240) shows only where the mask is 255 (columns 2 and 3). Columns 0 and 1
    // (mask 0) and columns 4 and 5 (beyond the mask's width) keep the lower Gray(0).
    const TRGB expected[] = {Gray(0), Gray(0), Gray(240), Gray(240), Gray(0), Gray(0)};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Merged().GetRGB(x, 1), expected[x]) << x;
}

TEST_F(LayersTest, LayerShownAtAnotherSizeIsResampledFirst) {
    Shape(0, 6, 6, Gray(0));
    view.AppendLayer();
    Shape(1, 2, 2, Gray(90), 1, 1);
    view.LayerAt(1).DisplayWidth = 4;
    view.LayerAt(1).DisplayHeight = 4;
    // rfNone is set so that the 2 x 2 layer, shown at 4 x 4, is resampled without blending. Every
    // pixel it covers, view (1..4, 1..4), is then exactly Gray(90).
    view.ZoomFilter = rfNone;
    view.MergeLayerPair(0, 1, true);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
            EXPECT_EQ(Merged().GetRGB(x, y), inside ? Gray(90) : Gray(0)) << x << "," << y;
        }
}

TEST_F(LayersTest, BlackAndWhiteLayersMergeAsBlackAndWhite) {
    TIEBitmap& picture = view.CurrentBitmap();
    picture.Setup(8, 1, ie1g);
    for (int x = 0; x < 8; ++x)
        picture.SetBit(x, 0, x >= 4);
    view.AppendLayer();
    Shape(1, 8, 1, Gray(77));
    for (int x = 0; x < 8; ++x)
        view.CurrentBitmap().SetAlpha(x, 0, x % 2 ? 0 : 255);
    view.MergeLayerPair(0, 1, true);
    ASSERT_EQ(Merged().PixelFormat(), ie24RGB);
    // Even columns take the opaque Gray(77). Odd columns show the 1-bit picture expanded to 24
    // bits: black (0) left of column 4 and white (255) from it onward.
    const TRGB expected[] = {Gray(77), Gray(0),   Gray(77), Gray(0),
                             Gray(77), Gray(255), Gray(77), Gray(255)};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Merged().GetRGB(x, 0), expected[x]) << x;
}

TEST_F(LayersTest, ViewPaintsTheLayersBottomToTop) {
    Shape(0, 10, 10, Gray(30));
    view.AppendLayer();
    Shape(1, 4, 4, Gray(230), 5, 5);
    // Only the upper layer's top-left pixel, view (5, 5), is made transparent; the rest of the 4 x
    // 4 layer stays opaque.
    view.CurrentBitmap().SetAlpha(0, 0, 0);
    view.SelectLayer(0);
    // Update paints into BackBuffer at the client size, drawing layer 0 first and layer 1 over it.
    view.SetClientSize(10, 10);
    view.Update();
    TIEBitmap& screen = view.BackBuffer();
    ASSERT_EQ(screen.Width(), 10);
    EXPECT_EQ(screen.GetRGB(2, 2), Gray(30));
    EXPECT_EQ(screen.GetRGB(5, 5), Gray(30)); // transparent corner of layer 1
    EXPECT_EQ(screen.GetRGB(6, 6), Gray(230));
    view.LayerAt(1).Shown = false;
    // Once layer 1 is hidden, a fresh Update repaints (6, 6) with layer 0 alone.
    view.Update();
    EXPECT_EQ(screen.GetRGB(6, 6), Gray(30));
}

} // namespace
} // namespace vellinor
