#pragma once
// The device context a metafile plays into: the mapping from logical to
// device coordinates (world transform, map mode with window and viewport,
// then the playback's own placement), the selected objects and drawing
// attributes, the object table, and the saved states.

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/LogFont.h"
#include "platform/Raster.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vellinor {

// An affine map: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    TPointF Apply(double x, double y) const {
        return {M11 * x + M21 * y + Dx, M12 * x + M22 * y + Dy};
    }
    // This map followed by `next`.
    TXForm Then(const TXForm& next) const;
    double Determinant() const { return M11 * M22 - M12 * M21; }
    std::optional<TXForm> Inverse() const;
    // No rotation or shear: axes stay axes.
    bool AxisAligned() const { return M12 == 0 && M21 == 0; }
    // How much a length grows, on average over both axes.
    double Scale() const;
    bool Finite() const;
};

enum TMapMode : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Pen styles and flags of the metafile records.
constexpr uint32_t PS_STYLE_MASK = 0x0F;
constexpr uint32_t PS_NULL = 5;
constexpr uint32_t PS_INSIDEFRAME = 6;
constexpr uint32_t PS_ENDCAP_MASK = 0x0F00;
constexpr uint32_t PS_ENDCAP_SQUARE = 0x0100;
constexpr uint32_t PS_ENDCAP_FLAT = 0x0200;
constexpr uint32_t PS_JOIN_MASK = 0xF000;
constexpr uint32_t PS_JOIN_BEVEL = 0x1000;
constexpr uint32_t PS_JOIN_MITER = 0x2000;
constexpr uint32_t PS_GEOMETRIC = 0x10000;

// Brush styles.
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HATCHED = 2;

struct TMetafilePen {
    uint32_t Style = 0; // PS_* style with end cap, join and type bits
    double Width = 0;   // logical units; 0 = one device pixel
    TColor Color = clBlack;
};

struct TMetafileBrush {
    uint32_t Style = BS_SOLID;
    TColor Color = clWhite;
    uint32_t Hatch = 0; // HS_HORIZONTAL ... HS_DIAGCROSS
};

struct TMetafileFont {
    TLogFontA LogFont; // height and width in logical units
};

// A region, kept as its bounding rectangle in logical units.
struct TMetafileRegion {
    TRect Bounds;
};

struct TMetafilePalette {
    std::vector<TRGB> Entries;
};

using TMetafileObject = std::variant<std::monostate, TMetafilePen, TMetafileBrush, TMetafileFont,
                                     TMetafileRegion, TMetafilePalette>;

// One figure of a path, in device coordinates.
struct TPathFigure {
    std::vector<TPointF> Points;
    bool Closed = false;
};

struct TMetafileState {
    int MapMode = MM_TEXT;
    TPointF WindowOrg{0, 0};
    TPointF WindowExt{1, 1};
    TPointF ViewportOrg{0, 0};
    TPointF ViewportExt{1, 1};
    TXForm World;
    TMetafilePen Pen;
    TMetafileBrush Brush;
    TMetafileFont Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int BkMode = 2; // OPAQUE
    uint32_t TextAlign = 0;
    int PolyFillMode = 1;      // ALTERNATE
    int Rop2 = 13;             // R2_COPYPEN
    bool Clockwise = false;    // arc direction
    TPointF Position{0, 0};    // current position, logical
    std::optional<TRect> Clip; // device pixels
    std::vector<TPathFigure> Path;
};

class TMetafileDC {
public:
    // placement: reference-device pixels to our pixels. pixelsPerMm: the
    // reference device's resolution (fixed map modes).
    TMetafileDC(const TXForm& placement, double pixelsPerMmX, double pixelsPerMmY);

    TMetafileState State;

    // Logical -> device pixels of the bitmap.
    const TXForm& DeviceTransform();
    TPointF ToDevice(double x, double y) { return DeviceTransform().Apply(x, y); }
    // Device -> logical (identity when the map is singular).
    TPointF ToLogical(TPointF device);
    void Invalidate() { fDirty = true; }
    // Reference-device pixels -> pixels of the bitmap.
    const TXForm& Placement() const { return fPlacement; }

    void SetMapMode(int mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double cx, double cy);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double cx, double cy);
    void SetWorldTransform(const TXForm& world);

    void Save();
    // relative < 0: that many levels back; > 0: to that absolute level.
    void Restore(int which);

    // --- Object table ---
    // Windows metafiles: the lowest free slot; false when the table is full.
    bool AddObject(TMetafileObject object);
    // Enhanced metafiles: the slot the record names.
    void SetObject(uint32_t index, TMetafileObject object);
    void DeleteObject(uint32_t index);
    // Selects a table entry (or, with the high bit, a stock object).
    void SelectObject(uint32_t index);
    const TMetafileObject* Object(uint32_t index) const;

    // The largest object table a file may ask for.
    static constexpr uint32_t kMaxObjects = 65536;

private:
    void Recompute();

    TXForm fPlacement;
    double fPixelsPerMmX;
    double fPixelsPerMmY;
    TXForm fDevice;
    bool fDirty = true;
    std::vector<TMetafileState> fSaved;
    std::vector<TMetafileObject> fObjects;
};

} // namespace vellinor
