#pragma once
// Uncompressed ("native") DICOM pixel data: samples of BitsAllocated bits,
// packed from the least significant bit, interleaved (planar configuration 0)
// or as one plane per sample (1); YBR_FULL_422 keeps two luminance values
// and one pair of colour differences per two pixels.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>

namespace vellinor {

struct TDicomContext;

// Bytes one native frame takes.
int64_t DicomNativeFrameBytes(const TDicomContext& context);

// Decodes one frame; false when the data holds less than a whole frame (the
// samples present are kept, the rest are 0).
bool DecodeDicomNativeFrame(std::span<const uint8_t> data, const TDicomContext& context,
                            bool bigEndian, TDicomFrame& frame);

} // namespace vellinor
