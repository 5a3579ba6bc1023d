// Enhanced metafile records (32-bit coordinates, with 16-bit point variants).

#include "io/metafile/MetafileBitmap.h"
#include "io/metafile/MetafileDC.h"
#include "io/metafile/MetafilePlayer.h"
#include "io/metafile/MetafileRecords.h"
#include "io/metafile/MetafileRenderer.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"

#include <cmath>
#include <vector>

namespace vellinor {

namespace {

// Plays an enhanced metafile record by record onto a TMetafileRenderer. PlayEnhancedMetafile walks
// the bytes by each record's type and size fields and hands each record to TEmfPlayer::Play, which
// switches on the type. Mapping, state and object records change the renderer's device context,
// fDC, while drawing records read their coordinates and call the renderer, fR. Every offset read
// from a record counts from the record's start, past its 8-byte type and size header. Playing ends
// at the end-of-file record, at a size under 8 or running past the file, or when the renderer
// reports it is exhausted.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_CREATEPALETTE = 49,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_FILLRGN = 71,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

constexpr uint32_t ETO_GLYPH_INDEX = 0x10;
constexpr uint32_t ETO_PDY = 0x2000;
constexpr uint32_t RGN_AND = 1;
constexpr uint32_t RGN_COPY = 5;

class TEmfPlayer {
public:
    // fDC is the renderer's own device context, reached through renderer.DC(), so changes made
    // through it are changes to the renderer's state.
    explicit TEmfPlayer(TMetafileRenderer& renderer) : fR(renderer), fDC(renderer.DC()) {}

    // False at the end-of-file record.
    bool Play(uint32_t type, const TMetafileRecord& r);

private:
    // count points of 32 (wide) or 16 bits at `at`; empty when they do not fit.
    static std::vector<TPointF> Points(const TMetafileRecord& r, size_t at, size_t count,
                                       bool wide) {
        std::vector<TPointF> points;
        const size_t step = wide ? 8 : 4;
        // The count is checked against the record size before multiplying, so count * step cannot
        // overflow; a count that does not fit gives an empty list, which callers still pass on.
        if (count > r.Size() / step || !r.Has(at, count * step)) return points;
        points.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t p = at + i * step;
            points.push_back(wide ? TPointF{double(r.S32(p)), double(r.S32(p + 4))}
                                  : TPointF{double(r.S16(p)), double(r.S16(p + 2))});
        }
        return points;
    }
    static TXForm XForm(const TMetafileRecord& r, size_t at) {
        return TXForm{r.F32(at),      r.F32(at + 4),  r.F32(at + 8),
                      r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
    }
    void PolyPoints(uint32_t type, const TMetafileRecord& r, bool wide);
    void PolyPoly(uint32_t type, const TMetafileRecord& r, bool wide);
    void ModifyWorld(const TMetafileRecord& r);
    void CreateFont(const TMetafileRecord& r);
    void ExtCreatePen(const TMetafileRecord& r);
    void PatternBrush(const TMetafileRecord& r);
    void Text(const TMetafileRecord& r, bool wide);
    void Blit(uint32_t type, const TMetafileRecord& r);
    void DibBits(uint32_t type, const TMetafileRecord& r);
    void Region(uint32_t type, const TMetafileRecord& r);
    void SelectClipRegion(const TMetafileRecord& r);
    // The rectangles of RGNDATA at `at` (device units of the reference device).
    static std::vector<TRect> RegionRects(const TMetafileRecord& r, size_t at, size_t bytes);
    std::unique_ptr<TPlatformBitmap> Bitmap(const TMetafileRecord& r, size_t infoField) const;

    TMetafileRenderer& fR;
    TMetafileDC& fDC;
};

void TEmfPlayer::PolyPoints(uint32_t type, const TMetafileRecord& r, bool wide) {
    // The point count sits at 24 and the points at 28, after the 16-byte bounds rectangle at 8.
    const std::vector<TPointF> points = Points(r, 28, r.U32(24), wide);
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        fR.PolyBezier(points);
        break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        fR.Polygon(points);
        break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        fR.Polyline(points);
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        fR.PolyBezierTo(points);
        break;
    // Only EMR_POLYLINETO and EMR_POLYLINETO16 reach here.
    default:
        fR.PolylineTo(points);
        break;
    }
}

void TEmfPlayer::PolyPoly(uint32_t type, const TMetafileRecord& r, bool wide) {
    // Polygon count at 24, total point count at 28, one count per polygon from 32, then the points
    // right after the counts: with 2 polygons they start at 32 + 8 = 40.
    const size_t polys = r.U32(24);
    const size_t total = r.U32(28);
    // Bounding polys by the record size keeps the count loop and 4 * polys small before anything
    // is read.
    if (polys > r.Size() / 4) return;
    std::vector<int> counts;
    for (size_t i = 0; i < polys; ++i)
        counts.push_back(static_cast<int>(std::min<uint32_t>(r.U32(32 + 4 * i), INT32_MAX)));
    // Nothing is drawn when r.Complete() is false after the counts are read.
    if (!r.Complete()) return;
    const std::vector<TPointF> points = Points(r, 32 + 4 * polys, total, wide);
    if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16) {
        fR.PolyPolygon(points, counts);
    } else {
        fR.PolyPolyline(points, counts);
    }
}

void TEmfPlayer::ModifyWorld(const TMetafileRecord& r) {
    // The transform is six floats from 8 and the mode is at 32; a mode other than 1 to 4 leaves
    // the world transform unchanged.
    const TXForm x = XForm(r, 8);
    const TXForm& world = fDC.State.World;
    switch (r.U32(32)) {
    case 1:
        fDC.SetWorldTransform(TXForm{});
        break; // MWT_IDENTITY
    case 2:
        fDC.SetWorldTransform(x.Then(world));
        break; // MWT_LEFTMULTIPLY
    case 3:
        fDC.SetWorldTransform(world.Then(x));
        break; // MWT_RIGHTMULTIPLY
    case 4:
        fDC.SetWorldTransform(x);
        break; // MWT_SET
    default:
        break;
    }
}

void TEmfPlayer::CreateFont(const TMetafileRecord& r) {
    TMetafileFont font;
    TLogFontA& lf = font.LogFont;
    // The logical font starts at 12, after the object index at 8; the bytes at 36 and 37 are not
    // read.
    lf.lfHeight = r.S32(12);
    lf.lfWidth = r.S32(16);
    lf.lfEscapement = r.S32(20);
    lf.lfOrientation = r.S32(24);
    lf.lfWeight = r.S32(28);
    lf.lfItalic = r.U8(32);
    lf.lfUnderline = r.U8(33);
    lf.lfStrikeOut = r.U8(34);
    lf.lfCharSet = r.U8(35);
    lf.lfQuality = r.U8(38);
    lf.lfPitchAndFamily = r.U8(39);
    // The face name is at most 64 bytes, 32 UTF-16 units, from 40, and fewer when the record ends
    // sooner.
    lf.SetFaceName(
        Utf16ToUtf8(r.Bytes(40, std::min<size_t>(64, r.Size() > 40 ? r.Size() - 40 : 0)), 32));
    fDC.SetObject(r.U32(8), font);
}

void TEmfPlayer::ExtCreatePen(const TMetafileRecord& r) {
    TMetafilePen pen;
    pen.Style = r.U32(28);
    pen.Width = r.U32(32);
    pen.Color = r.U32(40);
    // A null brush style at 36 turns the pen into a null pen while keeping the style's other bits,
    // PS_GEOMETRIC among them.
    if (r.U32(36) == BS_NULL) pen.Style = (pen.Style & ~PS_STYLE_MASK) | PS_NULL;
    // Cosmetic pens are one pixel wide whatever they say.
    if ((pen.Style & PS_GEOMETRIC) == 0) pen.Width = 0;
    fDC.SetObject(r.U32(8), pen);
}

std::unique_ptr<TPlatformBitmap> TEmfPlayer::Bitmap(const TMetafileRecord& r,
                                                    size_t infoField) const {
    // offBmi, cbBmi, offBits, cbBits, from the record's start.
    const uint32_t offBmi = r.U32(infoField), cbBmi = r.U32(infoField + 4);
    const uint32_t offBits = r.U32(infoField + 8), cbBits = r.U32(infoField + 12);
    // Null when there is no bitmap info or either block lies outside the record.
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return nullptr;
    return DecodeMetafileDib(r.Bytes(offBmi, cbBmi), r.Bytes(offBits, cbBits));
}

void TEmfPlayer::PatternBrush(const TMetafileRecord& r) {
    TMetafileBrush brush;
    // The pattern is reduced to one solid colour, the mean of its pixels; without a readable
    // bitmap the brush keeps TMetafileBrush's default colour.
    if (const auto bitmap = Bitmap(r, 16)) brush.Color = MeanColor(*bitmap);
    fDC.SetObject(r.U32(8), brush);
}

void TEmfPlayer::Text(const TMetafileRecord& r, bool wide) {
    // The text part starts at 36: reference point, character count, string offset, options,
    // rectangle, then the offset of the advances at 72.
    const double x = r.S32(36), y = r.S32(40);
    const size_t chars = r.U32(44);
    const uint32_t offString = r.U32(48);
    const uint32_t options = r.U32(52);
    const TRect rect{r.S32(56), r.S32(60), r.S32(64), r.S32(68)};
    const uint32_t offDx = r.U32(72);
    if (!r.Complete() || (options & ETO_GLYPH_INDEX) != 0)
        return; // glyph numbers of a font we lack
    // Bounding chars by the record size keeps chars * 2 and chars * stride from overflowing.
    if (chars > r.Size()) return;
    const std::string text = wide ? Utf16ToUtf8(r.Bytes(offString, chars * 2), chars)
                                  : AnsiToUtf8(r.Bytes(offString, chars));
    std::vector<double> dx;
    // With ETO_PDY the advances come as x and y pairs, 8 bytes each, and only the x values are
    // kept; when they are absent or do not fit, dx stays empty.
    const size_t stride = (options & ETO_PDY) != 0 ? 8 : 4;
    if (offDx != 0 && r.Has(offDx, chars * stride)) {
        for (size_t i = 0; i < chars; ++i)
            dx.push_back(r.S32(offDx + i * stride));
    }
    // The rectangle is passed only when the options ask for it to be filled or to clip.
    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    fR.Text(x, y, options, hasRect ? &rect : nullptr, text, dx);
}

void TEmfPlayer::Blit(uint32_t type, const TMetafileRecord& r) {
    // Destination at 24..40, raster operation at 40, source origin at 44; a BitBlt's source is the
    // destination's size, while StretchBlt reads its source size at 100 and 104.
    const double x = r.S32(24), y = r.S32(28), w = r.S32(32), h = r.S32(36);
    const uint32_t rop = r.U32(40);
    const int srcX = r.S32(44), srcY = r.S32(48);
    int srcW = static_cast<int>(w), srcH = static_cast<int>(h);
    if (type == EMR_STRETCHBLT) {
        srcW = r.S32(100);
        srcH = r.S32(104);
    }
    if (!r.Complete()) return;
    // The four bitmap fields start at 84.
    const auto bitmap = Bitmap(r, 84);
    if (!bitmap) {
        fR.PatBlt(x, y, w, h, rop); // no source: a pattern operation
        return;
    }
    fR.Blit(x, y, w, h, *bitmap, TRect{srcX, srcY, srcX + srcW, srcY + srcH}, rop);
}

void TEmfPlayer::DibBits(uint32_t type, const TMetafileRecord& r) {
    const double x = r.S32(24), y = r.S32(28);
    // SetDIBitsToDevice draws at the source size with SRCCOPY; StretchDIBits reads its operation
    // at 68 and its destination size at 72 and 76.
    const int srcX = r.S32(32), srcY = r.S32(36), srcW = r.S32(40), srcH = r.S32(44);
    double w = srcW, h = srcH;
    uint32_t rop = SRCCOPY;
    if (type == EMR_STRETCHDIBITS) {
        rop = r.U32(68);
        w = r.S32(72);
        h = r.S32(76);
    }
    if (!r.Complete()) return;
    const auto bitmap = Bitmap(r, 48);
    if (!bitmap) return;
    // The source rectangle is measured from the bitmap's bottom row.
    const int top = bitmap->Height() - (srcY + srcH);
    fR.Blit(x, y, w, h, *bitmap, TRect{srcX, top, srcX + srcW, top + srcH}, rop);
}

std::vector<TRect> TEmfPlayer::RegionRects(const TMetafileRecord& r, size_t at, size_t bytes) {
    std::vector<TRect> rects;
    // The header's own size is at `at` and the rectangle count at `at` + 8; the rectangles, 16
    // bytes each, follow the header.
    const size_t count = r.U32(at + 8);
    const size_t header = r.U32(at);
    // A header under 32 bytes, more rectangles than `bytes` can hold, or rectangles past the
    // record give an empty list, so nothing is painted or clipped.
    if (header < 32 || count > bytes / 16 || !r.Has(at + header, count * 16)) return rects;
    for (size_t i = 0; i < count; ++i) {
        const size_t p = at + header + 16 * i;
        rects.push_back(TRect{r.S32(p), r.S32(p + 4), r.S32(p + 8), r.S32(p + 12)});
    }
    return rects;
}

void TEmfPlayer::Region(uint32_t type, const TMetafileRecord& r) {
    const size_t bytes = r.U32(24);
    // The byte count is at 24 for all three; FillRgn has a brush index at 28, so its region data
    // starts at 32, while InvertRgn and PaintRgn keep it at 28.
    const size_t at = type == EMR_FILLRGN ? 32 : 28;
    const TMetafileBrush saved = fDC.State.Brush;
    // FillRgn selects its own brush for the fill, and the brush that was current is put back
    // afterwards; PaintRgn uses the current brush.
    if (type == EMR_FILLRGN) fDC.SelectObject(r.U32(28));
    for (const TRect& rect : RegionRects(r, at, bytes)) {
        // Width and height are computed in double so Right - Left cannot overflow int.
        fR.PatBlt(rect.Left, rect.Top, double(rect.Right) - rect.Left,
                  double(rect.Bottom) - rect.Top, type == EMR_INVERTRGN ? DSTINVERT : PATCOPY);
    }
    fDC.State.Brush = saved;
}

void TEmfPlayer::SelectClipRegion(const TMetafileRecord& r) {
    const size_t bytes = r.U32(8);
    const uint32_t mode = r.U32(12);
    // A copy with no region data removes the clip.
    if (mode == RGN_COPY && bytes == 0) {
        fR.SetClip(nullptr);
        return;
    }
    // Only RGN_COPY and RGN_AND are played; other combine modes are skipped.
    if (mode != RGN_COPY && mode != RGN_AND) return;
    const std::vector<TRect> rects = RegionRects(r, 16, bytes);
    if (rects.empty()) return;
    // The region is reduced to its bounding rectangle: rectangles 0,0,10,10 and 20,5,30,15 clip to
    // 0,0,30,15.
    TRect bounds = rects.front();
    for (const TRect& rect : rects) {
        bounds.Left = std::min(bounds.Left, rect.Left);
        bounds.Top = std::min(bounds.Top, rect.Top);
        bounds.Right = std::max(bounds.Right, rect.Right);
        bounds.Bottom = std::max(bounds.Bottom, rect.Bottom);
    }
    // Region data is in the reference device's pixels.
    fR.ClipToReferenceRect(bounds, mode == RGN_COPY);
}

bool TEmfPlayer::Play(uint32_t type, const TMetafileRecord& r) {
    TMetafileState& s = fDC.State;
    switch (type) {
    case EMR_EOF:
        return false;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        PolyPoints(type, r, true);
        break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        PolyPoints(type, r, false);
        break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        PolyPoly(type, r, true);
        break;
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        PolyPoly(type, r, false);
        break;
    case EMR_SETWINDOWEXTEX:
        fDC.SetWindowExt(r.S32(8), r.S32(12));
        break;
    case EMR_SETWINDOWORGEX:
        fDC.SetWindowOrg(r.S32(8), r.S32(12));
        break;
    case EMR_SETVIEWPORTEXTEX:
        fDC.SetViewportExt(r.S32(8), r.S32(12));
        break;
    case EMR_SETVIEWPORTORGEX:
        fDC.SetViewportOrg(r.S32(8), r.S32(12));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        // Scales the current extent by the two ratios, so a window extent of 1000 with 1/2 becomes
        // 500; a zero denominator leaves the extent unchanged.
        const double xNum = r.S32(8), xDen = r.S32(12), yNum = r.S32(16), yDen = r.S32(20);
        if (xDen == 0 || yDen == 0) break;
        const TPointF& ext = type == EMR_SCALEWINDOWEXTEX ? s.WindowExt : s.ViewportExt;
        const double cx = ext.X * xNum / xDen, cy = ext.Y * yNum / yDen;
        if (type == EMR_SCALEWINDOWEXTEX) {
            fDC.SetWindowExt(cx, cy);
        } else {
            fDC.SetViewportExt(cx, cy);
        }
        break;
    }
    case EMR_SETPIXELV:
        fR.SetPixel(r.S32(8), r.S32(12), r.U32(16));
        break;
    case EMR_SETMAPMODE:
        fDC.SetMapMode(static_cast<int>(r.U32(8)));
        break;
    case EMR_SETBKMODE:
        s.BkMode = static_cast<int>(r.U32(8));
        break;
    case EMR_SETPOLYFILLMODE:
        s.PolyFillMode = static_cast<int>(r.U32(8));
        break;
    case EMR_SETROP2:
        // Mix codes are kept within 1..16.
        s.Rop2 = static_cast<int>(std::clamp<uint32_t>(r.U32(8), 1, 16));
        break;
    case EMR_SETTEXTALIGN:
        s.TextAlign = r.U32(8);
        break;
    case EMR_SETTEXTCOLOR:
        s.TextColor = r.U32(8);
        break;
    case EMR_SETBKCOLOR:
        s.BkColor = r.U32(8);
        break;
    case EMR_MOVETOEX:
        fR.MoveTo(r.S32(8), r.S32(12));
        break;
    case EMR_LINETO:
        fR.LineTo(r.S32(8), r.S32(12));
        break;
    case EMR_EXCLUDECLIPRECT:
        fR.ExcludeClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
        break;
    case EMR_INTERSECTCLIPRECT:
        fR.IntersectClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
        break;
    case EMR_SAVEDC:
        fDC.Save();
        break;
    case EMR_RESTOREDC:
        fDC.Restore(r.S32(8));
        break;
    case EMR_SETWORLDTRANSFORM:
        fDC.SetWorldTransform(XForm(r, 8));
        break;
    case EMR_MODIFYWORLDTRANSFORM:
        ModifyWorld(r);
        break;
    case EMR_SELECTOBJECT:
        fDC.SelectObject(r.U32(8));
        break;
    case EMR_DELETEOBJECT:
        fDC.DeleteObject(r.U32(8));
        break;
    case EMR_CREATEPEN: {
        TMetafilePen pen;
        // The width is the x of the point at 16; the y at 20 is not read.
        pen.Style = r.U32(12);
        pen.Width = r.S32(16);
        pen.Color = r.U32(24);
        fDC.SetObject(r.U32(8), pen);
        break;
    }
    case EMR_EXTCREATEPEN:
        ExtCreatePen(r);
        break;
    case EMR_CREATEBRUSHINDIRECT: {
        TMetafileBrush brush;
        brush.Style = r.U32(12);
        brush.Color = r.U32(16);
        brush.Hatch = r.U32(20);
        fDC.SetObject(r.U32(8), brush);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        PatternBrush(r);
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        CreateFont(r);
        break;
    case EMR_CREATEPALETTE: {
        TMetafilePalette palette;
        // The entry count is at 14 and the entries, 4 bytes each, start at 16; reading stops at
        // the record's end.
        const size_t count = r.U16(14);
        for (size_t i = 0; i < count && r.Has(16 + 4 * i, 4); ++i)
            palette.Entries.push_back(
                MakeRGB(r.U8(16 + 4 * i), r.U8(17 + 4 * i), r.U8(18 + 4 * i)));
        fDC.SetObject(r.U32(8), std::move(palette));
        break;
    }
    case EMR_ELLIPSE:
        fR.Ellipse(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
        break;
    case EMR_RECTANGLE:
        fR.Rectangle(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
        break;
    case EMR_ROUNDRECT:
        fR.RoundRect(r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28));
        break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        // Bounding box at 8..24, start point at 24, end point at 32; ArcTo is drawn as a plain
        // arc.
        const TPointF start{double(r.S32(24)), double(r.S32(28))};
        const TPointF end{double(r.S32(32)), double(r.S32(36))};
        if (!r.Complete()) break;
        const TArcKind kind = type == EMR_CHORD ? TArcKind::Chord
                              : type == EMR_PIE ? TArcKind::Pie
                                                : TArcKind::Arc;
        fR.ArcShape(kind, r.S32(8), r.S32(12), r.S32(16), r.S32(20), start, end);
        break;
    }
    case EMR_SETARCDIRECTION:
        // Direction 2 means clockwise; any other value means counter-clockwise.
        s.Clockwise = r.U32(8) == 2;
        break;
    case EMR_BEGINPATH:
        fR.BeginPath();
        break;
    case EMR_ENDPATH:
        fR.EndPath();
        break;
    case EMR_CLOSEFIGURE:
        fR.CloseFigure();
        break;
    case EMR_FILLPATH:
        fR.FillPath();
        break;
    case EMR_STROKEANDFILLPATH:
        fR.StrokeAndFillPath();
        break;
    case EMR_STROKEPATH:
        fR.StrokePath();
        break;
    case EMR_SELECTCLIPPATH:
        fR.SelectClipPath();
        break;
    case EMR_ABORTPATH:
        fR.AbortPath();
        break;
    case EMR_FILLRGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        Region(type, r);
        break;
    case EMR_EXTSELECTCLIPRGN:
        SelectClipRegion(r);
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        Text(r, type == EMR_EXTTEXTOUTW);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        Blit(type, r);
        break;
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
        DibBits(type, r);
        break;
    default:
        break; // comments, palettes' realisation, colour management, ...
    }
    // Every type but end-of-file returns true, unhandled ones included, so playback goes on past
    // them.
    return true;
}

} // namespace

void PlayEnhancedMetafile(std::span<const uint8_t> file, TMetafileRenderer& renderer) {
    TEmfPlayer player(renderer);
    size_t at = 0;
    // A record needs at least its 8-byte header, so trailing bytes shorter than that end playback.
    while (at + 8 <= file.size()) {
        const TMetafileRecord head(file.subspan(at, 8));
        const uint32_t type = head.U32(0);
        const uint32_t size = head.U32(4);
        // The size is compared with the bytes left rather than added to `at`, so a huge size
        // cannot overflow.
        if (size < 8 || size > file.size() - at) break;
        if (!player.Play(type, TMetafileRecord(file.subspan(at, size))) || renderer.Exhausted())
            break;
        // Records are stepped over by their size rounded up to 4: a size of 13 moves on by 16.
        at += (size + 3) & ~size_t{3};
    }
}

} // namespace vellinor
