#pragma once
// The LZW coder pair of TIFF: codes written most significant bit first, the
// code width growing one code early (at 511, 1023, 2047), clear code 256,
// end-of-information 257. Installed as DefaultTiffLzwDecompressor and
// DefaultTiffLzwCompressor by InstallTiffLzwCoders, which the TIFF codec runs
// when it registers (io/LzwRoutines.h gives the calling convention).

#include "io/LzwRoutines.h"

#include <cstdint>
#include <span>

namespace vellinor {

class TStream;

// First call (state null): creates the state for data, the whole strip. Each
// call returns the next rowLength decoded bytes, or null after a decoding
// error (a code beyond the table). A full table without a clear code stays as
// it is. Rows asked for after the end of the data or the end-of-information
// code are zeros. A call with empty data frees the state and returns null.
const uint8_t* TiffLzwDecompress(std::span<const uint8_t> data, int rowLength,
                                 TTiffLzwDecoderState*& state, int fillOrder);

// First call (state null): creates the state, writes the clear code and
// encodes data. Later calls encode more bytes of the same strip. A call with
// empty data writes the last code and the end-of-information code, flushes
// and frees the state. Each call writes the bytes its codes completed.
void TiffLzwCompress(std::span<const uint8_t> data, TStream& stream, TTiffLzwEncoderState*& state);

// Stores the two routines into the default slots (decompressor first).
void InstallTiffLzwCoders();

} // namespace vellinor
