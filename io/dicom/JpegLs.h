#pragma once
// JPEG-LS (ITU-T T.87) decoding, lossless and near-lossless: the LOCO-I
// predictor with context modelling, Golomb-coded errors and run mode; one
// component per scan or line interleaving; preset parameters (LSE) of the
// stream.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>

namespace vellinor {

// Decodes the stream into frame (samples interleaved, BitsStored = the
// precision). False for a stream this decoder does not read (sample
// interleaving, mapping tables, restart intervals) or a damaged one; the
// samples decoded before damage stay.
bool DecodeJpegLs(std::span<const uint8_t> data, TDicomFrame& frame);

} // namespace vellinor
