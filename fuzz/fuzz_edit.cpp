// Editing objects with the mouse and keys under input the user controls:
// objects anywhere (corners from the bytes), any zoom and scroll position,
// and a stream of presses, moves, releases, double clicks, keys, typing in
// the edit box and mode changes must never fault.

#include "fuzz/FuzzReader.h"
#include "fuzz/VectFuzzing.h"
#include "image/TIEBitmap.h"
#include "vect/REzoreZuDidu.h"
#include "vect/TIEVectEditBox.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vellinor;
using vellinor::fuzzing::AddObject;

namespace {

// An edit box that keeps its text only in memory. Show records the text as both current and
// original and marks the box shown. Type appends to the current text, Undo returns it to the text
// of the last Show, and Visible reports whether Show came after the last Hide.
class TScratchEditBox : public TIEVectEditBox {
public:
    void Show(const TRect&, const TFont&, TColor, const std::string& text) override {
        fText = fOriginal = text;
        fShown = true;
    }
    void SetBounds(const TRect&) override {}
    void Hide() override { fShown = false; }
    bool Visible() const override { return fShown; }
    std::string Text() const override { return fText; }
    void Undo() override { fText = fOriginal; }
    void Type(const std::string& more) { fText += more; }

private:
    // fOriginal changes only in Show, so Undo restores the text handed in at that Show even after
    // several Type calls.
    std::string fText, fOriginal;
    bool fShown = false;
};

// oiSelect appears twice, so a mode byte picks plain selection 2 times in 14. The last entry
// combines selection with the oiNoClickCreate flag.
constexpr int kModes[] = {oiSelect,           oiSelect,
                          oiDrawLine,         oiDrawBox,
                          oiDrawEllipse,      oiDrawText,
                          oiDrawPicture,      oiDrawRuler,
                          oiMeasureArea,      oiMeasureLength,
                          oiDrawLabelledLine, oiDrawPolyline,
                          oiDrawAngle,        oiSelect | oiNoClickCreate};
// Seven key codes; each key event takes one of them by a byte modulo the table size.
constexpr int kKeys[] = {27, 113, 13, 9, 37, 46, 65};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzReader in(data, size);
    REzoreZuDidu view;
    TScratchEditBox box;
    view.SetEditBox(&box);
    // Each side is 1 plus a byte modulo 64, so it lies in 1 to 64 and is never zero.
    view.CurrentBitmap().Setup(1 + in.Byte() % 64, 1 + in.Byte() % 64, ie24RGB);
    const int objects = 1 + in.Byte() % 4;
    for (int i = 0; i < objects && !in.Empty(); ++i)
        AddObject(view, in);
    view.SetClientSize(1 + in.Byte() % 96, 1 + in.Byte() % 96);
    // The zoom lies in 1 to 1531 (a byte of 255 gives 1 + 1530).
    view.SetZoom(1 + in.Byte() * 6);
    view.SetViewXY(in.Int(), in.Int());
    // In C++ the sign of % follows its dividend, so a negative in.Int() gives a pick distance from
    // -63 to 0.
    view.PickDistance = in.Int() % 64;
    view.MoveByCenterGrip = in.Byte() % 2;
    view.AllowOutside = in.Byte() % 2 != 0;
    view.SetShapeInteract(oiSelect);
    // Handlers that change the store in the middle of an interaction.
    const uint8_t meddle = in.Byte();
    // The object is removed from inside its own move/resize callback, while the view is still
    // handling that interaction.
    view.OnObjectMoveResize = [&](REzoreZuDidu& v, int hobj, int, int, int) {
        if (meddle % 7 == 0) v.RemoveShape(hobj);
    };
    view.OnUserSelectObject = [&](REzoreZuDidu& v, int) {
        if (meddle % 5 == 0) v.DeselectAll();
    };
    // At most 64 events, and fewer when the input runs out first.
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        TIEMouseEvent e;
        // Only the Shift, Alt, Ctrl and double-click flags survive the mask.
        e.Shift = in.Byte() & (ssShift | ssAlt | ssCtrl | ssDouble);
        e.X = in.Int();
        e.Y = in.Int();
        // Event weights out of 10: press 2, move 3, release 1, key 1, typing 1, mode change 1,
        // shape removal or selection 1.
        switch (in.Byte() % 10) {
        case 0:
        case 1:
            view.MouseDown(e);
            break;
        case 2:
        case 3:
        case 4:
            view.MouseMove(e);
            break;
        case 5:
            view.MouseUp(e);
            break;
        case 6: {
            TIEKeyEvent key;
            key.Key = kKeys[in.Byte() % std::size(kKeys)];
            view.KeyDown(key);
            break;
        }
        case 7: {
            // Up to 16 characters are appended before the view is told of the change, so the text
            // it reads can differ from what Show gave it.
            box.Type(in.Text(16));
            view.TextEditChanged();
            TIEKeyEvent key;
            key.Key = kKeys[in.Byte() % std::size(kKeys)];
            view.TextEditKeyDown(key);
            break;
        }
        case 8:
            view.SetShapeInteract(kModes[in.Byte() % std::size(kModes)]);
            break;
        default:
            // One time in four the shape is removed, otherwise it is selected. The handle is
            // in.Int() % 8, which can be negative.
            if (in.Byte() % 4 == 0)
                view.RemoveShape(in.Int() % 8);
            else
                view.SelectShape(in.Int() % 8);
            break;
        }
    }
    // Ends any edit left open by the event stream before the shapes are merged.
    view.EndTextEdit();
    view.MergeShapes(true);
    return 0;
}
