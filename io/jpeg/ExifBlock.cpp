/*
 * Connects the JPEG writer to EXIF routines installed at run time, and decides which EXIF block a
 * save writes. Parsing and building go through two atomic function pointers set by
 * InstallExifRoutines; until they are set, parsing fails and building yields an empty block.
 * ExifBlockToWrite parses the block kept from reading and compares its fields with the current
 * ones by building both. When only picture-following facts differ, it patches the kept bytes
 * through the ExifInPlace functions instead of building a new block.
 */
#include "io/jpeg/ExifBlock.h"

#include "image/TIEBitmap.h"
#include "io/TIOParamsVals.h"
#include "io/TIOProgressRec.h"
#include "io/jpeg/ExifInPlace.h"
#include "io/jpeg/JpegCodec.h"
#include "platform/Stream.h"

#include <atomic>
#include <cstring>
#include <exception>

namespace vellinor {

namespace {

// Atomic so that an install on one thread and a read on another see a whole pointer. Each caller
// loads the pointer once into a local, so the null check and the call use the same routine.
std::atomic<TExifParseRoutine> gParse{nullptr};
std::atomic<TExifBuildRoutine> gBuild{nullptr};

} // namespace

// Five bytes are compared, so the zero after "Exif" must match too; shorter spans are rejected
// before memcmp reads them.
bool IsExifBlock(std::span<const uint8_t> block) {
    return block.size() >= 5 && std::memcmp(block.data(), "Exif", 5) == 0;
}

void InstallExifRoutines(TExifParseRoutine parse, TExifBuildRoutine build) {
    gParse = parse;
    gBuild = build;
}

bool ParseExifBlock(std::span<const uint8_t> block, TIOParamsVals& params) {
    const TExifParseRoutine parse = gParse;
    if (parse == nullptr || !IsExifBlock(block) || !parse(block, params)) return false;
    // The raw block is kept only after the installed parser accepted it.
    params.ExifAsRead.assign(block.begin(), block.end());
    return true;
}

std::vector<uint8_t> BuildExifBlock(TIOParamsVals& params) {
    const TExifBuildRoutine build = gBuild;
    return build != nullptr ? build(params) : std::vector<uint8_t>{};
}

namespace {

// The 16-bit segment length is at most 65535 and counts its own two bytes, leaving 65533 for the
// payload.
constexpr size_t kLargestSegment = 65533; // an APP1 payload

bool SamePictures(const TIEBitmap* a, const TIEBitmap* b) {
    // With a null or void picture on either side the result is a pointer comparison: two null
    // pointers match, and null against a picture does not.
    if (a == nullptr || b == nullptr || a->IsVoid() || b->IsVoid()) return a == b;
    if (a->Width() != b->Width() || a->Height() != b->Height() ||
        a->PixelFormat() != b->PixelFormat())
        return false;
    // Rows are compared over PackedRowBytes only, so bytes past a row's packed width are not
    // looked at.
    const size_t bytes = static_cast<size_t>(a->PackedRowBytes());
    for (int y = 0; y < a->Height(); ++y)
        if (std::memcmp(a->Row(y), b->Row(y), bytes) != 0) return false;
    return true;
}

// The EXIF fields alike in both but for those that follow the picture (its
// size, orientation, resolution and thumbnail): compared by the blocks they
// build, the thumbnails left out of both.
bool FieldsAsRead(const TIOParamsVals& params, TIOParamsVals& asRead) {
    TIOParamsVals current;
    // Only the TIOExifFields part of params is copied. asRead then takes params' picture-following
    // values, so those can never be the difference, and equal built blocks mean every other field
    // is as read.
    static_cast<TIOExifFields&>(current) = params;
    asRead.ExifPixelXDimension = params.ExifPixelXDimension;
    asRead.ExifPixelYDimension = params.ExifPixelYDimension;
    asRead.ExifOrientation = params.ExifOrientation;
    asRead.ExifResolutionX = params.ExifResolutionX;
    asRead.ExifResolutionY = params.ExifResolutionY;
    asRead.FreeExifThumbnail();
    return BuildExifBlock(asRead) == BuildExifBlock(current);
}

} // namespace

std::vector<uint8_t> ExifThumbnailJpeg(TIEBitmap& thumbnail, size_t room) {
    TIEBitmap copy;
    copy.CopyFrom(thumbnail);
    TIOParamsVals settings;
    settings.JpegOptimalHuffman = true; // smaller tables: thumbnails are mostly tables
    // Quality falls 90, 80, ..., 30, seven tries at most, and the first encoding that fits room is
    // returned.
    for (int quality = 90; quality >= 30; quality -= 10) {
        settings.JpegQuality = quality;
        TMemoryStream bytes;
        TIOProgressRec progress;
        try {
            WriteJpegStream(bytes, copy, settings, progress);
        } catch (const std::exception&) {
            // A failed encode ends the search instead of trying a lower quality.
            return {};
        }
        if (bytes.Data().size() <= room) return {bytes.Data().begin(), bytes.Data().end()};
    }
    return {};
}

std::vector<uint8_t> ExifBlockToWrite(TIOParamsVals& params) {
    if (params.ExifAsRead.empty()) return BuildExifBlock(params);
    TIOParamsVals asRead;
    if (!ParseExifBlock(params.ExifAsRead, asRead)) return BuildExifBlock(params);
    // Taken before FieldsAsRead, which frees asRead's thumbnail.
    const bool sameThumbnail = SamePictures(asRead.ExifThumbnail(), params.ExifThumbnail());
    if (!FieldsAsRead(params, asRead)) return BuildExifBlock(params); // a field was changed
    std::vector<uint8_t> block = params.ExifAsRead;
    SetExifPictureFacts(block, params.ExifPixelXDimension, params.ExifPixelYDimension,
                        params.ExifOrientation);
    SetExifResolution(block, params.ExifResolutionX, params.ExifResolutionY);
    if (sameThumbnail || ExifThumbnailOf(block).empty()) return block;
    TIEBitmap* thumbnail = params.ExifThumbnail();
    // With room SIZE_MAX, the first try at quality 90 is returned unless the encode throws. The
    // size limit is applied afterwards by ReplaceExifThumbnailAtEnd.
    const std::vector<uint8_t> bytes = thumbnail != nullptr && !thumbnail->IsVoid()
                                           ? ExifThumbnailJpeg(*thumbnail, SIZE_MAX)
                                           : std::vector<uint8_t>{};
    // When there is no new thumbnail, or the block would pass an APP1 payload, the thumbnail is
    // unlinked so the old one, which no longer matches, is not written.
    if (bytes.empty() || !ReplaceExifThumbnailAtEnd(block, bytes, kLargestSegment))
        DropExifThumbnail(block);
    return block;
}

} // namespace vellinor
