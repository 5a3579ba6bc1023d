// Windows metafile records (16-bit coordinates; most records list their
// parameters last to first).

#include "io/metafile/MetafileBitmap.h"
#include "io/metafile/MetafileDC.h"
#include "io/metafile/MetafilePlayer.h"
#include "io/metafile/MetafileRecords.h"
#include "io/metafile/MetafileRenderer.h"
#include "platform/Canvas.h"
#include "platform/PlatformBitmap.h"

#include <vector>

namespace vellinor {

namespace {

enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_FILLREGION = 0x0228,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// Decodes one record at a time: each record's view starts at its six-byte head, so parameters
// start at byte 6. State and object records change the context fDC, and drawing records go to the
// renderer fR.
class TWmfPlayer {
public:
    // fDC is the renderer's own context, so objects and state set here are the ones the renderer
    // draws with.
    explicit TWmfPlayer(TMetafileRenderer& renderer) : fR(renderer), fDC(renderer.DC()) {}

    // False at the end-of-file record.
    bool Play(uint16_t function, const TMetafileRecord& r);

private:
    // Each point is two signed 16-bit words, x before y. A record too short for all count points
    // gives an empty list, not part of one.
    std::vector<TPointF> Points(const TMetafileRecord& r, size_t at, size_t count) const {
        std::vector<TPointF> points;
        if (!r.Has(at, count * 4)) return points;
        points.reserve(count);
        for (size_t i = 0; i < count; ++i)
            points.push_back({double(r.S16(at + 4 * i)), double(r.S16(at + 4 * i + 2))});
        return points;
    }
    void CreateFont(const TMetafileRecord& r);
    void TextOut(const TMetafileRecord& r);
    void ExtTextOut(const TMetafileRecord& r);
    void DibBlit(const TMetafileRecord& r, uint16_t function);
    void CreatePatternBrush(const TMetafileRecord& r, size_t dibAt);
    void FillRegion(uint16_t regionIndex);

    TMetafileRenderer& fR;
    TMetafileDC& fDC;
};

void TWmfPlayer::CreateFont(const TMetafileRecord& r) {
    TMetafileFont font;
    TLogFontA& lf = font.LogFont;
    lf.lfHeight = r.S16(6);
    lf.lfWidth = r.S16(8);
    lf.lfEscapement = r.S16(10);
    lf.lfOrientation = r.S16(12);
    lf.lfWeight = r.S16(14);
    lf.lfItalic = r.U8(16);
    lf.lfUnderline = r.U8(17);
    lf.lfStrikeOut = r.U8(18);
    lf.lfCharSet = r.U8(19);
    // Bytes 20 and 21 are not read.
    lf.lfQuality = r.U8(22);
    lf.lfPitchAndFamily = r.U8(23);
    // The face name is whatever follows byte 24, at most 32 bytes. A record that ends at 24 gives
    // an empty name.
    const size_t nameBytes = r.Size() > 24 ? std::min<size_t>(r.Size() - 24, 32) : 0;
    lf.SetFaceName(AnsiToUtf8(r.Bytes(24, nameBytes)));
    fDC.AddObject(font);
}

void TWmfPlayer::TextOut(const TMetafileRecord& r) {
    const size_t count = r.U16(6);
    // The string is padded to an even byte count before the coordinates: 5 characters give padded
    // 6, so y is read at 14 and x at 16.
    const size_t padded = (count + 1) & ~size_t{1};
    const std::string text = AnsiToUtf8(r.Bytes(8, count));
    const double y = r.S16(8 + padded), x = r.S16(10 + padded);
    // No options, clip rectangle or advances. Nothing is drawn when Complete rejects the record.
    if (r.Complete()) fR.Text(x, y, 0, nullptr, text, {});
}

void TWmfPlayer::ExtTextOut(const TMetafileRecord& r) {
    const double y = r.S16(6), x = r.S16(8);
    const size_t count = r.U16(10);
    const uint32_t options = r.U16(12);
    size_t at = 14;
    TRect rect;
    // The rectangle's four words come only when one of these options is set; otherwise the string
    // starts at byte 14.
    const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (hasRect) {
        rect = TRect{r.S16(14), r.S16(16), r.S16(18), r.S16(20)};
        at = 22;
    }
    const std::string text = AnsiToUtf8(r.Bytes(at, count));
    if (!r.Complete()) return;
    at += (count + 1) & ~size_t{1};
    std::vector<double> dx;
    // Advances are used only when all count of them fit after the padded string; otherwise dx
    // stays empty.
    if (r.Has(at, count * 2)) {
        for (size_t i = 0; i < count; ++i)
            dx.push_back(r.S16(at + 2 * i));
    }
    fR.Text(x, y, options, hasRect ? &rect : nullptr, text, dx);
}

void TWmfPlayer::DibBlit(const TMetafileRecord& r, uint16_t function) {
    const uint32_t rop = r.U32(6);
    double srcX = 0, srcY = 0, srcW = 0, srcH = 0, x = 0, y = 0, w = 0, h = 0;
    size_t dibAt = 0;
    bool bottomUpOrigin = false;
    // The record without a bitmap carries one more reserved word.
    const bool withBitmap = function == META_STRETCHDIB || function == META_SETDIBTODEV ||
                            r.Size() > (function == META_DIBBITBLT ? 24u : 28u);
    if (function == META_DIBBITBLT) {
        // Without a bitmap, the destination words sit two bytes later, past the reserved word.
        const size_t b = withBitmap ? 14 : 16;
        srcY = r.S16(10);
        srcX = r.S16(12);
        h = r.S16(b);
        w = r.S16(b + 2);
        y = r.S16(b + 4);
        x = r.S16(b + 6);
        // BitBlt copies a source the size of its destination.
        srcW = w;
        srcH = h;
        dibAt = 22;
    } else if (function == META_DIBSTRETCHBLT) {
        const size_t b = withBitmap ? 18 : 20;
        srcH = r.S16(10);
        srcW = r.S16(12);
        srcY = r.S16(14);
        srcX = r.S16(16);
        h = r.S16(b);
        w = r.S16(b + 2);
        y = r.S16(b + 4);
        x = r.S16(b + 6);
        dibAt = 26;
    } else if (function == META_STRETCHDIB) {
        srcH = r.S16(12);
        srcW = r.S16(14);
        srcY = r.S16(16);
        srcX = r.S16(18);
        h = r.S16(20);
        w = r.S16(22);
        y = r.S16(24);
        x = r.S16(26);
        dibAt = 28;
        bottomUpOrigin = true;
    } else { // META_SETDIBTODEV: copies pixels one to one
        srcH = h = r.S16(16);
        srcW = w = r.S16(18);
        srcY = r.S16(12);
        srcX = r.S16(14);
        y = r.S16(20);
        x = r.S16(22);
        dibAt = 24;
        bottomUpOrigin = true;
    }
    if (!r.Complete()) return;
    // A record without a bitmap becomes a brush fill of the destination through rop.
    if (!withBitmap) {
        fR.PatBlt(x, y, w, h, rop);
        return;
    }
    // The DIB runs from dibAt to the end of the record. One that does not decode draws nothing.
    const auto bitmap = DecodeMetafileDib(r.Bytes(dibAt, r.Size() - dibAt), {});
    if (!bitmap) return;
    int top = static_cast<int>(srcY);
    // These two measure the source from the bitmap's bottom row.
    if (bottomUpOrigin) top = bitmap->Height() - static_cast<int>(srcY + srcH);
    // With bottomUpOrigin, a bitmap 100 rows high with srcY 10 and srcH 20 gives top 70, so the
    // source is rows 70 to 90 counted from the top.
    const TRect source{static_cast<int>(srcX), top, static_cast<int>(srcX + srcW),
                       top + static_cast<int>(srcH)};
    // SETDIBTODEV copies pixels as they are, so its word at 6 is not used as a raster op.
    fR.Blit(x, y, w, h, *bitmap, source, function == META_SETDIBTODEV ? SRCCOPY : rop);
}

void TWmfPlayer::CreatePatternBrush(const TMetafileRecord& r, size_t dibAt) {
    TMetafileBrush brush;
    // A brush whose DIB is missing or does not decode keeps the colour it was built with. A
    // decoded one becomes its mean colour, so the pattern draws as a flat fill.
    if (r.Size() > dibAt) {
        if (const auto bitmap = DecodeMetafileDib(r.Bytes(dibAt, r.Size() - dibAt), {})) {
            brush.Color = MeanColor(*bitmap);
        }
    }
    fDC.AddObject(brush);
}

void TWmfPlayer::FillRegion(uint16_t regionIndex) {
    // Only a region object counts. A missing index, or an object of another kind, fills nothing.
    const auto* region = std::get_if<TMetafileRegion>(fDC.Object(regionIndex));
    if (region == nullptr) return;
    const TRect& b = region->Bounds;
    // Only the region's bounding box is filled, as a logical rectangle with the selected brush.
    // The sizes are taken as double so Right - Left cannot overflow int.
    fR.PatBlt(b.Left, b.Top, double(b.Right) - b.Left, double(b.Bottom) - b.Top, PATCOPY);
}

// Returns false only for the end-of-file record. Every other function, known or not, lets playback
// go on.
bool TWmfPlayer::Play(uint16_t function, const TMetafileRecord& r) {
    TMetafileState& s = fDC.State;
    switch (function) {
    case META_EOF:
        return false;
    case META_SAVEDC:
        fDC.Save();
        break;
    case META_RESTOREDC:
        // The argument is read as signed, so a negative value reaches Restore as it is.
        fDC.Restore(r.S16(6));
        break;
    case META_SETBKMODE:
        s.BkMode = r.U16(6);
        break;
    case META_SETMAPMODE:
        fDC.SetMapMode(r.U16(6));
        break;
    case META_SETROP2:
        // Codes outside 1..16 are pinned to the nearer end: 0 becomes 1 and 20 becomes 16.
        s.Rop2 = std::clamp<int>(r.U16(6), 1, 16);
        break;
    case META_SETPOLYFILLMODE:
        s.PolyFillMode = r.U16(6);
        break;
    case META_SETTEXTALIGN:
        s.TextAlign = r.U16(6);
        break;
    case META_SETBKCOLOR:
        s.BkColor = r.U32(6);
        break;
    case META_SETTEXTCOLOR:
        s.TextColor = r.U32(6);
        break;
    case META_SETWINDOWORG:
        // Parameters are stored last to first: y at 6, x at 8.
        fDC.SetWindowOrg(r.S16(8), r.S16(6));
        break;
    case META_SETWINDOWEXT:
        fDC.SetWindowExt(r.S16(8), r.S16(6));
        break;
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETVIEWPORTORG:
    case META_SCALEVIEWPORTEXT:
        // The viewport is the bitmap the picture is fitted to; a file's own
        // viewport is in units of a device we do not know and would undo the fit.
        break;
    case META_OFFSETWINDOWORG:
        // The offsets are added to the current origin, x from byte 8 and y from byte 6.
        fDC.SetWindowOrg(s.WindowOrg.X + r.S16(8), s.WindowOrg.Y + r.S16(6));
        break;
    case META_SCALEWINDOWEXT: {
        const int yDen = r.S16(6), yNum = r.S16(8), xDen = r.S16(10), xNum = r.S16(12);
        if (xDen != 0 && yDen != 0) {
            // Integer scaling: an extent of 1000 with numerator 1 and denominator 3 becomes 333. A
            // zero denominator leaves the extent as it was.
            fDC.SetWindowExt(s.WindowExt.X * xNum / xDen, s.WindowExt.Y * yNum / yDen);
        }
        break;
    }
    case META_MOVETO:
        fR.MoveTo(r.S16(8), r.S16(6));
        break;
    case META_LINETO:
        fR.LineTo(r.S16(8), r.S16(6));
        break;
    case META_RECTANGLE:
        // Bottom is at 6, right at 8, top at 10 and left at 12. They are passed as left, top,
        // right, bottom.
        fR.Rectangle(r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    case META_ELLIPSE:
        fR.Ellipse(r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    case META_ROUNDRECT:
        fR.RoundRect(r.S16(16), r.S16(14), r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point comes first in the record, then the start, then the box at 14 to 20.
        const TPointF end{double(r.S16(8)), double(r.S16(6))};
        const TPointF start{double(r.S16(12)), double(r.S16(10))};
        const TArcKind kind = function == META_ARC   ? TArcKind::Arc
                              : function == META_PIE ? TArcKind::Pie
                                                     : TArcKind::Chord;
        if (r.Complete()) fR.ArcShape(kind, r.S16(20), r.S16(18), r.S16(16), r.S16(14), start, end);
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        // A count that is not positive as a signed word gives no points. Points also gives none
        // when the record holds fewer points than counted.
        const std::vector<TPointF> points = Points(r, 8, r.S16(6) > 0 ? r.U16(6) : 0);
        if (function == META_POLYGON) {
            fR.Polygon(points);
        } else {
            fR.Polyline(points);
        }
        break;
    }
    case META_POLYPOLYGON: {
        const size_t polygons = r.U16(6);
        std::vector<int> counts;
        size_t total = 0;
        // Counts stop at the end of the record. The points are read after the whole declared count
        // array, however much of it was read.
        for (size_t i = 0; i < polygons && r.Has(8 + 2 * i, 2); ++i) {
            counts.push_back(r.U16(8 + 2 * i));
            total += counts.back();
        }
        fR.PolyPolygon(Points(r, 8 + 2 * polygons, total), counts);
        break;
    }
    case META_INTERSECTCLIPRECT:
        fR.IntersectClip(r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    case META_EXCLUDECLIPRECT:
        fR.ExcludeClip(r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    case META_SETPIXEL:
        // The colour is at 6, then y at 10 and x at 12.
        fR.SetPixel(r.S16(12), r.S16(10), r.U32(6));
        break;
    case META_PATBLT:
        fR.PatBlt(r.S16(16), r.S16(14), r.S16(12), r.S16(10), r.U32(6));
        break;
    case META_TEXTOUT:
        TextOut(r);
        break;
    case META_EXTTEXTOUT:
        ExtTextOut(r);
        break;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
        DibBlit(r, function);
        break;
    case META_SELECTOBJECT:
        fDC.SelectObject(r.U16(6));
        break;
    case META_DELETEOBJECT:
        fDC.DeleteObject(r.U16(6));
        break;
    case META_SELECTCLIPREGION: {
        const auto* region = std::get_if<TMetafileRegion>(fDC.Object(r.U16(6)));
        // A name that is not a region removes the clip. Of a region, only its bounding box becomes
        // the clip.
        fR.SetClip(region != nullptr ? &region->Bounds : nullptr);
        break;
    }
    case META_FILLREGION: {
        // The region painted with the brush the record names.
        const TMetafileBrush saved = s.Brush;
        fDC.SelectObject(r.U16(8));
        FillRegion(r.U16(6));
        // The earlier brush comes back, so the record's brush is selected only for this fill.
        s.Brush = saved;
        break;
    }
    case META_PAINTREGION:
        FillRegion(r.U16(6));
        break;
    case META_CREATEPENINDIRECT: {
        TMetafilePen pen;
        pen.Style = r.U16(6);
        // The width is the first word of its point; the word at 10 is not read.
        pen.Width = r.S16(8);
        pen.Color = r.U32(12);
        fDC.AddObject(pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        TMetafileBrush brush;
        brush.Style = r.U16(6);
        brush.Color = r.U32(8);
        brush.Hatch = r.U16(12);
        fDC.AddObject(brush);
        break;
    }
    case META_CREATEFONTINDIRECT:
        CreateFont(r);
        break;
    case META_CREATEPATTERNBRUSH:
        CreatePatternBrush(r, r.Size());
        break;
    case META_DIBCREATEPATTERNBRUSH:
        // This record's DIB starts at byte 10.
        CreatePatternBrush(r, 10);
        break;
    case META_CREATEREGION: {
        TMetafileRegion region;
        // Only the bounding box, in words 18 to 24, is kept; no scan lines are read.
        region.Bounds = TRect{r.S16(18), r.S16(20), r.S16(22), r.S16(24)};
        fDC.AddObject(region);
        break;
    }
    case META_CREATEPALETTE: {
        TMetafilePalette palette;
        const size_t count = r.U16(8);
        // Entries stop at the end of the record. Each takes four bytes, and the fourth is not
        // used.
        for (size_t i = 0; i < count && r.Has(10 + 4 * i, 4); ++i)
            palette.Entries.push_back(
                MakeRGB(r.U8(10 + 4 * i), r.U8(11 + 4 * i), r.U8(12 + 4 * i)));
        fDC.AddObject(std::move(palette));
        break;
    }
    default:
        break; // escapes, palettes' realisation, flood fills, ...
    }
    return true;
}

} // namespace

// Plays records in order until one of four things happens: the end-of-file record, the renderer's
// budget running out, a record under six bytes, or a record running past the data.
void PlayWindowsMetafile(std::span<const uint8_t> records, TMetafileRenderer& renderer) {
    TWmfPlayer player(renderer);
    size_t at = 0;
    while (at + 6 <= records.size()) {
        const TMetafileRecord head(records.subspan(at, 6));
        // The size field counts 16-bit words, so 3 words make the smallest, 6-byte record.
        // Multiplying in 64 bits keeps a huge field from wrapping.
        const uint64_t size = uint64_t{head.U32(0)} * 2;
        // records.size() - at cannot underflow, since the loop keeps at + 6 within the data.
        if (size < 6 || size > records.size() - at) break;
        const uint16_t function = head.U16(4);
        // Each record gets a view from its own head, so its parameter offsets begin at 6.
        if (!player.Play(function, TMetafileRecord(records.subspan(at, size))) ||
            renderer.Exhausted())
            break;
        at += size;
    }
}

} // namespace vellinor
