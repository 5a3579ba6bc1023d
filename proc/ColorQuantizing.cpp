// The colour-to-palette step of TIEBitmap::ConvertTo(ie8p), through
// TIEQuantizer (declared in image/ColorQuantizing.h).

#include "image/ColorQuantizing.h"

#include "image/TIEBitmap.h"
#include "proc/TIEQuantizer.h"

namespace vellinor {

void QuantizeToPalette(TIEBitmap& rgb, std::span<TRGB> palette, int colors, TIEBitmap& indices) {
    TIEQuantizer quantizer(rgb, palette, colors);
    for (int y = 0; y < indices.Height(); ++y) {
        const auto* src = reinterpret_cast<const TRGB*>(rgb.Row(y));
        quantizer.MapRow(src, indices.Row(y), indices.Width());
    }
}

} // namespace vellinor
