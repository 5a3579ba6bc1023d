// The object layer's snapshots and the edit history built on them, and the
// screen refreshes that reuse the picture as last rendered: object changes
// redraw over it, picture changes and paint holds repaint it once.

#include "VectTestSupport.h"
#include "vect/REzoreZuDidu.h"
#include "vect/EditHistory.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellinor {
namespace {

using test::AddText;
using test::FillImage;

const TRGB kWhite = MakeRGB(255, 255, 255);
const TRGB kGreen = MakeRGB(0, 160, 0);
constexpr TColor kRed = 0x0000FF;

std::vector<uint8_t> BackBufferBytes(REzoreZuDidu& view) {
    TIEBitmap& b = view.BackBuffer();
    std::vector<uint8_t> bytes;
    for (int y = 0; y < b.Height(); ++y)
        bytes.insert(bytes.end(), b.Row(y), b.Row(y) + 3 * b.Width());
    return bytes;
}

class ObjectLayerHistoryTest : public ::testing::Test {
protected:
    ObjectLayerHistoryTest() {
        view.CurrentBitmap().Setup(300, 200, ie24RGB);
        FillImage(view.CurrentBitmap(), kWhite);
        view.SetClientSize(300, 200);
        view.Update();
    }
    // A picture object showing a 20 x 10 green logo.
    int AddLogo(int left, int top) {
        TIEBitmap logo;
        logo.Setup(20, 10, ie24RGB);
        FillImage(logo, kGreen);
        view.SetShapeKind(-1, vkPicture);
        view.SetShapeBitmap(-1, logo);
        const int hobj = view.AddShape();
        view.SetShapeLeft(hobj, left);
        view.SetShapeTop(hobj, top);
        view.SetShapeWidth(hobj, 20);
        view.SetShapeHeight(hobj, 10);
        return hobj;
    }
    REzoreZuDidu view;
};

TEST_F(ObjectLayerHistoryTest, ASnapshotPutsBackObjectsHandlesPicturesAndSelection) {
    const int text = AddText(view, 10, 10, 150, 40, "Snap", kRed);
    const int logo = AddLogo(200, 100);
    view.SelectShape(logo);
    const TShapeLayerSnapshot before = view.SnapshotShapes();

    view.SetShapeText(text, "Changed");
    view.SetShapeLeft(logo, 5);
    view.RemoveShape(text);
    AddText(view, 0, 0, 50, 20, "New", kRed);

    view.RestoreShapes(before);
    ASSERT_EQ(view.ShapeCount(), 2);
    EXPECT_EQ(view.ShapeAt(0), text);
    EXPECT_EQ(view.ShapeAt(1), logo);
    EXPECT_EQ(*view.Shape(text).Text, "Snap");
    EXPECT_EQ(view.Shape(logo).Left, 200);
    ASSERT_NE(view.ShapeBitmap(logo), nullptr);
    EXPECT_EQ(view.ShapeBitmap(logo)->GetRGB(3, 3), kGreen);
    EXPECT_EQ(view.SelectedCount(), 1);
    EXPECT_EQ(view.SelectedShape(0), logo);

    // The restored objects draw as the originals did.
    TIEBitmap merged;
    merged.CopyFrom(view.CurrentBitmap());
    view.DrawShapesInto(merged, true, -1);
    EXPECT_EQ(merged.GetRGB(205, 105), kGreen);
}

TEST_F(ObjectLayerHistoryTest, HistoryUndoesAndRedoesPixelsAndObjectsTogether) {
    TEditHistory history(view, 3);
    const int text = AddText(view, 10, 10, 150, 40, "Mark", kRed);
    const TRGB original = view.CurrentBitmap().GetRGB(50, 25);

    history.Record("merge", true);
    view.MergeShapes(true); // burnt in, then gone from the layer
    view.RemoveAllShapes();
    ASSERT_NE(view.CurrentBitmap().GetRGB(50, 25), original);
    const TRGB merged = view.CurrentBitmap().GetRGB(50, 25);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(view.ShapeCount(), 1);
    EXPECT_EQ(*view.Shape(text).Text, "Mark");
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            changed += view.CurrentBitmap().GetRGB(x, y) == kWhite ? 0 : 1;
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(view.CurrentBitmap().GetRGB(50, 25), original);
    EXPECT_FALSE(history.CanUndo());

    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(view.ShapeCount(), 0);
    EXPECT_EQ(view.CurrentBitmap().GetRGB(50, 25), merged);
    EXPECT_FALSE(history.Redo());

    // The limit drops the oldest steps; a step that did not happen is forgotten.
    for (int i = 0; i < 5; ++i)
        history.Record("step " + std::to_string(i), false);
    EXPECT_EQ(history.UndoCount(), 3);
    EXPECT_EQ(history.UndoCaption(), "step 4");
    history.ForgetLast();
    EXPECT_EQ(history.UndoCaption(), "step 3");
}

TEST_F(ObjectLayerHistoryTest, TheHandsEditsAreAnnouncedBeforeTheyChangeAnything) {
    const int text = AddText(view, 10, 10, 150, 40, "Drag", kRed);
    view.SetShapeInteract(oiSelect);
    std::vector<int> leftsWhenAnnounced;
    view.OnBeforeShapesEdit = [&](REzoreZuDidu& v) {
        leftsWhenAnnounced.push_back(v.Shape(text).Left);
    };
    TIEMouseEvent press;
    press.Button = mbLeft;
    press.X = view.XBmp2Scr(40);
    press.Y = view.YBmp2Scr(20);
    view.MouseDown(press);
    for (int step = 1; step <= 3; ++step) {
        TIEMouseEvent move = press;
        move.X += 10 * step;
        view.MouseMove(move);
    }
    view.MouseUp(press);
    ASSERT_EQ(leftsWhenAnnounced.size(), 1u); // once per drag, before the first step
    EXPECT_EQ(leftsWhenAnnounced[0], 10);
    EXPECT_NE(view.Shape(text).Left, 10);
}

TEST_F(ObjectLayerHistoryTest, ObjectChangesRedrawOverThePictureAsLastRendered) {
    const int text = AddText(view, 10, 10, 150, 40, "Over", kRed);
    view.Update();
    // Pixels changed without a refresh stay unseen by object refreshes...
    FillImage(view.CurrentBitmap(), kGreen);
    view.SetShapeLeft(text, 60);
    EXPECT_EQ(view.BackBuffer().GetRGB(5, 190), kWhite);
    // ... and the object itself moved on screen.
    const std::vector<uint8_t> moved = BackBufferBytes(view);
    // A full refresh shows the new pixels under the moved object.
    view.Update();
    EXPECT_EQ(view.BackBuffer().GetRGB(5, 190), kGreen);
    FillImage(view.CurrentBitmap(), kWhite);
    view.Update();
    EXPECT_EQ(BackBufferBytes(view), moved);
    // A zoom change is a picture change: object refreshes repaint it all.
    view.SetAutoFit(false);
    view.SetZoom(50);
    FillImage(view.CurrentBitmap(), kGreen);
    view.SetZoom(200);
    view.SetShapeLeft(text, 10);
    EXPECT_EQ(view.BackBuffer().GetRGB(5, 190), kGreen);
}

TEST_F(ObjectLayerHistoryTest, APaintHoldPaintsOnceAtItsEnd) {
    {
        const DOrevaDeVeri::TPaintHold hold(view);
        FillImage(view.CurrentBitmap(), kGreen);
        view.Update();
        view.ImageChange();
        EXPECT_EQ(view.BackBuffer().GetRGB(150, 100), kWhite); // not yet
    }
    EXPECT_EQ(view.BackBuffer().GetRGB(150, 100), kGreen);
    { const DOrevaDeVeri::TPaintHold idle(view); }
    EXPECT_EQ(view.BackBuffer().GetRGB(150, 100), kGreen);
}

} // namespace
} // namespace vellinor
