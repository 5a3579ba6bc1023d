/*
 * AddObject spends the reader's bytes in a fixed order: the kind, the template's geometry and
 * style fields, the font if the template has one, the polygon, the shadow, the text, and only then
 * AddShape. Reordering these reads changes what every saved fuzz input builds.
 */
#pragma once
// Objects made from untrusted bytes, for the fuzz targets of the vector layer.

#include "fuzz/FuzzReader.h"
#include "vect/REzoreZuDidu.h"

#include <cstdint>

namespace vellinor::fuzzing {

// A template from the bytes, added as the topmost object.
inline void AddObject(REzoreZuDidu& view, TFuzzReader& in) {
    view.SetShapeKind(-1, in.Byte() % 13);
    TVectShape& t = view.Shape(-1);
    t.Left = in.Int();
    t.Top = in.Int();
    t.Right = in.Int();
    t.Bottom = in.Int();
    t.Opacity = in.Int();
    t.PenStyle = in.Byte() % 8;
    // % keeps the sign of a negative number: Int -70 gives -6, so widths span -63 to 63.
    t.PenWidth = in.Int() % 64;
    t.FillStyle = in.Byte() % 9;
    t.Highlight = in.Byte() % 2;
    t.TextAlign = in.Byte() % 5;
    t.FontQuality = in.Byte() % 8;
    t.StartArrow = in.Byte() % 3;
    t.EndArrow = in.Byte() % 3;
    t.ArrowWidth = in.Int();
    t.ArrowLength = in.Int();
    t.ArcStart = in.Int() / 16.0;
    t.ArcEnd = in.Int() / 16.0;
    t.PenColor = static_cast<TColor>(in.Int()) & 0x00FFFFFF;
    t.FillColor = static_cast<TColor>(in.Int()) & 0x00FFFFFF;
    // Without a font these three reads are skipped, so the later fields take those bytes instead.
    if (t.Font) {
        t.Font->lfHeight = in.Int() % 400;
        t.Font->lfEscapement = in.Int();
        t.Font->lfItalic = in.Byte() % 2;
    }
    t.PolyPoints = {{in.Int(), in.Int()}, {in.Int(), in.Int()}, {in.Int(), in.Int()}};
    t.PolyBase = Rect(in.Int(), in.Int(), in.Int(), in.Int());
    t.PolyClosed = in.Byte() % 2;
    TIEVSoftShadow& shadow = view.ShapeShadow(-1);
    shadow.Enabled = in.Byte() % 2;
    shadow.Radius = (in.Int() % 200) / 8.0;
    shadow.OffsetX = in.Int() % 100;
    shadow.OffsetY = in.Int() % 100;
    shadow.Intensity = in.Int();
    view.SetShapeText(-1, in.Text(16));
    view.AddShape();
}

} // namespace vellinor::fuzzing
