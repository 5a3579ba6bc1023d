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

// The byte order of native samples: big-endian words (OW) swap in 16-bit
// units, so a 32-bit sample is two such words, the less significant first.
enum class TDicomByteOrder { Little, Big, BigWords };

// Decodes one frame; false when the data holds less than a whole frame (the
// samples present are kept, the rest are 0).
bool DecodeDicomNativeFrame(std::span<const uint8_t> data, const TDicomContext& context,
                            TDicomByteOrder order, TDicomFrame& frame);

} // namespace vellinor
