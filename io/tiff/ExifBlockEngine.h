#pragma once
// The EXIF block of JPEG files ("Exif", two zero bytes, a little TIFF file)
// read and made by the TIFF codec; RegisterTiffCodec installs the two
// routines into the JPEG codec (io/jpeg/ExifBlock.h).

#include <cstdint>
#include <span>
#include <vector>

namespace vellinor {

class TIOParamsVals;

// The EXIF group of params from the block's first directory (HasExif set,
// the resolution taken from it when it has one), and the thumbnail of its
// second directory into ExifThumbnail. False when the block is no EXIF or
// its TIFF data cannot be read.
bool ParseTiffExifBlock(std::span<const uint8_t> block, TIOParamsVals& params);

// The block for the EXIF group of params, with the thumbnail (when there is
// one) as a second, old-style JPEG directory; the thumbnail is left out when
// the block would not fit in a JPEG segment. Empty when it cannot be built or
// does not fit even so.
std::vector<uint8_t> BuildTiffExifBlock(TIOParamsVals& params);

} // namespace vellinor
