#pragma once
// Changing an EXIF block where it stands: the few facts that follow the
// picture (its size, its orientation, its thumbnail) are written over their
// old values, and every other byte, maker notes and tags this program does
// not know included, stays as the camera wrote it. The block keeps its
// length, so a segment can be rewritten in place in a file already written.
// The block is the APP1 payload, starting with "Exif" and two zero bytes.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vellinor {

// The width and height a JPEG's frame header gives (a thumbnail's, without
// decoding it); 0 x 0 without one.
std::pair<uint32_t, uint32_t> JpegFrameSize(std::span<const uint8_t> jpeg);

// The JPEG thumbnail the block carries (its second directory), or empty.
std::span<const uint8_t> ExifThumbnailOf(std::span<const uint8_t> block);

// The new thumbnail written over the old one, its length entry (and the
// second directory's size and strip tags, where it has them) updated and the
// bytes it leaves unused zeroed. False (nothing changed) when the block
// has no thumbnail or the new one is longer.
bool ReplaceExifThumbnail(std::span<uint8_t> block, std::span<const uint8_t> thumbnail);

// The same for a block that may change its length: when the old thumbnail
// is the last thing in the block, the new one takes its place and the block
// ends with it (shorter or longer); elsewhere it is written over the old one
// when it fits, else at the block's end (the old bytes zeroed), up to limit
// bytes in all. False (nothing changed) when the block has no thumbnail or
// would pass limit.
bool ReplaceExifThumbnailAtEnd(std::vector<uint8_t>& block, std::span<const uint8_t> thumbnail,
                               size_t limit);

// The thumbnail left out: the first directory no longer links the second.
bool DropExifThumbnail(std::span<uint8_t> block);

// PixelXDimension and PixelYDimension (where the block has them) set to the
// picture's stored size, and Orientation (where it has one) to orientation.
// False when the block cannot be walked.
bool SetExifPictureFacts(std::span<uint8_t> block, int width, int height, int orientation);

// XResolution and YResolution (where the block has them as rationals) set
// to x and y, each only where its value differs. False when the block cannot
// be walked.
bool SetExifResolution(std::span<uint8_t> block, double x, double y);

} // namespace vellinor
