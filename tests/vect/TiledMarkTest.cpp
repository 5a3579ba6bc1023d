// The tiled mark as one object: its tiles on screen at the view's zoom and
// nowhere outside the picture, and a merge that changes nothing at opacity 0.

#include "vect/TiledMark.h"

#include "VectTestSupport.h"
#include "platform/PlatformBitmap.h"
#include "vect/CopyrightStamp.h"
#include "vect/REzoreZuDidu.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellinor {
namespace {

namespace fs = std::filesystem;

// A coloured, non-white ground makes any pixel of a tile differ from it.
const TRGB kGround = MakeRGB(40, 80, 120);

class TiledMarkTest : public ::testing::Test {
protected:
    // The constructor writes a one-byte file with a per-process name so that FilePath names an
    // existing file; the destructor removes it. Tiling is on, and the 1200 x 900 picture is filled
    // with the ground.
    TiledMarkTest() {
        file = fs::temp_directory_path() / ("vellinor-tiles-" + std::to_string(getpid()) + ".png");
        std::ofstream(file) << "x";
        settings.FilePath = file.string();
        settings.Mark.Tile = true;
        view.CurrentBitmap().Setup(1200, 900, ie24RGB);
        test::FillImage(view.CurrentBitmap(), kGround);
    }
    ~TiledMarkTest() override { fs::remove(file); }

    fs::path file;
    TStampSettings settings;
    TStampFeedback quiet;
    REzoreZuDidu view;
};

// Fitting 1200 x 900 into 800 x 800 gives zoom 2/3, so the picture covers 800 x 600 with bands
// above and below. Every changed screen pixel must lie in rows YBmp2Scr(0) up to YBmp2Scr(900).
TEST_F(TiledMarkTest, TheScreenShowsTilesOverThePictureOnly) {
    view.SetClientSize(800, 800); // the picture fitted: 800 x 600, bands above and below
    view.FitAfterLoad();
    ASSERT_TRUE(StampCopyright(view, settings, quiet));
    ASSERT_EQ(view.Shape(view.ShapeAt(0)).Kind, vkCustom);
    TPlatformBitmap* screen = view.BackBuffer().AsVclBitmap();
    ASSERT_NE(screen, nullptr);
    TIEBitmap before;
    before.CopyFrom(*screen);
    // The back buffer is snapshotted before this pass, so any pixel that differs afterwards was
    // drawn by the tiled mark.
    view.RenderShapes(false, -1, view.ObjAntialias(), *screen);
    const int top = view.YBmp2Scr(0), bottom = view.YBmp2Scr(900);
    int inside = 0, outside = 0;
    for (int y = 0; y < screen->Height(); ++y)
        for (int x = 0; x < screen->Width(); ++x) {
            const bool changed = !(screen->GetPixelRGB(x, y) == before.GetRGB(x, y));
            (y >= top && y < bottom ? inside : outside) += changed ? 1 : 0;
        }
    EXPECT_GT(inside, 5000);
    EXPECT_EQ(outside, 0);
}

TEST_F(TiledMarkTest, AtOpacityZeroTheMergeChangesNothing) {
    // The mark is stamped fully transparent. After merging, the shape list must be empty and the
    // ground untouched.
    settings.Mark.Opacity = 0;
    ASSERT_TRUE(StampCopyright(view, settings, quiet));
    MergeCopyright(view, true);
    EXPECT_EQ(view.ShapeCount(), 0);
    EXPECT_TRUE(test::ChangedBounds(view.CurrentBitmap(), kGround).IsEmpty());
}

TEST_F(TiledMarkTest, TheGridCoversTheEdges) {
    // Each step is one of the first two arguments plus 50: 300 + 50 = 350 across and 40 + 50 = 90
    // down.
    const TTileGrid g = CoverWithTiles(300, 40, 6, 50);
    EXPECT_EQ(g.StepX, 350);
    EXPECT_EQ(g.StepY, 90);
    EXPECT_LT(g.OriginX, 0); // row 0 starts before the left edge
    EXPECT_LE(g.OriginY + 6, 50);
}

} // namespace
} // namespace vellinor
