/*
 * Decodes one DICOM RLE frame. DecodeDicomRleFrame reads the segment count and start offsets from
 * the 64-byte header and passes each segment's byte range to UnpackBitsSegment, which expands it
 * to one byte per pixel. It then ORs each of those bytes into frame.Values at that byte's place in
 * the sample. Segment s * bytesPerSample + b carries byte b of sample s, and b = 0 is the most
 * significant byte.
 */
#include "io/dicom/DicomRle.h"

#include "io/IOGuards.h"

#include <algorithm>
#include <cstring>

namespace vellinor {

std::vector<uint8_t> UnpackBitsSegment(std::span<const uint8_t> segment, size_t size) {
    // The output starts zero-filled, so a segment that ends early leaves its remaining pixels 0
    // rather than failing.
    std::vector<uint8_t> out(size, 0);
    size_t o = 0;
    size_t i = 0;
    while (o < size && i < segment.size()) {
        const auto n = static_cast<int8_t>(segment[i++]);
        if (n >= 0) {
            // A literal header n copies n + 1 bytes, cut to the room left in out and to the bytes
            // left in the segment. For example, header 2 with one byte remaining copies 1.
            const size_t count = std::min<size_t>({size_t(n) + 1, size - o, segment.size() - i});
            std::memcpy(out.data() + o, segment.data() + i, count);
            o += count;
            // The input index advances by the full run length even when the copy was cut, which
            // ends the loop on a short segment.
            i += size_t(n) + 1;
        } else if (n != -128) {
            // A repeat header with no byte after it ends decoding. Otherwise the next byte is
            // written 1 - n times (n = -3 gives 4), and -128 is skipped as a no-op.
            if (i >= segment.size()) break;
            const size_t count = std::min<size_t>(size_t(1 - n), size - o);
            std::memset(out.data() + o, segment[i++], count);
            o += count;
        }
    }
    return out;
}

bool DecodeDicomRleFrame(std::span<const uint8_t> data, int width, int height, int samples,
                         int bitsAllocated, TDicomFrame& frame) {
    if (data.size() < 64 || (bitsAllocated != 8 && bitsAllocated != 16 && bitsAllocated != 32)) {
        return false;
    }
    const int bytesPerSample = bitsAllocated / 8;
    const uint32_t segments = LoadLE32(data.data());
    // The header needs a segment for every byte of every sample (3 samples of 16 bits need 6) and
    // has room for at most 15 offsets.
    if (segments < static_cast<uint32_t>(samples * bytesPerSample) || segments > 15) return false;
    if (!frame.Allocate(width, height, samples, bitsAllocated)) return false;
    const size_t pixels = static_cast<size_t>(width) * height;
    for (int s = 0; s < samples; ++s) {
        for (int b = 0; b < bytesPerSample; ++b) {
            const int index = s * bytesPerSample + b;
            const uint32_t start = LoadLE32(data.data() + 4 + 4 * index);
            // The last used segment runs to the end of data; every other one ends at the next
            // offset.
            const uint32_t end = index + 1 < static_cast<int>(segments)
                                     ? LoadLE32(data.data() + 8 + 4 * index)
                                     : static_cast<uint32_t>(data.size());
            if (start < 64 || start > data.size()) return false;
            // An end before start yields an empty segment, and an end past the data is cut to it.
            const size_t stop = std::clamp<size_t>(end, start, data.size());
            const std::vector<uint8_t> bytes =
                UnpackBitsSegment(data.subspan(start, stop - start), pixels);
            // With 16 bits, byte 0 is shifted by 8 and byte 1 by 0.
            const int shift = 8 * (bytesPerSample - 1 - b);
            for (size_t p = 0; p < pixels; ++p)
                frame.Values[p * samples + s] |= uint32_t{bytes[p]} << shift;
        }
    }
    return true;
}

} // namespace vellinor
