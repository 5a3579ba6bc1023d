/*
 * Sizes a frame's sample buffer within size and data-backing limits, and turns stored values into
 * numbers that respect BitsStored and the sign.
 */
#include "io/dicom/DicomFrame.h"

#include "io/IOGuards.h"

#include <algorithm>
#include <new>

namespace vellinor {

bool TDicomFrame::Allocate(int width, int height, int samples, int bitsStored,
                           int64_t encodableSamples) {
    Values.clear();
    if (width <= 0 || height <= 0 || samples <= 0) return false;
    const int64_t count = int64_t{width} * height * samples;
    if (count > kMaxImagePixels) return false;
    // Frames of up to 16 << 20 samples skip the check against the data they came from.
    constexpr int64_t kUnbackedSamples = int64_t{16} << 20;
    if (encodableSamples >= 0 && count > kUnbackedSamples &&
        count / kTruncationTolerance > encodableSamples) {
        return false;
    }
    try {
        // On bad_alloc the fields keep their old values and Values stays empty from the clear
        // above.
        Values.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Width = width;
    Height = height;
    Samples = samples;
    // The clamp keeps the shifts in Number defined.
    BitsStored = std::clamp(bitsStored, 1, 32);
    return true;
}

int64_t TDicomFrame::Number(uint32_t value) const {
    if (BitsStored >= 32) return Signed ? int64_t{static_cast<int32_t>(value)} : int64_t{value};
    // Example: BitsStored 12, Signed, value 0xFFFF masks to 4095; the top bit is set, so the
    // result is 4095 - 4096 = -1.
    const uint32_t mask = (uint32_t{1} << BitsStored) - 1;
    value &= mask;
    if (Signed && (value >> (BitsStored - 1)) != 0)
        return int64_t{value} - (int64_t{1} << BitsStored);
    return value;
}

} // namespace vellinor
