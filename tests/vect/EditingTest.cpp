// Editing objects with synthetic mouse and key events on the toolkit-free
// view: picking, selection, dragging and resizing, the rubber band, grips,
// in-place text editing and the drawing and measuring modes.

#include "VectTestSupport.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "vect/TIEVectEditBox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellinor {
namespace {

// This differs from the other test's ground; both the band-inversion check and the grip-blend
// check compute their expected colours from it.
const TRGB kGround = MakeRGB(60, 90, 120);

// The edit box a toolkit would show: it keeps the text and an undo copy of
// the text it was shown with, as a line edit does.
class FakeEditBox : public TIEVectEditBox {
public:
    // Content and Original both take the shown text, so Undo goes back to the text as it was when
    // the editor opened. Shows counts openings, so a test can check that a locked object never
    // opened the box again.
    void Show(const TRect& rect, const TFont& font, TColor background,
              const std::string& text) override {
        Rect = rect;
        Font = font;
        Background = background;
        Content = Original = text;
        Shown = true;
        ++Shows;
    }
    // The view calls this while typing into a fitted text, and the Enter test checks that the
    // box's right edge follows the object's.
    void SetBounds(const TRect& rect) override { Rect = rect; }
    void Hide() override { Shown = false; }
    bool Visible() const override { return Shown; }
    std::string Text() const override { return Content; }
    void Undo() override {
        Content = Original;
        ++Undos;
    }
    // Typing one character: the text changes and the layer hears of it.
    void Type(REzoreZuDidu& view, const std::string& more) {
        // The text is appended before the view is told, because TextEditChanged reads Text(); in
        // the other order the view would see the old text.
        Content += more;
        view.TextEditChanged();
    }

    TRect Rect{};
    TFont Font;
    TColor Background = 0;
    std::string Content, Original;
    bool Shown = false;
    int Shows = 0, Undos = 0;
};

// The fixture uses a 400 x 300 picture with a client area of the same size at 100 % zoom.
// PickDistance is 32 screen pixels, and the view starts in select mode. Each change notification
// adds one to `changes`.
class EditingTest : public ::testing::Test {
protected:
    EditingTest() {
        view.CurrentBitmap().Setup(400, 300, ie24RGB);
        test::FillImage(view.CurrentBitmap(), kGround);
        view.SetClientSize(400, 300);
        view.SetZoom(100);
        view.SetEditBox(&box);
        view.PickDistance = 32;
        view.SetShapeInteract(oiSelect);
        view.OnVectorialChanged = [this](REzoreZuDidu&) { ++changes; };
    }
    // A box object (inclusive corners), hollow unless filled.
    int AddBox(int left, int top, int right, int bottom, bool filled = false) {
        // Handle -1 is the template: its kind and corners are set, and AddShape then returns the
        // new object's handle.
        view.SetShapeKind(-1, vkBox);
        TVectShape& t = view.Shape(-1);
        t.Left = left;
        t.Top = top;
        t.Right = right;
        t.Bottom = bottom;
        // A hollow box is picked by its outline and a filled one inside it too, so the choice
        // changes which object a point picks.
        t.FillStyle = filled ? bsSolid : bsClear;
        t.Shadow->Enabled = 0;
        return view.AddShape();
    }
    // The corners are the two ends in order and are not sorted. The straightening test checks that
    // Left stays 100, so the end the user grabs keeps its identity.
    int AddLine(int x1, int y1, int x2, int y2) {
        view.SetShapeKind(-1, vkLine);
        TVectShape& t = view.Shape(-1);
        t.Left = x1;
        t.Top = y1;
        t.Right = x2;
        t.Bottom = y2;
        t.Shadow->Enabled = 0;
        return view.AddShape();
    }
    // Screen point of a bitmap point.
    TIEMouseEvent At(int bx, int by, TShiftState shift = 0) {
        TIEMouseEvent e;
        e.X = view.XBmp2Scr(bx);
        e.Y = view.YBmp2Scr(by);
        e.Shift = shift;
        return e;
    }
    // Offsets are in screen pixels: at 200 % a move of 10 is 5 bitmap pixels.
    static TIEMouseEvent Moved(TIEMouseEvent e, int dx, int dy) {
        e.X += dx;
        e.Y += dy;
        return e;
    }
    void Click(const TIEMouseEvent& e) {
        view.MouseDown(e);
        view.MouseUp(e);
    }
    // Press at `from`, move in `steps` equal steps by (dx, dy), release.
    void Drag(const TIEMouseEvent& from, int dx, int dy, int steps = 1) {
        view.MouseDown(from);
        for (int i = 1; i <= steps; ++i)
            view.MouseMove(Moved(from, dx * i / steps, dy * i / steps));
        view.MouseUp(Moved(from, dx, dy));
    }
    // Goes to the view's own key handling, where F2 opens the editor on the selection.
    void Key(int code, TShiftState shift = 0) {
        TIEKeyEvent e;
        e.Key = code;
        e.Shift = shift;
        view.KeyDown(e);
    }
    // Goes to the edit box's key hook; the returned event tells whether the view took the key.
    TIEKeyEvent EditKey(int code) {
        TIEKeyEvent e;
        e.Key = code;
        view.TextEditKeyDown(e);
        return e;
    }
    // Keeps selection order: a shift-click re-adds an object at the end, e.g. {a, c, b}.
    std::vector<int> Selection() {
        std::vector<int> s;
        for (int i = 0; i < view.SelectedCount(); ++i)
            s.push_back(view.SelectedShape(i));
        return s;
    }

    REzoreZuDidu view;
    FakeEditBox box;
    int changes = 0;
};

// The box's right edge is at bitmap x 160. At 100 %, 40 screen pixels away misses (more than 32)
// and 20 hits. At 200 %, 40 screen pixels is only 20 bitmap pixels, and it still misses, so the
// distance is taken on screen.
TEST_F(EditingTest, AClickSelectsOnlyWithinThePickDistanceInScreenPixels) {
    struct Case {
        double zoom;
        int screenAway; // from the right edge of the filled box
        bool selects;
    } cases[] = {{100, 40, false}, {100, 20, true}, {200, 40, false}, {200, 20, true}};
    const int hobj = AddBox(100, 100, 160, 130, true);
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        view.SetZoom(c.zoom);
        view.SetViewXY(0, 0);
        // The object is selected first: a click that misses empties the selection and one that
        // hits keeps it, so the count shows the pick.
        view.SelectShape(hobj);
        TIEMouseEvent e = At(160, 115);
        e.X += c.screenAway;
        Click(e);
        EXPECT_EQ(view.SelectedCount(), c.selects ? 1 : 0) << c.zoom << " " << c.screenAway;
        // PickShape takes bitmap coordinates, so the click's screen x is converted back.
        EXPECT_EQ(view.PickShape(view.XScr2Bmp(e.X), 115, true), c.selects ? hobj : kNoShape);
        view.DeselectAll();
    }
}

TEST_F(EditingTest, PickingMeasuresEachKindItsOwnWay) {
    view.PickDistance = -1;
    const int text = test::AddText(view, 20, 20, 300, 60, "i", clBlack);
    const int hollow = AddBox(20, 150, 120, 250);
    const int line = AddLine(200, 150, 380, 150);
    // Inside the text box where no glyph is painted.
    EXPECT_EQ(view.PickShape(290, 55, true), text);
    Click(At(290, 55));
    EXPECT_EQ(Selection(), std::vector<int>{text});
    // A hollow box counts by its outline: its middle is 50 from it, the line
    // 139; just below the line the line is nearer than the box's edge.
    EXPECT_EQ(view.PickShape(70, 200, true), hollow);
    // From (185, 200) the box's right edge is 65 away and the line's end at (200, 150) about 52,
    // so the line wins.
    EXPECT_EQ(view.PickShape(185, 200, true), line);
    EXPECT_EQ(view.PickShape(300, 153, true), line);
    // Objects that cannot be selected are skipped when asked.
    view.Shape(line).Flags &= ~vfSelectable;
    // With the line skipped, (300, 153) is 93 below the text's box and 180 from the hollow box's
    // right edge, so the text is picked.
    EXPECT_EQ(view.PickShape(300, 153, true), text);
    EXPECT_EQ(view.PickShape(300, 153, false), line);
}

// At 200 % the five moves of (2i, i) screen pixels end at (10, 5), that is, (5, 2.5) bitmap
// pixels. The half pixel is dropped, so Top goes from 40 to 42. The callback's deltas add up to
// the same 5 and 2.
TEST_F(EditingTest, DraggingTheBodyAtTwoHundredPercentMovesByTheTruncatedOffset) {
    const int hobj = test::AddText(view, 50, 40, 150, 70, "Copyright", clWhite);
    view.SetZoom(200);
    view.SetViewXY(0, 0);
    view.SelectShape(hobj);
    int stepsX = 0, stepsY = 0;
    view.OnObjectMoveResize = [&](REzoreZuDidu&, int h, int grip, int dx, int dy) {
        EXPECT_EQ(h, hobj);
        EXPECT_EQ(grip, 3);
        stepsX += dx;
        stepsY += dy;
    };
    changes = 0;
    view.MouseDown(At(100, 55));
    // Grip 3 is the body of the object, as the locked-resize case below also shows.
    EXPECT_EQ(view.ActiveGrip(), 3);
    for (int i = 1; i <= 5; ++i)
        view.MouseMove(Moved(At(100, 55), 2 * i, i));
    // The change event fires at the first move, not at every step; the release fires it a second
    // time.
    EXPECT_EQ(changes, 1); // once for the whole drag
    view.MouseUp(Moved(At(100, 55), 10, 5));
    EXPECT_EQ(changes, 2);
    const TVectShape& s = view.Shape(hobj);
    EXPECT_EQ(s.Left, 55);
    EXPECT_EQ(s.Top, 42);
    EXPECT_EQ(s.Right, 155);
    EXPECT_EQ(s.Bottom, 72);
    EXPECT_EQ(stepsX, 5);
    EXPECT_EQ(stepsY, 2);
    EXPECT_EQ(view.ActiveGrip(), 0);
}

TEST_F(EditingTest, TheTopLeftGripDraggedPastTheOtherCornerIsPutInOrderOnRelease) {
    const int hobj = AddBox(100, 100, 150, 140, true);
    view.SelectShape(hobj);
    const TIEMouseEvent grip = At(100, 100);
    view.MouseDown(grip);
    ASSERT_EQ(view.ActiveGrip(), 1);
    // While dragging, the corners are left unsorted, so Left 180 passes Right 150.
    view.MouseMove(Moved(grip, 80, 60));
    EXPECT_EQ(view.Shape(hobj).Left, 180);
    EXPECT_EQ(view.Shape(hobj).Top, 160);
    EXPECT_GT(view.Shape(hobj).Left, view.Shape(hobj).Right);
    // On release the corners are swapped into order: the old right and bottom become left and top.
    view.MouseUp(Moved(grip, 80, 60));
    const TVectShape& s = view.Shape(hobj);
    EXPECT_EQ(s.Left, 150);
    EXPECT_EQ(s.Top, 140);
    EXPECT_EQ(s.Right, 180);
    EXPECT_EQ(s.Bottom, 160);
}

TEST_F(EditingTest, EdgeGripsMoveOneSideAndLockedObjectsOnlyHearTheDrag) {
    const int hobj = AddBox(100, 100, 200, 150, true);
    view.SelectShape(hobj);
    auto box = [&] {
        const TVectShape& s = view.Shape(hobj);
        return Rect(s.Left, s.Top, s.Right, s.Bottom);
    };
    // (200, 125) is the middle of the right edge. Only Right moves; the vertical part of the drag
    // is ignored.
    Drag(At(200, 125), 30, 40); // grip 7: the right edge
    EXPECT_EQ(box(), Rect(100, 100, 230, 150));
    // After the first drag, x 165 is the middle of the 100..230 bottom edge; only Bottom moves, by
    // the drag's 20.
    Drag(At(165, 150), 30, 20); // grip 9: the bottom edge
    EXPECT_EQ(box(), Rect(100, 100, 230, 170));
    // Without Resizable any grip is the body.
    view.Shape(hobj).Flags &= ~vfResizable;
    view.MouseDown(At(100, 100));
    EXPECT_EQ(view.ActiveGrip(), 3);
    view.MouseMove(Moved(At(100, 100), 10, 10));
    view.MouseUp(Moved(At(100, 100), 10, 10));
    EXPECT_EQ(box(), Rect(110, 110, 240, 180));
    // Without Movable the object stays, the event still comes.
    view.Shape(hobj).Flags &= ~vfMovable;
    int heard = 0;
    // The box stays where it is, yet one move step still brings exactly one event.
    view.OnObjectMoveResize = [&](REzoreZuDidu&, int, int, int, int) { ++heard; };
    Drag(At(170, 140), 20, 0);
    EXPECT_EQ(box(), Rect(110, 110, 240, 180));
    EXPECT_EQ(heard, 1);
}

TEST_F(EditingTest, AltOnACornerKeepsTheSavedAspect) {
    const int hobj = AddBox(100, 100, 200, 150, true);
    view.SelectShape(hobj);
    // Bottom-right corner, 100 x 50 saved: Bottom = Round(Top + width / 2).
    Drag(At(200, 150, ssAlt), 41, -20);
    EXPECT_EQ(view.Shape(hobj).Right, 241);
    EXPECT_EQ(view.Shape(hobj).Bottom, 170); // 100 + 141 / 2 = 170.5, halves to even
    // KeepAspect on the record does the same for the top-left corner.
    view.Shape(hobj).KeepAspect = 1;
    Drag(At(100, 100), 41, 0);
    EXPECT_EQ(view.Shape(hobj).Left, 141);
    EXPECT_EQ(view.Shape(hobj).Top, 120); // Round(170 - 100 * 70 / 141)
}

TEST_F(EditingTest, CtrlStraightensADraggedLineEnd) {
    struct Case {
        int dx, dy;
        TPoint end;
    } cases[] = {{40, 100, {100, 200}}, {100, 20, {200, 100}}, {60, 50, {160, 160}}};
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        // Each case starts with an empty view, so grip 2 is the second end of a new line.
        view.RemoveAllShapes();
        const int hobj = AddLine(100, 100, 110, 100);
        view.SelectShape(hobj);
        view.MouseDown(At(110, 100, ssCtrl));
        ASSERT_EQ(view.ActiveGrip(), 2);
        view.MouseMove(Moved(At(110, 100, ssCtrl), c.dx - 10, c.dy));
        view.MouseUp(Moved(At(110, 100, ssCtrl), c.dx - 10, c.dy));
        EXPECT_EQ(view.Shape(hobj).Right, c.end.X) << c.dx << "," << c.dy;
        EXPECT_EQ(view.Shape(hobj).Bottom, c.end.Y) << c.dx << "," << c.dy;
        EXPECT_EQ(view.Shape(hobj).Left, 100); // a line keeps its direction
    }
}

TEST_F(EditingTest, ShiftClickDeselectsOnlyThatObjectAndAPlainClickKeepsOnlyIt) {
    const int a = AddBox(20, 20, 80, 80, true);
    const int b = AddBox(200, 20, 260, 80, true);
    const int c = AddBox(20, 200, 80, 260, true);
    view.SelectShape(a);
    view.SelectShape(b);
    view.SelectShape(c);
    std::vector<int> deselected;
    view.OnUserDeselectObject = [&](REzoreZuDidu&, int h) { deselected.push_back(h); };
    // A shift-click on a selected object removes only it, and the view reports it through
    // OnUserDeselectObject.
    Click(At(230, 50, ssShift));
    EXPECT_EQ(Selection(), (std::vector<int>{a, c}));
    EXPECT_EQ(deselected, std::vector<int>{b});
    Click(At(230, 50, ssShift)); // Shift adds back
    EXPECT_EQ(Selection(), (std::vector<int>{a, c, b}));
    deselected.clear();
    // The plain click on a selected object keeps the selection until release; then the others go,
    // in selection order.
    Click(At(50, 50)); // decided on release: only a stays
    EXPECT_EQ(Selection(), std::vector<int>{a});
    EXPECT_EQ(deselected, (std::vector<int>{c, b}));
}

TEST_F(EditingTest, TheRubberBandSelectsWhatLiesWhollyInside) {
    const int a = AddBox(40, 40, 80, 80, true);
    const int b = AddBox(100, 40, 160, 80, true);
    const int c = AddBox(150, 150, 300, 290, true);
    view.SelectShape(c);
    // (5, 5) is out of reach of every object, so pressing there clears c and starts a band.
    view.MouseDown(At(5, 5)); // nothing within reach: the selection empties
    view.MouseMove(At(170, 100));
    EXPECT_TRUE(view.RubberBandShown());
    // The band (5, 5)-(170, 100) holds a and b whole; c crosses it and is left out. The selection
    // updates while moving.
    EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
    // The band is drawn inverted over the background.
    const TRect band = view.RubberBand();
    const TRGB edge = view.BackBuffer().GetRGB(band.Left, (band.Top + band.Bottom) / 2);
    // Inverted means each channel becomes 255 minus the ground's.
    EXPECT_EQ(edge, MakeRGB(255 - kGround.r, 255 - kGround.g, 255 - kGround.b));
    view.MouseMove(At(90, 100)); // shrinking drops b
    EXPECT_EQ(Selection(), std::vector<int>{a});
    view.MouseUp(At(90, 100));
    EXPECT_FALSE(view.RubberBandShown());
    // With Shift the band adds to the selection.
    view.MouseDown(At(140, 140, ssShift));
    // The band (140, 140)-(310, 295) holds c whole, and with Shift it is added to a instead of
    // replacing it.
    view.MouseMove(At(310, 295, ssShift));
    view.MouseUp(At(310, 295, ssShift));
    EXPECT_EQ(Selection(), (std::vector<int>{a, c}));
}

TEST_F(EditingTest, GripsAreDrawnTranslucentAndTheCursorFollowsThem) {
    const int hobj = AddBox(100, 100, 200, 160);
    view.SelectShape(hobj);
    view.Update();
    auto blend = [](uint8_t over, uint8_t under) {
        // The grip is 180/255 brush over 75/255 ground; the weights add up to 255, and +127 rounds
        // to nearest.
        return static_cast<uint8_t>((over * 180 + under * 75 + 127) / 255);
    };
    // The centre of grip 4 (top-right) is brush colour 0xBAFFFF over the ground.
    const TRGB centre = view.BackBuffer().GetRGB(view.XBmp2Scr(200), view.YBmp2Scr(100) - 3);
    EXPECT_EQ(centre,
              MakeRGB(blend(0xFF, kGround.r), blend(0xFF, kGround.g), blend(0xBA, kGround.b)));
    struct Case {
        int bx, by, cursor;
    } cases[] = {{100, 100, crIEMove2}, {200, 160, crIEMove2}, {200, 100, crIEMove1},
                 {100, 130, crIEMoveX}, {150, 160, crIEMoveY}, {130, 102, crIEMove},
                 {150, 130, crIEHand}};
    view.SetViewCursor(crIEHand);
    for (int caseIndex = 0; const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(caseIndex++));
        view.MouseMove(At(c.bx, c.by));
        EXPECT_EQ(view.ShownCursor(), c.cursor) << c.bx << "," << c.by;
    }
}

TEST_F(EditingTest, EnterKeepsTheTypedTextAndFitsTheBox) {
    const int hobj = test::AddText(view, 50, 50, 300, 80, "Old", TColor(0x0000FFFF), -20);
    view.Shape(hobj).FitToText = 1;
    view.SelectShape(hobj);
    Key(113); // F2
    ASSERT_EQ(view.EditingShape(), hobj);
    ASSERT_TRUE(box.Shown);
    // At 100 % the editor's rectangle equals the object's bitmap rectangle.
    EXPECT_EQ(box.Rect, Rect(50, 50, 300, 80));
    EXPECT_EQ(box.Font.Height, -20);
    EXPECT_EQ(box.Font.Color, TColor(0x0000FFFF));
    EXPECT_EQ(box.Content, "Old");
    box.Type(view, " line");
    const int whileTyping = view.Shape(hobj).Right;
    // FitToText shrinks the object to its text while typing, and the box follows its right edge.
    EXPECT_LT(whileTyping, 300);
    EXPECT_EQ(box.Rect.Right, whileTyping);
    box.Type(view, " grows");
    EXPECT_GT(view.Shape(hobj).Right, whileTyping);
    // Reset so that only the commit on Enter is counted.
    changes = 0;
    EXPECT_TRUE(EditKey(13).Handled);
    EXPECT_EQ(view.EditingShape(), -1);
    EXPECT_FALSE(box.Shown);
    EXPECT_EQ(view.Shape(hobj).Text, "Old line grows");
    EXPECT_EQ(changes, 1);
    // Ended, the box fits the text alone (no room for the caret).
    TPlatformBitmap scratch(1, 1, 24);
    TLogFontA lf = *view.Shape(hobj).Font;
    scratch.Canvas().SelectFont(CreateFontIndirectA(lf));
    // After Enter the width is exactly the text's measured width, drawn with the object's font on
    // a scratch canvas; while typing the box keeps extra room for the caret.
    EXPECT_EQ(view.Shape(hobj).Right, 50 + scratch.Canvas().TextWidth("Old line grows"));
}

TEST_F(EditingTest, EscapeUndoesTheTypingThenEnds) {
    const int hobj = test::AddText(view, 50, 50, 300, 80, "Kept", clWhite);
    view.SetZoom(200);
    view.SetViewXY(0, 0);
    view.SelectShape(hobj);
    Key(113);
    ASSERT_EQ(view.EditingShape(), hobj);
    // No font height: the box's screen height is used.
    EXPECT_EQ(box.Font.Height, view.YBmp2Scr(80) - view.YBmp2Scr(50));
    box.Type(view, " typed");
    // Escape calls the box's Undo once, keeps the original text and ends editing.
    EXPECT_TRUE(EditKey(27).Handled);
    EXPECT_EQ(box.Undos, 1);
    EXPECT_EQ(view.Shape(hobj).Text, "Kept");
    EXPECT_EQ(view.EditingShape(), -1);
    // Tab is swallowed; the arrows stay with the box.
    Key(113);
    EXPECT_TRUE(EditKey(9).Handled);
    // Left arrow is not handled, so the box moves its caret itself.
    EXPECT_FALSE(EditKey(37).Handled);
    EXPECT_EQ(view.EditingShape(), hobj);
    // A mouse down elsewhere ends the editing with the box's text.
    box.Content = "Clicked away";
    // (190, 140) lies below the text's 50..80 rows, so the click ends editing and keeps whatever
    // the box holds.
    Click(At(190, 140));
    EXPECT_EQ(view.EditingShape(), -1);
    EXPECT_EQ(view.Shape(hobj).Text, "Clicked away");
}

TEST_F(EditingTest, ADoubleClickInsideATextOpensItsEditorUnlessItIsLocked) {
    const int other = AddBox(300, 200, 350, 250, true);
    const int text = test::AddText(view, 50, 50, 200, 80, "Text", clWhite);
    view.SelectShape(other);
    int dbl = -1;
    view.OnObjectDblClick = [&](REzoreZuDidu&, int h) { dbl = h; };
    // The first click selects the text and drops the other box; the double flag on the next press
    // opens the editor.
    Click(At(190, 70));
    view.MouseDown(At(190, 70, ssDouble));
    view.MouseUp(At(190, 70));
    EXPECT_EQ(dbl, text);
    EXPECT_EQ(Selection(), std::vector<int>{text});
    EXPECT_EQ(view.EditingShape(), text);
    Key(27);
    EXPECT_EQ(view.EditingShape(), -1);
    view.Shape(text).Editable = 0;
    view.MouseDown(At(190, 70, ssDouble));
    view.MouseUp(At(190, 70));
    EXPECT_EQ(view.EditingShape(), -1);
    // The locked double click never showed the box, so it was opened only once.
    EXPECT_EQ(box.Shows, 1);
    // Removing the object ends editing too.
    view.Shape(text).Editable = 1;
    Key(113);
    ASSERT_EQ(view.EditingShape(), text);
    // Removing the object being edited hides the box and clears the editing handle.
    view.RemoveShape(text);
    EXPECT_FALSE(box.Shown);
    EXPECT_EQ(view.EditingShape(), -1);
}

TEST_F(EditingTest, DrawingModesCreateObjectsByDragOrClick) {
    // The template's 30 x 20 size is what a click without a drag creates.
    view.SetShapeInteract(oiDrawBox);
    TVectShape& t = view.Shape(-1);
    t.Left = 0;
    t.Top = 0;
    t.Right = 30;
    t.Bottom = 20;
    std::vector<int> created;
    view.OnNewObject = [&](REzoreZuDidu&, int h) { created.push_back(h); };
    // Dragging from (200, 150) up and left in two steps gives corners sorted to (100, 100, 200,
    // 150), and the new object is selected.
    Drag(At(200, 150), -100, -50, 2);
    ASSERT_EQ(created.size(), 1u);
    const TVectShape& dragged = view.Shape(created[0]);
    EXPECT_EQ(dragged.Kind, vkBox);
    EXPECT_EQ(Rect(dragged.Left, dragged.Top, dragged.Right, dragged.Bottom),
              Rect(100, 100, 200, 150));
    EXPECT_EQ(Selection(), std::vector<int>{created[0]});
    Click(At(10, 10));
    ASSERT_EQ(created.size(), 2u);
    const TVectShape& clicked = view.Shape(created[1]);
    // A plain click creates an object with the template's size at the click: 10 + 30 and 10 + 20.
    EXPECT_EQ(Rect(clicked.Left, clicked.Top, clicked.Right, clicked.Bottom), Rect(10, 10, 40, 30));
    view.SetShapeInteract(oiSelect);
    // oiNoClickCreate turns click creation off; the click at (300, 10) makes nothing.
    view.SetShapeInteract(oiDrawBox | oiNoClickCreate);
    Click(At(300, 10));
    EXPECT_EQ(created.size(), 2u);
    // A text object opens its editor at once.
    view.SetShapeInteract(oiSelect);
    view.SetShapeInteract(oiDrawText);
    Drag(At(20, 200), 150, 40);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(view.Shape(created[2]).Kind, vkText);
    EXPECT_EQ(view.EditingShape(), created[2]);
}

TEST_F(EditingTest, PolylinesAndAnglesAreMadePointByPoint) {
    std::vector<int> created;
    view.OnNewObject = [&](REzoreZuDidu&, int h) { created.push_back(h); };
    // Each click adds a point. The object exists at once (count 1), but OnNewObject waits for the
    // ending double click.
    view.SetShapeInteract(oiDrawPolyline);
    Click(At(10, 20));
    Click(At(50, 80));
    Click(At(90, 30));
    EXPECT_TRUE(created.empty());
    ASSERT_EQ(view.ShapeCount(), 1);
    view.MouseDown(At(90, 30, ssDouble)); // ends it
    view.MouseUp(At(90, 30));
    ASSERT_EQ(created.size(), 1u);
    const TVectShape& line = view.Shape(created[0]);
    EXPECT_EQ(line.Kind, vkPolyline);
    EXPECT_EQ(line.PolyPoints, (std::vector<TPoint>{{10, 20}, {50, 80}, {90, 30}}));
    EXPECT_EQ(Rect(line.Left, line.Top, line.Right, line.Bottom), Rect(10, 20, 90, 80));
    EXPECT_EQ(Selection(), std::vector<int>{created[0]});
    // It is picked by its segments.
    view.PickDistance = 3;
    // (30, 50) lies exactly on the first segment, (10, 20) to (50, 80). (50, 30) is inside the
    // bounding box but far from both segments, so only the segments count.
    EXPECT_EQ(view.PickShape(30, 50, true), created[0]);
    EXPECT_EQ(view.PickShape(50, 30, true), kNoShape);
    view.SetShapeInteract(oiSelect);
    // An angle needs three points; the third click ends it without a double click.
    view.SetShapeInteract(oiDrawAngle);
    Click(At(200, 100));
    Click(At(250, 100));
    EXPECT_EQ(created.size(), 1u);
    Click(At(250, 150)); // the third point ends it
    ASSERT_EQ(created.size(), 2u);
    const TVectShape& angle = view.Shape(created[1]);
    EXPECT_EQ(angle.Kind, vkAngle);
    EXPECT_EQ(angle.AnglePoints[0], (TPoint{200, 100}));
    EXPECT_EQ(angle.AnglePoints[2], (TPoint{250, 150}));
}

TEST_F(EditingTest, MeasuringShowsTheValueWithItsUnit) {
    view.SetShapeInteract(oiMeasureLength);
    std::string hint;
    double ended = -1;
    view.OnMeasureHint = [&](REzoreZuDidu&, const std::string& text, double) { hint = text; };
    view.OnDragLenEnd = [&](REzoreZuDidu&, double length) { ended = length; };
    Drag(At(10, 10), 30, 40);
    // A drag of 30 x 40 is 50 pixels long, shown with two decimals and its unit.
    EXPECT_EQ(hint, "50.00 pixels");
    EXPECT_DOUBLE_EQ(ended, 50);
    view.MUnit = ieuINCHES;
    view.DpiX = 100;
    view.SetShapeInteract(oiMeasureArea);
    Click(At(0, 0));
    Click(At(100, 0));
    view.MouseMove(At(100, 50));
    // The two clicks plus the pointer at (100, 50) make a triangle of 2500 square pixels. At 100
    // dpi a square inch is 10000 square pixels, so the area is 0.25.
    EXPECT_EQ(view.MeasureText(), "0.25 inches\u00B2");
}

} // namespace
} // namespace vellinor
