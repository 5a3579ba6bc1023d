#pragma once
// JPEG 2000 pixel data (transfer syntaxes 1.2.840.10008.1.2.4.90 and .91)
// through OpenJPEG, at the precision the code stream holds, so that the
// value mapping sees the stored values as it does for the other codings.

#include "io/dicom/DicomFrame.h"

#include <cstdint>
#include <span>

namespace vellinor {

// Decodes a code stream (or a JP2 file, which some writers put in its
// place) into frame: one component, or three of up to 8 bits (the inverse
// colour transform already applied), all of the image's size; BitsStored =
// the precision, the values masked to it (the caller decides their sign).
// False for anything else,
// for a stream whose decoding would cost more than its size warrants, and
// for a damaged one.
bool DecodeDicomJpeg2000(std::span<const uint8_t> data, TDicomFrame& frame);

} // namespace vellinor
