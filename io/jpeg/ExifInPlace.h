#pragma once
// Changing an EXIF block where it stands: the few facts that follow the
// picture (its size, its orientation, its thumbnail) are written over their
// old values, and every other byte, maker notes and tags this program does
// not know included, stays as the camera wrote it. The block keeps its
// length, so a segment can be rewritten in place in a file already written.
// The block is the APP1 payload, starting with "Exif" and two zero bytes.

#include <cstdint>
#include <span>

namespace vellinor {

// The JPEG thumbnail the block carries (its second directory), or empty.
std::span<const uint8_t> ExifThumbnailOf(std::span<const uint8_t> block);

// The new thumbnail written over the old one, its length entry updated and
// the bytes it leaves unused zeroed. False (nothing changed) when the block
// has no thumbnail or the new one is longer.
bool ReplaceExifThumbnail(std::span<uint8_t> block, std::span<const uint8_t> thumbnail);

// The thumbnail left out: the first directory no longer links the second.
bool DropExifThumbnail(std::span<uint8_t> block);

// PixelXDimension and PixelYDimension (where the block has them) set to the
// picture's stored size, and Orientation (where it has one) to orientation.
// False when the block cannot be walked.
bool SetExifPictureFacts(std::span<uint8_t> block, int width, int height, int orientation);

} // namespace vellinor
