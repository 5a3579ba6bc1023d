// Construction, the template, record lookup and the setters.

#include "vect/REzoreZuDidu.h"

#include "vect/HandPicture.h"
#include "vect/TIEVectEditBox.h"
#include "view/ViewTimer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellinor {

namespace {

// Saturates a 64-bit result to the int32 range, so moving or sizing an object near the int limits
// pins an edge at the limit instead of letting it wrap.
int32_t ClampToInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

REzoreZuDidu::REzoreZuDidu() {
    InitTemplate();
}

REzoreZuDidu::~REzoreZuDidu() {
    // Editing ends without notifications: nobody is left to hear them.
    if (fEditingShape >= 0 && fEditBox != nullptr) fEditBox->Hide();
    fEditingShape = -1;
    fFastTimer.reset();
}

void REzoreZuDidu::InitTemplate() {
    fTemplate = TVectShape();
    // The template's picture is a hand picture adopted into the store, so an object copied from
    // the template starts with that picture index.
    fTemplate.PictureIndex = fPictures.Adopt(MakeHandPicture());
    // The canvas font with the face "Arial", everything else its defaults.
    TFont font;
    font.Name = "Arial";
    fTemplate.Font = std::make_unique<TLogFontA>(font.LogFont());
    fTemplate.PenColor = font.Color;
    // The template takes MUnit as it stands when this runs.
    fTemplate.RulerUnit = MUnit;
}

// --- Lookup ------------------------------------------------------------------------

TVectShape* REzoreZuDidu::Lookup(int hobj) {
    // The template handle is tested before -2 is turned into the last record's index. With no
    // records, -2 becomes -1, which then fails the range check and gives nullptr rather than the
    // template.
    if (hobj == kTemplateHandle) return &fTemplate;
    if (hobj == kLastRecordHandle) hobj = RecordCount() - 1;
    if (hobj < 0 || hobj >= RecordCount()) return nullptr;
    return fRecords[static_cast<size_t>(hobj)].get();
}

TVectShape& REzoreZuDidu::Shape(int hobj) {
    if (TVectShape* s = Lookup(hobj)) return *s;
    // The scratch record is reset on every miss, so a write through a handle that names no record
    // is never seen by a later call.
    fScratch = TVectShape();
    return fScratch;
}

int REzoreZuDidu::ShapeAt(int index) const {
    // An index outside the z-order list gives kNoShape.
    if (index < 0 || index >= ShapeCount()) return kNoShape;
    return fZOrder[static_cast<size_t>(index)];
}

bool REzoreZuDidu::IsLiveShape(int hobj) const {
    return std::find(fZOrder.begin(), fZOrder.end(), hobj) != fZOrder.end();
}

void REzoreZuDidu::RefreshUnlessTemplate(int hobj) {
    if (hobj == kTemplateHandle) return;
    // While a TRefreshHold lives, the refresh is only flagged; the outermost hold's destructor
    // performs it once.
    if (fRefreshHolds > 0)
        fRefreshHeld = true;
    else
        UpdateOverImage();
}

REzoreZuDidu::TRefreshHold::TRefreshHold(REzoreZuDidu& view) : fView(view) {
    ++fView.fRefreshHolds;
}

REzoreZuDidu::TRefreshHold::~TRefreshHold() {
    // Only the hold that brings the count back to 0 refreshes, and only when some setter asked for
    // a refresh in the meantime.
    if (--fView.fRefreshHolds > 0 || !fView.fRefreshHeld) return;
    fView.fRefreshHeld = false;
    fView.UpdateOverImage();
}

// --- Setters -----------------------------------------------------------------------

void REzoreZuDidu::SetShapeKind(int hobj, uint8_t kind) {
    TVectShape& s = Shape(hobj);
    s.Kind = kind;
    // Text-bearing kinds, rulers, angles and rich text get a copy of the template's font when they
    // have none. Only text-bearing kinds also get an empty text, so a ruler gets a font but no
    // text.
    const bool textKind = kind == vkText || kind == vkLabelledLine || kind == vkCustom;
    if (textKind || kind == vkRuler || kind == vkAngle || kind == vkRichText) {
        if (!s.Font && fTemplate.Font) s.Font = std::make_unique<TLogFontA>(*fTemplate.Font);
    }
    if (textKind && !s.Text) s.Text = std::string();
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapePenColor(int hobj, TColor color) {
    Shape(hobj).PenColor = color;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeLeft(int hobj, int x) {
    TVectShape& s = Shape(hobj);
    // Moving keeps the width: Right shifts by the same amount as Left. With Left 10 and Right 19,
    // SetShapeLeft(30) gives Right 39.
    s.Right = ClampToInt(int64_t{s.Right} + x - s.Left);
    s.Left = x;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeTop(int hobj, int y) {
    TVectShape& s = Shape(hobj);
    s.Bottom = ClampToInt(int64_t{s.Bottom} + y - s.Top);
    s.Top = y;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeWidth(int hobj, int w) {
    TVectShape& s = Shape(hobj);
    // Corners are inclusive, so width w puts Right at Left + w - 1: Left 10 and w 5 give Right 14.
    s.Right = ClampToInt(int64_t{s.Left} + w - 1);
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeHeight(int hobj, int h) {
    TVectShape& s = Shape(hobj);
    s.Bottom = ClampToInt(int64_t{s.Top} + h - 1);
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeOpacity(int hobj, int alpha) {
    Shape(hobj).Opacity = alpha;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapePenStyle(int hobj, uint8_t style) {
    Shape(hobj).PenStyle = style;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeFillColor(int hobj, TColor color) {
    Shape(hobj).FillColor = color;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeFillStyle(int hobj, uint8_t style) {
    Shape(hobj).FillStyle = style;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeFont(int hobj, const TFont& font) {
    TVectShape& s = Shape(hobj);
    // A record without a font gets an empty font record before the copy.
    if (!s.Font) s.Font = std::make_unique<TLogFontA>();
    *s.Font = font.LogFont();
    s.PenColor = font.Color;
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeText(int hobj, std::string_view text) {
    TVectShape& s = Shape(hobj);
    s.RichCharFormat.clear();
    s.RichFormats.clear();
    s.Text = WithoutCarriageReturns(text);
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeFitToText(int hobj, uint8_t flag) {
    Shape(hobj).FitToText = flag;
    RefreshUnlessTemplate(hobj);
}

namespace {

// The record keeps its own copy of a user data block with a length.
void TakeUserData(TVectShape& s) {
    // Nothing is copied when the length is 0 or less or the pointer is null; the record then keeps
    // the caller's pointer as it is.
    if (s.UserDataLength <= 0 || s.UserData == nullptr) return;
    // When the record already points at its own block of exactly this length, the copy is skipped,
    // so a repeated call does not copy the block onto itself.
    if (!s.OwnedUserData.empty() && s.UserData == s.OwnedUserData.data() &&
        s.OwnedUserData.size() == static_cast<size_t>(s.UserDataLength))
        return;
    std::vector<uint8_t> block(static_cast<size_t>(s.UserDataLength));
    std::memcpy(block.data(), s.UserData, block.size());
    s.OwnedUserData = std::move(block);
    s.UserData = s.OwnedUserData.data();
}

} // namespace

void REzoreZuDidu::SetShapeUserData(int hobj, void* data) {
    TVectShape& s = Shape(hobj);
    s.OwnedUserData.clear();
    s.UserData = data;
    TakeUserData(s);
    RefreshUnlessTemplate(hobj);
}

void REzoreZuDidu::SetShapeUserDataLength(int hobj, int length) {
    TVectShape& s = Shape(hobj);
    // Whichever of the pointer and the length is set last makes the copy, so the two setters may
    // be called in either order.
    s.UserDataLength = length;
    TakeUserData(s);
    RefreshUnlessTemplate(hobj);
}

TIEVSoftShadow& REzoreZuDidu::ShapeShadow(int hobj) {
    return Shape(hobj).ShadowSettings();
}

void REzoreZuDidu::SetShapeBitmap(int hobj, TIEBitmap& picture) {
    TVectShape& s = Shape(hobj);
    // No picture is stored for a handle that names no record, so the store never holds a picture
    // kept only by the scratch record.
    if (&s == &fScratch) return;
    const int32_t index = fPictures.Add(picture);
    fPictures.Release(s.PictureIndex);
    s.PictureIndex = index;
    RefreshUnlessTemplate(hobj);
}

TIEBitmap* REzoreZuDidu::ShapeBitmap(int hobj) {
    return fPictures.Picture(Shape(hobj).PictureIndex);
}

// --- Settings ----------------------------------------------------------------------

void REzoreZuDidu::SetSupersampleShapes(uint8_t value) {
    // Refreshes even when the value is unchanged, unlike SetObjAntialias, which returns early.
    fSupersampleShapes = value;
    UpdateOverImage();
}

void REzoreZuDidu::SetObjAntialias(bool value) {
    if (value == fObjAntialias) return;
    fObjAntialias = value;
    UpdateOverImage();
}

} // namespace vellinor
