#pragma once
// The DICOM RLE coding of one frame: a 64-byte header (segment count and up
// to 15 segment offsets), then PackBits-coded segments, one per byte of each
// sample: for every sample in turn, its most significant byte first.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vellinor {

// Decodes one PackBits segment into exactly `size` bytes (missing bytes stay 0).
std::vector<uint8_t> UnpackBitsSegment(std::span<const uint8_t> segment, size_t size);

// Decodes a frame of width x height pixels with `samples` samples of
// `bitsAllocated` bits (8, 16 or 32) into frame; false for a damaged header
// or a sample layout the header does not hold.
bool DecodeDicomRleFrame(std::span<const uint8_t> data, int width, int height, int samples,
                         int bitsAllocated, TDicomFrame& frame);

} // namespace vellinor
