#pragma once
// Sequential Huffman-coded DCT JPEG of 12 bits per sample (the extended
// process, frame header SOF1), which the 8-bit JPEG library cannot read: one
// grey component, restart intervals.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>

namespace vellinor {

// The sample precision of the stream's frame header; 0 when there is none.
int JpegFramePrecision(std::span<const uint8_t> data);

// Decodes a one-component sequential DCT stream into frame (BitsStored = the
// precision). False for other streams or damage (the rows decoded stay).
bool DecodeExtendedJpeg(std::span<const uint8_t> data, TDicomFrame& frame);

} // namespace vellinor
