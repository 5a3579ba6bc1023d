#pragma once
// EXIF blocks in APP1 segments: "Exif", two zero bytes, then a little TIFF
// file. Reading and building that TIFF file is the TIFF codec's work, which
// installs the two routines here; until then no block is parsed or built,
// and an EXIF segment travels unchanged in the marker list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellinor {

class TIEBitmap;
class TIOParamsVals;

// The block begins with the text "Exif" and its zero byte.
bool IsExifBlock(std::span<const uint8_t> block);

// Fills the EXIF group (HasExif, ExifThumbnail, ...) from an EXIF block.
// ParseExifBlock also keeps the block in ExifAsRead.
using TExifParseRoutine = bool (*)(std::span<const uint8_t> block, TIOParamsVals& params);
// The EXIF block of params' EXIF group (empty when it cannot be built).
using TExifBuildRoutine = std::vector<uint8_t> (*)(TIOParamsVals& params);
void InstallExifRoutines(TExifParseRoutine parse, TExifBuildRoutine build);

// False when the block is not EXIF or no parser is installed.
bool ParseExifBlock(std::span<const uint8_t> block, TIOParamsVals& params);
// Empty when no builder is installed.
std::vector<uint8_t> BuildExifBlock(TIOParamsVals& params);

// A thumbnail as a JPEG no longer than room: the best quality from 90 down
// to 30 that fits; empty when none fits.
std::vector<uint8_t> ExifThumbnailJpeg(TIEBitmap& thumbnail, size_t room);

// The EXIF block a save writes. While the EXIF fields are as the file had
// them, apart from what follows the picture (its size, orientation and
// thumbnail), it is the block as read (ExifAsRead) with only those changed
// where they stand: maker notes, tags this program does not know and the
// layout stay byte for byte. Otherwise, or without a block as read, it is
// built from the fields.
std::vector<uint8_t> ExifBlockToWrite(TIOParamsVals& params);

} // namespace vellinor
