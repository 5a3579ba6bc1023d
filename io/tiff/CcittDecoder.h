#pragma once
// Decoding of CCITT bilevel strips, row by row: Modified Huffman (TIFF
// compression 2), T.4 one- and two-dimensional with EOL codes and tag bits
// (compression 3), T.6 (compression 4), uncompressed-mode extensions
// included. Decoding never fails: bit patterns that are no code are skipped
// one bit at a time, and an EOL or the end of the data ends a row, its rest
// taking the colour of the run in progress.

#include "io/tiff/CcittRuns.h"

#include <cstdint>
#include <span>

namespace vellinor {

enum class TCcittScheme : uint8_t { ModifiedHuffman, T4, T6 };

class TCcittDecoder {
public:
    // twoDimensional: T.4 with 2-D coding (T4Options bit 0); rows then carry
    // a tag bit after their EOL.
    TCcittDecoder(std::span<const uint8_t> strip, int width, TCcittScheme scheme,
                  bool twoDimensional, int fillOrder);

    // The next row, (width + 7) / 8 bytes, white as 1 bits.
    void DecodeRow(uint8_t* row);

    // Bits consumed so far.
    int64_t Position() const;

    // The data ended before the last row asked for: it began with no bits
    // left, or (T.6) on the end-of-block code. That row and the ones after
    // it are not in the strip.
    bool DataEnded() const { return fDataEnded; }

private:
    std::span<const uint8_t> fStrip;
    int fWidth;
    TCcittScheme fScheme;
    bool fTwoDimensional;
    int fFillOrder;
    int64_t fBit = 0;
    bool fFirstRow = true;
    bool fEolPending = false; // the last row ended on the EOL that begins the next
    bool fDataEnded = false;
    TCcittChanges fReference;
    TCcittChanges fCurrent;
};

} // namespace vellinor
