#pragma once
// Windows metafiles (.wmf, with or without the placeable header) and enhanced
// metafiles (.emf), rendered by our own player on the drawing layer.

#include "platform/Color.h"

#include <cstdint>
#include <span>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;
struct TIOProgressRec;

// The largest width or height a metafile is rendered at.
constexpr int MetafileMaxSize = 8000;

// Renders the metafile into bitmap (ie24RGB). width and height: both >= 0
// give exactly that size; one negative keeps the picture's aspect ratio
// with the other; both negative give the picture's own size; a 0 does
// nothing. The larger side is limited to MetafileMaxSize. The untouched
// area is `background`; with withAlpha it becomes transparent in the
// bitmap's alpha plane. Preview: the parameters only. Drawing stops (the
// abort flag raised, what was drawn kept) once the shapes have covered the
// picture some 64 times over.
void ImportMetafile(std::span<const uint8_t> metafile, int width, int height, bool withAlpha,
                    TColor background, TIEBitmap& bitmap, TIOParamsVals& params,
                    TIOProgressRec& progress, bool preview = false);

// Registers the WMF and EMF readers with the front end.
void RegisterMetafileCodecs();

} // namespace vellinor
