#pragma once
// Windows icons (.ico) and cursors (.cur): the directory, then one image per
// entry, either a device-independent bitmap with its transparency mask rows
// or, in newer files, a whole PNG.

#include <cstdint>
#include <memory>

namespace vellinor {

class TIEBitmap;
class TIEMask;
class TIOParamsVals;
class TStream;
struct TIOProgressRec;

// True for an icon (type 1) / cursor (type 2) directory at the stream's
// position; the position is restored.
bool ProbeIcon(TStream& stream);
bool ProbeCursor(TStream& stream);

// Reads entry IcoFrameIndex (counted among the entries with a size) into
// bitmap and fills IcoSizes / IcoBitCounts. A file that starts with "BM" is
// read as a BMP. Unless skipMask, mask receives the transparency (8 bits,
// 255 = opaque), or stays empty when every pixel is opaque. An index outside
// the directory changes nothing.
void ReadIcon(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool skipMask,
              std::unique_ptr<TIEMask>& mask, TIOProgressRec& progress, bool preview);

// The same for entry CurFrameIndex of a cursor, with its hot spot.
void ReadCursor(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool skipMask,
                std::unique_ptr<TIEMask>& mask, TIOProgressRec& progress, bool preview);

// Registers the icon and cursor readers with the front end.
void RegisterIconCodecs();

} // namespace vellinor
