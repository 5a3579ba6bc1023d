// Interaction modes (ShapeInteract and the view's MouseInteract), in-place
// text editing, and fast drawing while the mouse button is held.

#include "platform/Brush.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"
#include "vect/REzoreZuDidu.h"
#include "vect/TIEVectEditBox.h"
#include "view/ViewTimer.h"

#include <cmath>
#include <initializer_list>

namespace vellinor {

namespace {

// The order in which a newly set mode bit is looked for.
constexpr int kModeOrder[] = {
    oiMeasureArea,  oiMeasurePerimeter, oiDrawLine,      oiDrawLabelledLine,
    oiDrawBox,      oiDrawEllipse,      oiDrawPicture,   oiDrawText,
    oiDrawRichText, oiSelect,           oiMeasureLength, oiDrawRuler,
    oiDrawPolyline, oiDrawAngle,        oiDrawCustom,    oiEditPolyline};

constexpr int kMeasureModes = oiMeasureArea | oiMeasurePerimeter;

constexpr int kFastDrawingInterval = 50; // ms

} // namespace

void REzoreZuDidu::SetShapeInteract(int flags) {
    EndTextEdit();
    ResetInteraction();
    const int old = fShapeInteract;
    if (flags == old) return;
    int chosen = 0;
    for (int bit : kModeOrder) {
        if ((flags & bit) != 0 && (old & bit) == 0) {
            chosen = bit;
            break;
        }
    }
    fShapeInteract = chosen != 0 ? chosen | (flags & oiNoClickCreate) : flags;
    if (chosen != 0 && (chosen & kMeasureModes) == 0) DOrevaDeVeri::SetMouseInteract({});
    fMeasureValue = 0;
    if ((fShapeInteract & kMeasureModes) != 0) {
        fMeasureHintShown = true;
        fMeasureHintPosition = {VisibleWidth() / 2, VisibleHeight() / 2};
    } else {
        fMeasureHintShown = false;
    }
    if ((old & oiEditPolyline) != 0 || chosen == oiEditPolyline) UpdateOverImage();
}

void REzoreZuDidu::SetMouseInteract(TIEMouseInteract value) {
    DOrevaDeVeri::SetMouseInteract(value);
    if (!value.Empty()) fShapeInteract &= kMeasureModes | oiNoClickCreate;
    EndTextEdit();
    ResetInteraction();
}

// --- In-place editing ----------------------------------------------------------------

namespace {

constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kFirstNavigationKey = 33; // page, home, end and arrow keys
constexpr int kLastNavigationKey = 40;

// The edit box's font: the object's face and style in its pen colour, at a
// height that follows the zoom (or the box, for a font without a height).
TFont EditFont(const TVectShape& s, int height) {
    TFont font;
    if (s.Font) font.SetLogFont(*s.Font);
    font.Height = height;
    font.Color = s.PenColor;
    return font;
}

// Width of the text in the edit box's font, in screen pixels.
int EditedTextWidth(const TVectShape& s, int fontHeight, const std::string& text) {
    TLogFontA lf = s.Font ? *s.Font : TLogFontA{};
    lf.lfHeight = fontHeight;
    TPlatformBitmap scratch(1, 1, 24);
    TCanvas& canvas = scratch.Canvas();
    canvas.SelectFont(CreateFontIndirectA(lf));
    return canvas.TextWidth(text);
}

} // namespace

int REzoreZuDidu::EditFontHeight(const TVectShape& s) const {
    const int32_t lfHeight = s.Font ? s.Font->lfHeight : 0;
    if (lfHeight != 0) return static_cast<int>(std::trunc(lfHeight * ZoomY() / 100));
    return YBmp2Scr(s.Bottom) - YBmp2Scr(s.Top);
}

void REzoreZuDidu::EditShapeText(int hobj) {
    EndTextEdit();
    fEditingShape = hobj;
    BeginTextEdit();
}

void REzoreZuDidu::BeginTextEdit() {
    TVectShape* s = Lookup(fEditingShape);
    if (s == nullptr || fEditingShape < 0 || !IsLiveShape(fEditingShape) || s->Kind != vkText ||
        s->Editable == 0 || fEditBox == nullptr) {
        // Rich text has no editor here; other kinds and locked records are not edited.
        fEditingShape = -1;
        return;
    }
    const int left = XBmp2Scr(s->Left), top = YBmp2Scr(s->Top);
    const TRect box = Bounds(left, top, XBmp2Scr(s->Right) - left, YBmp2Scr(s->Bottom) - top);
    const TColor background = s->FillStyle == bsSolid ? s->FillColor : Background;
    fEditBox->Show(box, EditFont(*s, EditFontHeight(*s)), background, s->Text.value_or(""));
    if (OnActivateTextEdit) OnActivateTextEdit(*this, fEditingShape);
    // The object now shows only its frame under the box.
    UpdateOverImage();
}

void REzoreZuDidu::TextEditKeyDown(TIEKeyEvent& event) {
    if (fEditingShape < 0) return;
    if (OnTextKeyDown) OnTextKeyDown(*this, fEditingShape);
    switch (event.Key) {
    case kKeyEnter:
        event.Handled = true;
        EndTextEdit();
        break;
    case kKeyEscape:
        event.Handled = true;
        if (fEditBox != nullptr) fEditBox->Undo();
        EndTextEdit();
        break;
    case kKeyTab:
        event.Handled = true; // neither typed nor a move to the next control
        break;
    default:
        // The navigation keys move the caret in the box, not the view.
        if (event.Key >= kFirstNavigationKey && event.Key <= kLastNavigationKey)
            event.Handled = false;
        break;
    }
}

void REzoreZuDidu::TextEditChanged() {
    TVectShape* s = Lookup(fEditingShape);
    if (s == nullptr || fEditBox == nullptr || s->FitToText == 0) return;
    const int fontHeight = EditFontHeight(*s);
    const std::string text = fEditBox->Text();
    const int textWidth = EditedTextWidth(*s, fontHeight, text);
    const int widthWithCaret = textWidth + EditedTextWidth(*s, fontHeight, "M");
    s->Right = s->Left + static_cast<int>(std::trunc(widthWithCaret / (ZoomX() / 100)));
    const int left = XBmp2Scr(s->Left), top = YBmp2Scr(s->Top);
    // One "M" more than the text, so that the caret never scrolls it.
    fEditBox->SetBounds(Bounds(left, top, widthWithCaret, YBmp2Scr(s->Bottom) - top));
    UpdateOverImage();
}

void REzoreZuDidu::EndTextEdit() {
    if (fEditingShape < 0) return;
    const int hobj = fEditingShape;
    fEditingShape = -1;
    if (TVectShape* s = Lookup(hobj); s != nullptr && fEditBox != nullptr) {
        std::string typed = WithoutCarriageReturns(fEditBox->Text());
        if (s->Text != typed && OnBeforeShapesEdit) OnBeforeShapesEdit(*this);
        s->Text = std::move(typed);
        if (s->FitToText != 0) {
            const int width = EditedTextWidth(*s, EditFontHeight(*s), *s->Text);
            s->Right = s->Left + static_cast<int>(std::trunc(width / (ZoomX() / 100)));
        }
        fEditBox->Hide();
    }
    if (OnDeactivateTextEdit) OnDeactivateTextEdit(*this, hobj);
    FireVectorialChanged();
    UpdateOverImage();
}

// --- Fast drawing while the button is held ---------------------------------------------

void REzoreZuDidu::StartFastDrawingIfPressed() {
    if (!fPrimaryDown) return;
    if (!fFastTimer) {
        fFastTimer = CreateTimer();
        fFastTimer->OnTimer = [this] { FastDrawingTick(); };
    }
    if (fFastTimer->Active() || (fFastDrawing && FastWhileDragging)) return;
    fFastDrawing = true;
    fFastTimer->Start(kFastDrawingInterval);
}

void REzoreZuDidu::FastDrawingTick() {
    if (fPrimaryDown) return;
    fFastTimer->Stop();
    fFastDrawing = false;
    UpdateOverImage();
}

} // namespace vellinor
