#pragma once
// One image of an icon or cursor directory stored as a device-independent
// bitmap: a 40-byte information header, the palette, the colour rows and the
// 1-bit transparency rows (1 = transparent), all bottom-up; the header's
// height counts both parts.

#include "io/ico/IconDirectory.h"
#include "platform/Color.h"

#include <cstdint>
#include <memory>

namespace vellinor {

class TIEBitmap;
class TIEMask;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

struct TIconImageRequest {
    TIconKind Kind = TIconKind::Icon;
    TIconEntry Entry;
    // Colour of transparent pixels.
    TRGB Background{255, 255, 255};
    bool SkipMask = false;
    bool Preview = false;
};

// Reads the image at the stream's position (the entry's image offset). Fills
// the common fields of params; unless preview, the bitmap and, unless
// SkipMask, the mask (left empty when every pixel is opaque).
void ReadIconImage(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                   const TIconImageRequest& request, std::unique_ptr<TIEMask>& mask,
                   TIOProgressRec& progress);

} // namespace vellinor
