/*
 * Holds the affine map type and the device context that metafile playback draws through. The
 * context composes the world transform, a page transform derived from the map mode, window and
 * viewport, and the fixed placement into one device transform. Every setter only marks that
 * transform stale, and DeviceTransform rebuilds it on demand. Save and Restore copy whole states
 * on a stack. The object table holds pens, brushes, fonts, regions and palettes by slot, and
 * selecting copies an object into the current state, with high-bit indexes naming stock objects
 * built on the fly.
 */
#include "io/metafile/MetafileDC.h"

#include <algorithm>
#include <cmath>

namespace vellinor {

namespace {

// When this bit is set in a selection index, the index names a stock object instead of a table
// slot.
constexpr uint32_t kStockFlag = 0x80000000;

// Stock fonts are 16 logical units tall and bold, monospaced or proportional according to the
// flag.
TMetafileFont StockFont(bool fixed) {
    TMetafileFont font;
    font.LogFont.lfHeight = 16;
    font.LogFont.lfWeight = FW_BOLD;
    font.LogFont.SetFaceName(fixed ? "Courier New" : "Arial");
    return font;
}

// The stock objects of the platform (GetStockObject).
TMetafileObject StockObject(uint32_t index) {
    // Indexes without a case, such as 9 and 15, give an empty object, which SelectObject then
    // applies as no change.
    switch (index) {
    case 0:
        return TMetafileBrush{BS_SOLID, 0xFFFFFF, 0};
    case 1:
        return TMetafileBrush{BS_SOLID, 0xC0C0C0, 0};
    case 2:
        return TMetafileBrush{BS_SOLID, 0x808080, 0};
    case 3:
        return TMetafileBrush{BS_SOLID, 0x404040, 0};
    case 4:
        return TMetafileBrush{BS_SOLID, 0x000000, 0};
    case 5:
        return TMetafileBrush{BS_NULL, 0, 0};
    case 6:
        return TMetafilePen{0, 0, 0xFFFFFF};
    case 7:
        return TMetafilePen{0, 0, 0x000000};
    case 8:
        return TMetafilePen{PS_NULL, 0, 0};
    case 10:
    case 11:
    case 16:
        return StockFont(true);
    case 12:
    case 13:
    case 14:
    case 17:
        return StockFont(false);
    case 18:
        return TMetafileBrush{BS_SOLID, 0xFFFFFF, 0};
    case 19:
        return TMetafilePen{0, 0, 0x000000};
    default:
        return std::monostate{};
    }
}

} // namespace

// The result applies this map first: a scale by 2 followed by a shift of Dx 5 gives M11 2 and Dx
// 5, so x 1 lands at 7.
TXForm TXForm::Then(const TXForm& n) const {
    TXForm r;
    r.M11 = M11 * n.M11 + M12 * n.M21;
    r.M12 = M11 * n.M12 + M12 * n.M22;
    r.M21 = M21 * n.M11 + M22 * n.M21;
    r.M22 = M21 * n.M12 + M22 * n.M22;
    r.Dx = Dx * n.M11 + Dy * n.M21 + n.Dx;
    r.Dy = Dx * n.M12 + Dy * n.M22 + n.Dy;
    return r;
}

// The 2x2 part is inverted through its adjugate and the shift is undone through that inverse;
// scale 2 with Dx 4 inverts to M11 0.5 and Dx -2, taking 8 back to 2.
std::optional<TXForm> TXForm::Inverse() const {
    const double det = Determinant();
    if (!std::isfinite(det) || std::abs(det) < 1e-300) return std::nullopt;
    TXForm r;
    r.M11 = M22 / det;
    r.M12 = -M12 / det;
    r.M21 = -M21 / det;
    r.M22 = M11 / det;
    r.Dx = -(Dx * r.M11 + Dy * r.M21);
    r.Dy = -(Dx * r.M12 + Dy * r.M22);
    return r;
}

// Geometric mean of the axis scales: M11 4 and M22 1 give 2.
double TXForm::Scale() const {
    return std::sqrt(std::abs(Determinant()));
}

bool TXForm::Finite() const {
    return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) &&
           std::isfinite(Dx) && std::isfinite(Dy);
}

TMetafileDC::TMetafileDC(const TXForm& placement, double pixelsPerMmX, double pixelsPerMmY)
    : fPlacement(placement), fPixelsPerMmX(pixelsPerMmX), fPixelsPerMmY(pixelsPerMmY) {
    State.Font = StockFont(false);
}

// MM_TEXT keeps a page scale of 1, so logical units are reference-device pixels. The page
// transform ends as a scale plus the shift that carries the window origin onto the viewport
// origin.
void TMetafileDC::Recompute() {
    const TMetafileState& s = State;
    double sx = 1, sy = 1;
    // Logical units per millimetre of the fixed map modes.
    double unitsPerMm = 0;
    switch (s.MapMode) {
    case MM_LOMETRIC:
        unitsPerMm = 10;
        break;
    case MM_HIMETRIC:
        unitsPerMm = 100;
        break;
    case MM_LOENGLISH:
        unitsPerMm = 100 / 25.4;
        break;
    case MM_HIENGLISH:
        unitsPerMm = 1000 / 25.4;
        break;
    case MM_TWIPS:
        unitsPerMm = 1440 / 25.4;
        break;
    default:
        break;
    }
    if (unitsPerMm > 0) {
        // Fixed modes scale by device pixels per millimetre over units per millimetre: MM_HIMETRIC
        // at 96 dpi gives about 3.78 / 100 = 0.0378 pixels per unit.
        sx = fPixelsPerMmX / unitsPerMm;
        sy = -fPixelsPerMmY / unitsPerMm; // y grows upwards
    } else if (s.MapMode == MM_ISOTROPIC || s.MapMode == MM_ANISOTROPIC) {
        sx = s.WindowExt.X != 0 ? s.ViewportExt.X / s.WindowExt.X : 1;
        sy = s.WindowExt.Y != 0 ? s.ViewportExt.Y / s.WindowExt.Y : 1;
        if (s.MapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    TXForm page;
    page.M11 = sx;
    page.M22 = sy;
    page.Dx = s.ViewportOrg.X - s.WindowOrg.X * sx;
    page.Dy = s.ViewportOrg.Y - s.WindowOrg.Y * sy;
    // Logical points go through the world transform, then the page transform, then the placement.
    fDevice = s.World.Then(page).Then(fPlacement);
    fDirty = false;
}

const TXForm& TMetafileDC::DeviceTransform() {
    if (fDirty) Recompute();
    return fDevice;
}

TPointF TMetafileDC::ToLogical(TPointF device) {
    const auto inverse = DeviceTransform().Inverse();
    return inverse ? inverse->Apply(device.X, device.Y) : device;
}

void TMetafileDC::SetMapMode(int mode) {
    // Modes outside 1 to 8 leave the mapping unchanged.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    State.MapMode = mode;
    fDirty = true;
}

void TMetafileDC::SetWindowOrg(double x, double y) {
    State.WindowOrg = {x, y};
    fDirty = true;
}

void TMetafileDC::SetWindowExt(double cx, double cy) {
    // Extents are ignored outside the scalable modes, and may not be 0.
    if (cx == 0 || cy == 0) return;
    // Because of this check, a caller has to switch to a scalable mode before setting extents, or
    // the extents are lost.
    if (State.MapMode != MM_ISOTROPIC && State.MapMode != MM_ANISOTROPIC) return;
    State.WindowExt = {cx, cy};
    fDirty = true;
}

void TMetafileDC::SetViewportOrg(double x, double y) {
    State.ViewportOrg = {x, y};
    fDirty = true;
}

void TMetafileDC::SetViewportExt(double cx, double cy) {
    if (cx == 0 || cy == 0) return;
    if (State.MapMode != MM_ISOTROPIC && State.MapMode != MM_ANISOTROPIC) return;
    State.ViewportExt = {cx, cy};
    fDirty = true;
}

void TMetafileDC::SetWorldTransform(const TXForm& world) {
    // A singular or non-finite transform is dropped, and the previous one stays in force.
    if (!world.Finite() || world.Determinant() == 0) return;
    State.World = world;
    fDirty = true;
}

void TMetafileDC::Save() {
    // Nesting deeper than any real file goes is refused rather than grown.
    if (fSaved.size() < 4096) fSaved.push_back(State);
}

void TMetafileDC::Restore(int which) {
    const int depth = static_cast<int>(fSaved.size());
    // With three saved states, -1 picks index 2 (the latest) and 1 picks index 0; 0 and levels
    // beyond the stack are ignored.
    const int target = which < 0 ? depth + which : which - 1;
    if (target < 0 || target >= depth) return;
    State = fSaved[static_cast<size_t>(target)];
    // The restored state and every state saved after it leave the stack.
    fSaved.resize(static_cast<size_t>(target));
    fDirty = true;
}

bool TMetafileDC::AddObject(TMetafileObject object) {
    // Emptied slots are refilled lowest first before the table grows.
    for (auto& slot : fObjects) {
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return true;
        }
    }
    if (fObjects.size() >= kMaxObjects) return false;
    fObjects.push_back(std::move(object));
    return true;
}

void TMetafileDC::SetObject(uint32_t index, TMetafileObject object) {
    if (index >= kMaxObjects) return;
    // Indexes past the end grow the table with empty slots, an index at or above kMaxObjects is
    // ignored, and an occupied slot is simply replaced.
    if (index >= fObjects.size()) fObjects.resize(index + 1);
    fObjects[index] = std::move(object);
}

void TMetafileDC::DeleteObject(uint32_t index) {
    if (index < fObjects.size()) fObjects[index] = std::monostate{};
}

const TMetafileObject* TMetafileDC::Object(uint32_t index) const {
    return index < fObjects.size() ? &fObjects[index] : nullptr;
}

void TMetafileDC::SelectObject(uint32_t index) {
    TMetafileObject stock;
    const TMetafileObject* object = nullptr;
    // A stock object lives in a local only for this call, which is enough because the state keeps
    // copies.
    if ((index & kStockFlag) != 0) {
        stock = StockObject(index & ~kStockFlag);
        object = &stock;
    } else {
        object = Object(index);
    }
    // Unknown indexes return here; selecting an empty slot, a region or a palette changes nothing.
    if (object == nullptr) return;
    // The state keeps copies: deleting a selected object leaves it in use.
    if (const auto* pen = std::get_if<TMetafilePen>(object)) State.Pen = *pen;
    if (const auto* brush = std::get_if<TMetafileBrush>(object)) State.Brush = *brush;
    if (const auto* font = std::get_if<TMetafileFont>(object)) State.Font = *font;
}

} // namespace vellinor
