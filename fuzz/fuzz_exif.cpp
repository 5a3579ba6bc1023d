// libFuzzer target: the EXIF block parser fed directly (a block starts with
// "Exif\0\0"; an input that is a JPEG file gives its APP1 block, so that the
// corpus JPEGs seed it), then the block built again from what it found and
// parsed once more; and the block changed where it stands.

#include "io/TIOParamsVals.h"
#include "io/jpeg/ExifBlock.h"
#include "io/jpeg/ExifInPlace.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

using namespace vellinor;

namespace {

// The EXIF block of a JPEG's APP1 segment, or the input itself.
std::span<const uint8_t> ExifBlockOf(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return bytes;
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        const size_t length = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (marker == 0xDA || length < 2 || at + 2 + length > bytes.size()) break;
        const std::span<const uint8_t> segment = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && segment.size() >= 6 &&
            std::memcmp(segment.data(), "Exif\0\0", 6) == 0)
            return segment;
        at += 2 + length;
    }
    return bytes;
}

// The changes made where the block stands, on a copy.
void ChangeInPlace(std::span<const uint8_t> block) {
    std::vector<uint8_t> copy(block.begin(), block.end());
    const std::span<const uint8_t> thumbnail = ExifThumbnailOf(copy);
    const std::vector<uint8_t> shorter(thumbnail.size() / 2 + 1, 0x5A);
    ReplaceExifThumbnail(copy, shorter);
    SetExifPictureFacts(copy, 70000, 3, 6);
    DropExifThumbnail(copy);
    ExifThumbnailOf(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> block = ExifBlockOf(std::span<const uint8_t>(data, size));
    IsExifBlock(block);
    ChangeInPlace(block);
    TIOParamsVals params;
    if (!ParseExifBlock(block, params)) return 0;
    const std::vector<uint8_t> rebuilt = BuildExifBlock(params);
    if (rebuilt.empty()) return 0;
    TIOParamsVals again;
    ParseExifBlock(rebuilt, again);
    return 0;
}
