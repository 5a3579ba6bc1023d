#pragma once
// The lossless process of JPEG (ITU-T T.81 process 14, frame header SOF3):
// Huffman-coded differences from one of seven predictors, 2 to 16 bits per
// sample, with restart intervals and any number of components of sampling
// factor 1, interleaved or in separate scans.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>

namespace vellinor {

// Decodes the stream into frame (samples interleaved, BitsStored = the
// precision). False when the stream is not a lossless JPEG this decoder
// reads or is damaged before any sample could be decoded; a stream that
// ends early keeps the samples decoded and returns false.
bool DecodeLosslessJpeg(std::span<const uint8_t> data, TDicomFrame& frame);

} // namespace vellinor
