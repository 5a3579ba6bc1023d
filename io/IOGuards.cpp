/*
 * SetupImage asks ImageSizeRefusal, which builds a message only when ImageSizeAcceptable refuses.
 * ImageSizeAcceptable begins with ImageByteSize, so an overflowing byte count is ruled out before
 * the pixel count is tested. ReadBlock caps its length by BytesLeft, so a short or unsized stream
 * gives a short block instead of a large allocation. No state is kept between calls.
 */
#include "io/IOGuards.h"

#include "image/TIEBitmap.h"
#include "io/TIOProgressRec.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vellinor {

int64_t ImageByteSize(int64_t width, int64_t height, TIEPixelFormat format) {
    if (width <= 0 || height <= 0 || !IsValidPixelFormat(format) || format == ieNull) return -1;
    if (width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    // Rows are padded to 32 bits; the int cast holds because width was checked against INT32_MAX
    // above.
    const int64_t rowBytes = TIEBitmap::ComputeRowBytes(static_cast<int>(width), format, 32);
    if (rowBytes <= 0 || rowBytes > std::numeric_limits<int32_t>::max()) return -1;
    // Division keeps the product below from overflowing: with rowBytes of 3,000,000, height may be
    // at most INT64_MAX / 3,000,000.
    if (height > std::numeric_limits<int64_t>::max() / rowBytes) return -1;
    return rowBytes * height;
}

bool ImageSizeAcceptable(int64_t width, int64_t height, TIEPixelFormat format,
                         int64_t encodablePixels) {
    const int64_t bytes = ImageByteSize(width, height, format);
    if (bytes < 0) return false;
    // ImageByteSize already refused a height of 0 or less, so this divides by at least 1 and tests
    // width x height against the limit without forming the product.
    if (width > kMaxImagePixels / height) return false; // width x height > 1 gigapixel
    if (bytes <= kUnbackedAllowance || encodablePixels < 0) return true;
    const int64_t pixels = width * height;
    // A 10,000 x 10,000 picture above the allowance passes with 30,000,000 encodable pixels
    // (30,000,000 >= 100,000,000 / 4 = 25,000,000) and is refused with 20,000,000.
    return encodablePixels >= pixels / kTruncationTolerance;
}

int64_t EncodablePixels(int64_t bytes, double pixelsPerByte) {
    if (bytes <= 0 || pixelsPerByte <= 0) return 0;
    const double pixels = static_cast<double>(bytes) * pixelsPerByte;
    // The cap keeps the double-to-int64 conversion in range; for example, 1,000 bytes at RLE8's
    // 255/2 give 127,500 pixels.
    if (pixels >= static_cast<double>(std::numeric_limits<int64_t>::max() / 2)) {
        return std::numeric_limits<int64_t>::max() / 2;
    }
    return static_cast<int64_t>(std::ceil(pixels));
}

std::string ImageSizeRefusal(int64_t width, int64_t height, TIEPixelFormat format,
                             int64_t encodablePixels) {
    if (ImageSizeAcceptable(width, height, format, encodablePixels)) return {};
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) return "the picture claims a size of " + size;
    // This repeats the failed checks only to choose the message; SaturatingMul keeps huge sides
    // from overflowing. Whatever fails neither check was refused for its data size.
    if (SaturatingMul(width, height) > kMaxImagePixels || ImageByteSize(width, height, format) < 0)
        return "the picture claims " + size + " pixels, more than the limit of " +
               std::to_string(kMaxImagePixels) + " pixels";
    return "the picture claims " + size + " pixels, far more than its data can hold";
}

bool SetupImage(TIEBitmap& bitmap, int64_t width, int64_t height, TIEPixelFormat format,
                TIOProgressRec& progress, int64_t encodablePixels) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (const std::string why = ImageSizeRefusal(width, height, format, encodablePixels);
        !why.empty()) {
        progress.Fail(why);
        return false;
    }
    if (!bitmap.Setup(static_cast<int>(width), static_cast<int>(height), format)) {
        progress.Fail("not enough memory for a picture of " + size + " pixels");
        return false;
    }
    return true;
}

int64_t BytesLeft(TStream& stream) {
    const int64_t position = stream.Position();
    const int64_t size = stream.Size();
    // A negative position or one at or past the end gives 0, so ReadBlock then reads nothing.
    if (position < 0 || size <= position) return 0;
    return size - position;
}

std::vector<uint8_t> ReadBlock(TStream& stream, int64_t claimed) {
    // A negative claim becomes 0; a claim of 1,000,000 with 300 bytes left allocates 300.
    const int64_t length = std::min(std::max<int64_t>(claimed, 0), BytesLeft(stream));
    std::vector<uint8_t> block(static_cast<size_t>(length));
    const int64_t got = length > 0 ? stream.Read(block.data(), length) : 0;
    // The block shrinks to what Read returned, and a negative return leaves it empty.
    block.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return block;
}

} // namespace vellinor
